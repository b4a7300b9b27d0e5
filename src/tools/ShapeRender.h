// Line, rectangle, ellipse and polygon: each shape is rasterised into a grey
// coverage mask whose full value is the opacity, and the mask then mixes the
// colour (or fill-style picture) into the picture, through the blend mode on
// 24-bit pictures, over an optional drop shadow.
#pragma once

#include "fills/FillStyle.h"
#include "fills/Shadow.h"
#include "image/ImageBuffer.h"

#include <QPoint>

#include <cstdint>
#include <vector>

struct TaskData;

// The rasteriser's cap codes.
enum LineCapCode : int {
    CapFlat = 0,
    CapSquare = 1,
    CapRound = 2,
    CapTriangle = 3,
    CapDiamondAnchor = 19,
    CapArrowAnchor = 20,
};

// From the cap index of the tool settings ("Flat;Square;Round;Triangle;Diamond;Arrow").
int CapCodeFromSetting(int index);

enum ShapeOperation : int {
    ShapeLine = 3,
    ShapeEllipse = 4,
    ShapeRectangle = 5,  // rounded when roundness > 0
    ShapePolygon = 6,
};

// One request to the mask renderer.
struct ShapeMaskRequest {
    // Line: the line's box (only its size matters). Rectangle, ellipse, polygon: the
    // shape's box in mask coordinates, normally at (4, 4).
    PixelRect box;
    int operation = ShapeLine;
    int maskDepth = 8;
    int opacity = 255;
    int antialias = 1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line end points relative to the box
    int thickness = 1;
    int uniformCap = -1;  // -1: the two caps below; else both flat (non-zero) or round (0)
    int penGrey = -1;     // grey of the outline, or -1 for none
    int fillGrey = -1;    // grey of the interior, or -1 for none
    int startCap = CapFlat, endCap = CapFlat;  // cap codes
    int roundness = 0;
    const QPoint* points = nullptr;  // polygon vertices in mask coordinates
    int pointCount = 0;
};

// A new 8-bit grey mask, or none when it cannot be made. Line: (box width + m) x
// (box height + m) with m = (t / 2 + t) * 2 + 8, its top-left lying t / 2 + t + 4
// pixels up and left of the box. Other shapes: (box right + 4) x (box bottom + 4).
ImageBuffer RenderShapeMask(const ShapeMaskRequest& request);

// Mixes a colour into the picture by the mask whose top-left lies at (left, top):
// p = k * m / 255 + p * (255 - m) / 255 per channel. k is the colour, or the pixel
// of 'fill' (its top-left at fillLeft, fillTop) where that picture covers p. On 24-bit
// pictures a blend mode other than Normal first blends k over p.
void CompositeMask(ImageBuffer& picture, const ImageBuffer& mask, int left, int top, std::uint32_t colour,
                   int blendMode, const ImageBuffer* fill = nullptr, int fillLeft = 0, int fillTop = 0);
// The same, limited to the picture pixels inside 'clip'.
void CompositeMaskRect(ImageBuffer& picture, const ImageBuffer& mask, int left, int top, const PixelRect& clip,
                       std::uint32_t colour, int blendMode, const ImageBuffer* fill = nullptr, int fillLeft = 0,
                       int fillTop = 0);

// The per-task settings the shape tools read. Colours are in the picture's terms.
struct ShapeSettings {
    int thickness = 1;      // 0..64
    int antialias = 1;
    int startCap = 0;       // cap indexes 0..5
    int endCap = 0;
    int roundness = 0;      // 0..99 percent
    int shape = 0;          // ellipse tool shape 0..17
    int solidFillMode = 0;  // 0 fill colour, 1 hollow, 2 paper colour
    int shadow = 0;
    int opacity = 255;
    int blendMode = 0;
    std::uint32_t paintColour = 0;
    std::uint32_t fillColour = 0x808080;
    std::uint32_t paperColour = 0xFFFFFF;
    ShadowSettings shadowSettings;
    FillStyle fillStyle;
};

// The shape settings of a task window: its tool settings, colours, blend mode,
// shadow record and fill type.
ShapeSettings ShapeSettingsFromTask(const TaskData& task);

constexpr int EllipseShapeCount = 18;

// The ellipse tool's shape names, in shape order.
extern const char* const EllipseShapeNames[EllipseShapeCount];

// Closed vertex list (first vertex repeated) of shapes 1..17 in a width x height box,
// in box coordinates; empty for shape 0 and unknown shapes.
std::vector<QPoint> EllipseShapeVertices(int shape, int width, int height);

// True when the ellipse tool draws the shape in a square box even without Ctrl.
bool EllipseShapeIsRegular(int shape);

// Ctrl held while drawing a line or polygon segment from start: the pointer moved to
// the nearest horizontal, vertical or exact diagonal.
QPoint ConstrainSegment(QPoint start, QPoint pointer);

// The renderers. Boxes are in picture coordinates, right and bottom exclusive. Each
// returns 1, or 0 when a mask could not be made; then the picture is unchanged.
// A line's end points are relative to the box; the start cap is at (x1, y1).
int RenderLine(ImageBuffer& picture, const ShapeSettings& settings, const PixelRect& box, int x1, int y1, int x2,
               int y2);
int RenderRectangle(ImageBuffer& picture, const ShapeSettings& settings, const PixelRect& box);
int RenderEllipse(ImageBuffer& picture, const ShapeSettings& settings, const PixelRect& box);
// Vertices in picture coordinates.
int RenderPolygon(ImageBuffer& picture, const ShapeSettings& settings, const QPoint* points, int count);

// The box of a line between two picture points, as the line overlay makes it: from
// the smaller to the larger coordinates, two pixels wider and taller.
PixelRect LineBox(QPoint start, QPoint end);
