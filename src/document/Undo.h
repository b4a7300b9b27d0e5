// The task window's bounded stack of whole-picture snapshots.
#pragma once

#include "image/ImageBuffer.h"

#include <array>
#include <cstdint>

struct UndoSlot {
    ImageBuffer picture;  // none when the copy failed
    std::uint32_t modified = 0;
    std::uint32_t tool = 0;
    std::uint32_t paint = 0, fill = 0, paper = 0;
};

// What a level records of its window, and what Undo gives back.
struct UndoState {
    std::uint32_t modified = 0;
    std::uint32_t tool = 0;
    std::uint32_t paint = 0, fill = 0, paper = 0;
};

struct UndoStack {
    std::array<UndoSlot, 33> levels;  // oldest at 0, newest at count - 1
    int count = 0;
    int maximum = 10;                // 3 to 32
    bool available = false;
};

// Records the present state as the newest level, dropping the oldest at the maximum.
// A failed copy still counts as a level, without a picture.
void PushUndo(UndoStack& stack, const ImageBuffer& picture, const UndoState& state);

enum class UndoResult { Restored, Empty, NoPicture };
// Takes the newest level back. Empty: nothing held. NoPicture: the level's copy had
// failed; it is dropped and the current picture is kept.
UndoResult PopUndo(UndoStack& stack, ImageBuffer& picture, UndoState& state);

// The picture of the newest level, or null; never consumed (selective undo reads it).
const ImageBuffer* NewestUndoImage(const UndoStack& stack);
void ClearUndo(UndoStack& stack);
