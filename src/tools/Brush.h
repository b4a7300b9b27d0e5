// The freehand tools (pen, soft brush, airbrush, eraser, spray can) and the
// selective undo paint by stamping a small grey mask along the mouse path. Every
// stroke blends from the picture as it was at the press and keeps, per pixel, the
// strongest cover any stamp gave it, so overlapping stamps within one stroke never
// pile up. Both are taken row by row as the stamps first reach a row, so a press
// on a huge picture costs the rows under the stamp, not a copy of the picture.
#pragma once

#include "image/ImageBuffer.h"
#include "tools/Spray.h"
#include "tools/ToolSettings.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Tool numbers of the tools painted by this engine.
enum FreehandTool : int {
    FreehandEraser = 4,
    FreehandPen = 7,
    FreehandBrush = 8,
    FreehandSpray = 9,
    FreehandAirbrush = 10,
    FreehandSelectiveUndo = 17,
};

bool IsFreehandTool(int tool);

// The colour slot a tool paints with and its right button picks: 1 paint, 4 paper.
int FreehandColourSlot(int tool);

// Stamp types and shapes as the settings hold them.
enum StampType : int { StampSoft = 0, StampHard = 1 };
enum StampShape : int { StampRound = 0, StampSquare = 1 };

// The stamp rasteriser: fills the box [left, right) x [top, bottom) of an 8-bit
// picture. A pixel belongs to an ellipse when its centre lies inside the ellipse
// inscribed in the box; a rounded rectangle has corner ellipses of the given size.
void FillStampRectangle(ImageBuffer& stamp, int left, int top, int right, int bottom, int value);
void FillStampEllipse(ImageBuffer& stamp, int left, int top, int right, int bottom, int value);
void FillStampRoundRect(ImageBuffer& stamp, int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight, int value);
bool EllipseBoxContains(int left, int top, int right, int bottom, int x, int y);

// The round-or-square stamp of the soft brush, airbrush, eraser and selective undo:
// (size + 4) x (size + 4) grey, 0 outside the shape, cover (0..255) at full strength.
// The soft type ramps up from the edge; a larger softness (1..100) gives a harder
// edge at every size from 4 up. Below 20 the ramp spans (half the size) minus
// (half the size * softness / 100) rings, at least one, and reaches the cover.
// Palette and mono pictures always get the hard type. None when memory is short.
ImageBuffer BuildRoundStamp(int size, int softness, int shape, int type, int cover, ImageKind kind);

// The pen's stamp: the shape flattened vertically by 'flatness' percent, then turned
// by 'angle' degrees counter-clockwise; the stamp grows to hold the turned shape.
ImageBuffer BuildPenStamp(int size, int shape, int angle, int flatness, int cover);

// An 8-bit picture turned clockwise on the screen by 'degrees': quarter turns, then
// three shears for the rest (-45..45); it grows to hold the turned picture, new
// pixels 0. None when memory is short.
ImageBuffer RotateStamp(const ImageBuffer& stamp, int degrees);

// The stamp a tool would use with these settings (cover = the opacity); none for the
// spray can (it uses dabs) and when memory is short. For the stroke and the previews.
ImageBuffer BuildToolStamp(const ToolSettings& settings, int tool, ImageKind kind);

// How a stroke maps the mouse: a client point p addresses the picture pixel
// p * 100 / zoom + scroll. The defaults make client points picture points.
struct StrokeView {
    int zoom = 100;
    int scrollX = 0, scrollY = 0;
};

struct StrokeOptions {
    StrokeView view;                      // the task window's zoom and scroll at the press
    std::optional<std::uint32_t> seed;    // spray can: generator seed; the clock when absent
};

enum class StrokeStatus {
    Started,
    MemoryError,   // string 6: a buffer could not be had
    NoUndoImage,   // string 322: selective undo without a usable undo picture
    NotFreehand,   // the tool is not painted by this engine
};

// The strongest cover so far per pixel, in bands of rows made (zeroed) when a stamp
// first reaches them, and given back with the stroke.
class CoverRows {
public:
    void Reset(std::int32_t width, std::int32_t height);
    // The row's cover bytes, or null when memory is short.
    std::uint8_t* Row(std::int32_t y);

private:
    static constexpr std::int32_t kBandRows = 64;
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    std::int32_t width_ = 0;
    std::vector<std::unique_ptr<std::uint8_t, Free>> bands_;
};

// One stroke, from the press to the release. Owns its buffers; holds no pointer
// into the task window.
struct StrokeContext {
    int tool = 0;
    ImageKind kind = KindNone;
    std::uint32_t colour = 0;  // in the picture's terms
    StrokeView view;
    QPoint lastPoint;          // client coordinates
    QPoint restPoint;          // airbrush: the press point
    ImageBuffer startCopy;     // the picture at the press, for the rows taken so far; every blend reads from it
    std::vector<bool> rowTaken;  // per picture row: its start copy is made
    CoverRows coverage;
    ImageBuffer stamp;
    int cover = 255;           // the opacity at the press

    bool timerActive = false;  // airbrush and spray can: keep the timer running
    int timerInterval = 0;     // milliseconds; 0 for tools without a timer
    int growValue = 1;         // airbrush build-up softness 1..100
    int motion = 4;            // AirbrushMotion or SpraycanMotion

    std::optional<SprayPool> sprayPool;    // the master
    std::optional<SprayPool> workingPool;  // the copy dabs draw from
    int sprayPercent = 5;
    PaintRandom random;
};

// The press: sets up the start copy and the coverage, builds the stamp (or
// the spray pool) and stamps once at 'point' (client coordinates). colour is in the
// picture's terms (paint, or paper for the eraser; ignored by the selective undo).
// The airbrush sets settings.airbrushSoftness to 1. undoImage is the newest undo
// level's picture for the selective undo; one of another size or depth counts as
// none. Returns none on failure, with the reason in 'status'; 'changed' receives the
// picture rectangle that may have changed. The caller shows the message on failure,
// and for its undo level takes PictureAtPress before the release (not for the
// selective undo).
std::unique_ptr<StrokeContext> BeginStroke(ImageBuffer& picture, ToolSettings& settings, int tool,
                                           std::uint32_t colour, QPoint point, const StrokeOptions& options = {},
                                           const ImageBuffer* undoImage = nullptr, StrokeStatus* status = nullptr,
                                           PixelRect* changed = nullptr);

// A mouse move: stamps along the digital line from the last point to 'point' (the
// spray can sprays a fresh dab at each step). Returns the picture rectangle that
// may have changed (empty when nothing could). The selective undo needs undoImage
// again (the same picture as at the press).
PixelRect StrokeTo(StrokeContext& context, ImageBuffer& picture, QPoint point,
                   const ImageBuffer* undoImage = nullptr);

// Timer tick of the airbrush and the spray can, with the last pointer position the
// overlay received (client coordinates). Afterwards context.timerActive says whether
// the timer should keep running. The airbrush writes its grown softness back into
// settings.airbrushSoftness.
PixelRect StrokeTick(StrokeContext& context, ImageBuffer& picture, ToolSettings& settings, QPoint pointer);

// The picture as it was at the press, for the undo level: the start copy completed
// with the rows no stamp reached, which the stroke left as they were. The stroke
// paints no more afterwards. None when the picture changed its layout meanwhile.
ImageBuffer PictureAtPress(StrokeContext& context, const ImageBuffer& picture);

// The release: frees every buffer of the stroke. The picture keeps what was painted.
void EndStroke(std::unique_ptr<StrokeContext>& context);

// Lower level, for the stroke functions and the tests. (x, y) are picture pixels
// relative to the view; the stamp's top-left lies at (x - W / 2, y - H / 2), shifted
// by the scroll. Returns the stamp's rectangle clipped to the picture.
PixelRect StampAt(StrokeContext& context, ImageBuffer& picture, const ImageBuffer& stamp, int x, int y,
                  const ImageBuffer* undoImage = nullptr);
// Calls 'stamp' at every point of the digital line from p0 to p1, both ends included.
template <typename StampFunction>
void StampLine(QPoint p0, QPoint p1, StampFunction&& stamp);

// The union of two rectangles; an empty one (right <= left or bottom <= top) adds nothing.
PixelRect UniteRects(const PixelRect& a, const PixelRect& b);
bool IsEmptyRect(const PixelRect& rect);

template <typename StampFunction>
void StampLine(QPoint p0, QPoint p1, StampFunction&& stamp)
{
    const int dx = p1.x() > p0.x() ? p1.x() - p0.x() : p0.x() - p1.x();
    const int dy = p1.y() > p0.y() ? p1.y() - p0.y() : p0.y() - p1.y();
    if (dx == 0) {
        const int step = p1.y() >= p0.y() ? 1 : -1;
        for (int y = p0.y();; y += step) {
            stamp(p0.x(), y);
            if (y == p1.y())
                break;
        }
        return;
    }
    if (dy == 0) {
        const int step = p1.x() >= p0.x() ? 1 : -1;
        for (int x = p0.x();; x += step) {
            stamp(x, p0.y());
            if (x == p1.x())
                break;
        }
        return;
    }
    // Walk the longer axis from its smaller end; the shorter coordinate follows
    // with an error term, so both end points are stamped.
    const bool alongX = dx >= dy;
    const QPoint from = alongX ? (p0.x() < p1.x() ? p0 : p1) : (p0.y() < p1.y() ? p0 : p1);
    const QPoint to = (from == p0) ? p1 : p0;
    const int major = alongX ? dx : dy;
    const int minor = alongX ? dy : dx;
    const int minorStep = alongX ? (to.y() > from.y() ? 1 : -1) : (to.x() > from.x() ? 1 : -1);
    int x = from.x(), y = from.y();
    int accumulated = 0;
    for (int i = 0; i <= major; ++i) {
        stamp(x, y);
        accumulated += minor;
        if (alongX) {
            ++x;
            if (accumulated >= major) {
                y += minorStep;
                accumulated -= major;
            }
        } else {
            ++y;
            if (accumulated >= major) {
                x += minorStep;
                accumulated -= major;
            }
        }
    }
}
