// Canvas size and picture scaling. Each operation returns a new picture, or
// none when it cannot be made, and leaves the source as it was.
#pragma once

#include "image/ImageBuffer.h"
#include "image/WorkProgress.h"

#include <cstdint>

// Where the old picture sits in a resized canvas (the Attributes dialog's buttons).
enum CanvasAnchor : int {
    AnchorUpperLeft = 200,
    AnchorUpperRight = 201,
    AnchorLowerRight = 202,
    AnchorLowerLeft = 203,
    AnchorCenter = 204,
};

constexpr int MinimumCanvasSize = 1;
constexpr int MaximumCanvasSize = 32760;

struct CanvasOffset {
    int dx = 0;
    int dy = 0;
};

// The old picture's offset in the new canvas; an unknown anchor acts as the centre.
CanvasOffset AnchorOffset(int anchor, int oldWidth, int oldHeight, int newWidth, int newHeight);

// A width x height canvas at the picture's depth and palette, filled with the paper
// colour as the task window holds it (colour value, grey level or palette index), with
// each old pixel (x, y) at (x + dx, y + dy); pixels that land outside are dropped.
// A given progress takes the rows copied; once cancelled the result is none.
ImageBuffer ResizeCanvas(const ImageBuffer& picture, int width, int height, int dx, int dy, std::uint32_t paper,
                         WorkProgress* progress = nullptr);

// Filtered two-pass resampling for 24-bit and 8-bit pictures: Mitchell when the area
// grows, Lanczos (3 lobes) otherwise, weights normalised. Other depths get a picture of
// the new size with every pixel 0. The same size with blur 1 is an exact copy.
ImageBuffer ResamplePicture(const ImageBuffer& picture, int width, int height, double blur = 1.0);
// ResamplePicture to the given percentages of the size, rounded.
ImageBuffer ScalePictureFiltered(const ImageBuffer& picture, double horizontalPercent, double verticalPercent);
// Nearest-pixel resize at any depth; pixel values (indices or colours) are copied unchanged.
ImageBuffer ResizePictureNearest(const ImageBuffer& picture, int width, int height);

// Whole-percent scaling of 8-bit and 24-bit pictures: the horizontal pass, then the
// vertical; each reduces (below 100) by box averages or enlarges (above 100) by keeping
// every source pixel exact at its landing place and stepping evenly between them.
ImageBuffer ScalePicturePercent(const ImageBuffer& picture, int horizontalPercent, int verticalPercent);
ImageBuffer ReduceHorizontal(const ImageBuffer& picture, int percent);
ImageBuffer ReduceVertical(const ImageBuffer& picture, int percent);
ImageBuffer EnlargeHorizontal(const ImageBuffer& picture, int percent);
ImageBuffer EnlargeVertical(const ImageBuffer& picture, int percent);

// The two resampling filters, exposed for the tests.
double MitchellFilter(double t);
double LanczosFilter(double t);
