// The task's fill style, turned into a picture for a rectangle by RenderFillStyle.
#pragma once

#include "fills/Gradient.h"
#include "fills/Texture.h"
#include "image/ImageBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>

struct TaskData;

// 0 solid, 1 gradient, 2 texture, 3 matrix tile, 4 external texture library.
enum FillType : int {
    FillSolid = 0,
    FillGradient = 1,
    FillTexture = 2,
    FillMatrix = 3,
    FillExternal = 4,
};
constexpr int FillTypeCount = 5;

// What the renderer needs of a task's fill settings; texture and tile parameters
// join it as those fills arrive.
struct FillStyle {
    int fillType = FillSolid;
    GradientSettings gradient;
    std::shared_ptr<const ImageBuffer> matrixTile;  // none: the built-in tile
    std::shared_ptr<const TextureRecord> texture;   // none: the default record
};

// The fill style of a task window: its fill type and gradient block.
FillStyle TaskFillStyle(const TaskData& task);

// Whether a fill type can be used on a picture of the kind: solid everywhere, the
// gradient on true colour and grey scale, the others on true colour only.
bool FillTypeAvailable(int fillType, int imageKind);
// The fill type a picture of the kind keeps: an unavailable one falls back to solid.
std::uint32_t FillTypeForKind(std::uint32_t fillType, int imageKind);

// A new 24-bit picture of the rectangle's size filled with the style, pixel (0, 0) on
// the rectangle's top-left corner; none for the solid type, where the caller paints
// the plain colour, and none when memory runs out.
ImageBuffer RenderFillStyle(const FillStyle& style, const PixelRect& rect);
// Called, on the thread that rendered, when a style other than solid gave no picture
// (memory ran out); the windows show "Memory error".
extern std::function<void()> FillStyleFailed;
