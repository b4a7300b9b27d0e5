// The colour replacer: within a square under the pointer, pixels near the paper
// colour take the paint colour. It reads from a copy taken at the press, so passing
// over a pixel again during one stroke never compounds.
#pragma once

#include "image/ImageBuffer.h"
#include "tools/FloodFill.h"

#include <cstdint>

struct TaskData;

// The settings of a task that the replacer reads. Colours are in the picture's terms.
struct ReplacerSettings {
    ColourTolerance tolerance;
    int opacity = 255;
    int size = 32;  // side of the square, 4..64
    std::uint32_t paintColour = 0;
    std::uint32_t paperColour = 0xFFFFFF;
};

// The replacer settings of a task window.
ReplacerSettings ReplacerSettingsFromTask(const TaskData& task);

// Replaces within the square whose top-left is (x - size / 2, y - size / 2). Where a
// pixel of 'reference' matches the paper colour, the picture gets, per channel,
// paint * opacity / 255 + pixel * (255 - opacity) / 255. When 'scratch' is given (a
// size x size picture of the picture's depth) it receives the picture's values under
// the square, for showing the square at once.
void ReplaceSquare(ImageBuffer& picture, const ImageBuffer& reference, const ReplacerSettings& settings,
                   std::int32_t x, std::int32_t y, ImageBuffer* scratch = nullptr);

// ReplaceSquare at every point of the digital line from (x0, y0) to (x1, y1), both
// ends included.
void ReplaceLine(ImageBuffer& picture, const ImageBuffer& reference, const ReplacerSettings& settings,
                 std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
