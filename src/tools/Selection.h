// Selections and floating fragments, without windows: cutting a fragment out of
// the picture (rectangle, lasso, magic wand), its masks and outline, and pasting
// it back where the user left it.
#pragma once

#include "image/ImageBuffer.h"

#include <QPoint>

#include <cstdint>
#include <vector>

struct TaskData;

enum SelectionKind : int { SelectionRectangle = 0, SelectionLasso = 1, SelectionWand = 2 };

// Paste modes: which fragment pixels let the picture show through.
enum FragmentPasteMode : int { PasteModeNone = 0, PasteModeExact = 1, PasteModeTolerance = 2 };

// A floating fragment: the selected pixels and what decides how they go back.
struct Fragment {
    int kind = SelectionRectangle;
    ImageBuffer pixels;            // in the picture's depth and palette
    ImageBuffer selectionMask;     // lasso and wand: 8-bit coverage of the fragment's size
    ImageBuffer transparencyMask;  // BuildFragmentMask's result; none when every pixel is opaque
    ImageBuffer outline;           // lasso and wand: 1-bit, the selection's border pixels, dashed
    PixelRect rect;                // where it was taken from, in picture coordinates

    explicit operator bool() const { return static_cast<bool>(pixels); }
    int Width() const;
    int Height() const;
};

// By the task's paste mode: None never; Exact when the pixel equals the paper
// colour; Tolerance when every channel lies strictly within the tolerances of it
// (grey pictures: the grey level within the red tolerance; palette and mono
// pictures: the same index). 'pixel' is as GetImagePixel gives it; depth and kind
// are the picture's. 4-bit indexes are compared whole.
bool IsTransparentPixel(std::int64_t pixel, const TaskData& task, int depth, int kind);

// Rebuilds fragment.transparencyMask from the paste mode and the selection mask:
// none when the mode is None and there is no selection mask. A 'pasteMode' of 0 to
// 2 overrides the task's (the wand builds its mask with None). The paper colour is
// taken in the fragment's terms, so a pasted file of another depth is tested
// against the same colour. Returns 0 when memory ran out.
int BuildFragmentMask(Fragment& fragment, const TaskData& task, int pasteMode = -1);

// Writes the fragment into the picture with its top-left at the destination's
// (the fragment's size is what counts), through the mask (8-bit, the fragment's
// size; may be null) at the opacity; converts the fragment to the picture's depth
// and palette first and, on 24-bit pictures, blends it through the task's blend
// mode. 32-bit pictures mix as true colour without the blend and keep their alpha.
// Parts outside the picture are dropped. Returns 1, or 0 with the picture unchanged.
int PasteFragment(ImageBuffer& picture, const ImageBuffer& fragment, const PixelRect& destination, int opacity,
                  const TaskData& task, const ImageBuffer* mask);

// Mixes the paper colour (in the picture's terms) into the rectangle by the mask
// (the rectangle's size, its top-left at the rectangle's): P * (255 - m) / 255 +
// paper * m / 255; without a mask the rectangle is filled. Palette and mono
// indexes are not intensities: there any non-zero m clears the pixel, as the paste
// treats the mask there. 32-bit pictures keep their alpha.
void ClearUnderMask(ImageBuffer& picture, std::uint32_t paper, const PixelRect& rect, const ImageBuffer* mask);

// The border pixels of a selection mask as a 1-bit picture of its size, dashed.
ImageBuffer BuildOutline(const ImageBuffer& selectionMask);

// The coverage of a polygon (winding rule) drawn at four times the size and
// averaged down: an 8-bit mask whose top-left is the points' smallest x and y and
// whose size is their extent. None for an empty extent or when memory runs out.
ImageBuffer PolygonMask(const std::vector<QPoint>& points);

// The magic wand at (x, y): the region the seed fill reaches from there, with the
// task's opacity as mask value on true colour and grey pictures and 255 otherwise,
// cropped to its bounds. An empty mask when nothing was reached. The fill only
// marks the region, so no marker colour can stop it on a mid-tone.
struct WandSelection {
    ImageBuffer mask;
    PixelRect rect;
    bool outOfMemory = false;
};
WandSelection WandMask(const TaskData& task, int x, int y);

// Making a selection as the overlays do, in picture coordinates. 'cut' clears the
// selected area to the paper colour (only with blend mode Normal). Each returns 1
// with the fragment filled, or 0 with the picture exactly as it was (an empty
// selection, or memory ran out: then *outOfMemory is set when given).
// The rectangle is clipped to the picture.
int SelectRectangle(TaskData& task, const PixelRect& rect, bool cut, Fragment& fragment,
                    bool* outOfMemory = nullptr);
// Points are clamped to the picture (0..width, 0..height); the closing point is
// added when missing; the rectangle runs from the smallest to the largest x and y.
int SelectLasso(TaskData& task, std::vector<QPoint> points, bool cut, Fragment& fragment,
                bool* outOfMemory = nullptr);
int SelectWand(TaskData& task, int x, int y, bool cut, Fragment& fragment, bool* outOfMemory = nullptr);

// Pastes the fragment back over 'destination' (scaled to it first when the size
// differs: filtered for a true-colour fragment, nearest otherwise; the transparency
// mask with it). The opacity is the task's when opacityApplies, else 255. Parts
// outside the picture are dropped. Returns 1, or 0 with the picture unchanged
// (also for an empty destination).
int CommitFragment(TaskData& task, const Fragment& fragment, const PixelRect& destination, bool opacityApplies);
// The same into another picture of the task's kind (a copy of its picture, or a part of it).
int CommitFragment(ImageBuffer& picture, const TaskData& task, const Fragment& fragment, const PixelRect& destination,
                   bool opacityApplies);

// For a fragment cut from this picture at fragment.rect and not changed since: true when
// committing it over destination (or dropping it, with discard) leaves the picture as it
// was before the cut. An unmoved rectangle at full opacity with the Normal blend puts
// back exactly what it took; a move, a blend, a lasso's soft edge or a tolerance does
// not. False also when memory is short.
bool CommitRestoresPicture(const ImageBuffer& picture, const TaskData& task, const Fragment& fragment,
                           const PixelRect& destination, bool opacityApplies, bool discard);

// A picture file or clipboard image as a fragment: a 32-bit picture becomes a wand
// fragment of its colours with the alpha as selection mask; others a rectangle
// fragment in their own depth. The transparency mask is built for the task. Returns
// 0 when memory ran out.
int FragmentFromPicture(const ImageBuffer& picture, const TaskData& task, Fragment& fragment);

// What Copy puts on the clipboard: a 24-bit fragment with a selection mask as a
// 32-bit picture whose alpha is the mask (a 32-bit one keeps the smaller of its
// alpha and the mask), anything else as a copy of the pixels.
ImageBuffer FragmentForClipboard(const Fragment& fragment);
// What Copy to writes where the format keeps no alpha: a masked fragment mixed over
// the paper colour (a colour value) through its selection mask, F * m / 255 +
// paper * (255 - m) / 255, as a 24-bit picture; an unmasked one as a copy.
ImageBuffer FlattenFragment(const Fragment& fragment, std::uint32_t paperColour);

