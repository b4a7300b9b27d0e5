// vexley-cli shape IN OUT --kind line|rectangle|ellipse|polygon (--box L,T,R,B |
// --points "x,y;...") [--blend 0..22] [--set Key=Value]...: one shape through the
// shape renderers with the settings of a new task window. A line takes two points
// (the start cap at the first), a polygon at least three; the box is never squared.
#include "PictureCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/ShapeRender.h"

namespace {

const char* const kUsage =
    "usage: vexley-cli shape IN OUT --kind line|rectangle|ellipse|polygon (--box L,T,R,B | --points \"x,y;...\") "
    "[--blend 0..22] [--set Key=Value]";

// Every argument is checked before LoadTask reads IN, so bad usage never opens the input. A failed
// check returns CliBadUsage with the general usage or a kind-specific message.
int Shape(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    const QString kind = args.Option("kind");
    if (positional.size() != 2 || kind.isEmpty())
        return CliBadUsage(kUsage);
    // The kind decides which option is read: rectangle and ellipse need --box, line and polygon
    // need --points.
    const bool line = kind == "line", polygon = kind == "polygon";
    const bool boxed = kind == "rectangle" || kind == "ellipse";
    if (!line && !polygon && !boxed)
        return CliBadUsage("unknown shape kind: " + kind + "\n" + kUsage);
    PixelRect box;
    std::vector<QPoint> points;
    if (boxed && (!args.HasOption("box") || !ParseBox(args.Option("box"), box)))
        return CliBadUsage("a rectangle or ellipse takes --box L,T,R,B\n" + QString(kUsage));
    // The point count is checked per kind. For example, "1,1;5,5;9,1" passes for a polygon but is
    // refused for a line, and "1,1;5,5" is refused for a polygon.
    if (!boxed && (!args.HasOption("points") || !ParsePointList(args.Option("points"), points) ||
                   (line && points.size() != 2) || (polygon && points.size() < 3)))
        return CliBadUsage("a line takes two points and a polygon at least three in --points\n" + QString(kUsage));
    int blendMode = 0;
    if (!ParseBlendMode(args, blendMode))
        return CliBadUsage("--blend takes 0 to 22\n" + QString(kUsage));
    if (CodecForPath(positional[1]) < 0)
        return CliBadUsage("unknown picture format: " + positional[1]);
    QString error;
    if (!ApplyCommandSettings(args, &error))
        return CliBadUsage(error);

    TaskData task;
    if (const int code = LoadTask(positional[0], task); code != CliOk)
        return code;
    // The blend mode goes into the task before the shape settings are taken from it.
    task.blendMode = blendMode;
    const ShapeSettings settings = ShapeSettingsFromTask(task);
    int done;
    if (line) {
        // The line is drawn inside the box LineBox gives for its two points. Its ends are passed
        // relative to that box's left and top, so a point at the box's top-left becomes 0,0.
        const PixelRect lineBox = LineBox(points[0], points[1]);
        done = RenderLine(task.picture, settings, lineBox, points[0].x() - lineBox.left,
                          points[0].y() - lineBox.top, points[1].x() - lineBox.left, points[1].y() - lineBox.top);
    } else if (polygon) {
        done = RenderPolygon(task.picture, settings, points.data(), static_cast<int>(points.size()));
    } else if (kind == "rectangle") {
        done = RenderRectangle(task.picture, settings, box);
    } else {
        done = RenderEllipse(task.picture, settings, box);
    }
    // A zero result from any renderer is reported as a memory error, and OUT is not written.
    if (!done)
        return CliFail(LoadString(StrMemoryError));
    return SaveTask(positional[1], task);
}

} // namespace

// Registers the command under the name "shape" with the usage text shown in help.
VEXLEY_CLI_COMMAND("shape",
                   "IN OUT --kind line|rectangle|ellipse|polygon (--box L,T,R,B | --points \"x,y;...\") "
                   "[--blend 0..22] [--set Key=Value]",
                   Shape);
