// The task's fill style, turned into a picture for a rectangle by RenderFillStyle.
#pragma once

#include "image/ImageBuffer.h"

// 0 solid, 1 gradient, 2 texture, 3 matrix tile, 4 external texture library.
enum FillType : int {
    FillSolid = 0,
    FillGradient = 1,
    FillTexture = 2,
    FillMatrix = 3,
    FillExternal = 4,
};

// What the renderer needs of a task's fill settings; gradient, texture and tile
// parameters join it as those fills arrive.
struct FillStyle {
    int fillType = FillSolid;
};

// A new 24-bit picture of the rectangle's size filled with the style, pixel (0, 0) on
// the rectangle's top-left corner; none for the solid type, where the caller paints
// the plain colour. Only the solid colour exists so far, so every type gives none.
ImageBuffer RenderFillStyle(const FillStyle& style, const PixelRect& rect);
