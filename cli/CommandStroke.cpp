// vexley-cli stroke IN OUT --tool pen|brush|airbrush|eraser|spray|undo --points "x,y;..."
// [--seed N] [--hold-ticks N] [--undo-image FILE] [--set Key=Value]...: one freehand
// stroke through the painting engine, with the settings and colours a new task
// window would have. The airbrush and the spray can get N timer ticks at the first
// point before the stroke moves on.
#include "PictureCommand.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/Brush.h"

#include <QPoint>

#include <vector>

namespace {

const char* const kUsage =
    "usage: vexley-cli stroke IN OUT --tool pen|brush|airbrush|eraser|spray|undo --points \"x,y;x,y;...\" "
    "[--seed N] [--hold-ticks N] [--undo-image FILE] [--set Key=Value]";

// Matches the exact, case-sensitive tool name to its freehand tool number. It returns -1 for any
// other name, which Stroke reports as an unknown tool.
int ToolNumber(const QString& name)
{
    if (name == "pen")
        return FreehandPen;
    if (name == "brush")
        return FreehandBrush;
    if (name == "airbrush")
        return FreehandAirbrush;
    if (name == "eraser")
        return FreehandEraser;
    if (name == "spray")
        return FreehandSpray;
    if (name == "undo")
        return FreehandSelectiveUndo;
    return -1;
}

// An absent option leaves value as it was and succeeds. "0x" or "0X" selects hex, otherwise
// decimal, so "0x10" gives 16. Text that toUInt rejects, such as a negative number, fails.
bool ParseCount(const CliArgs& args, const QString& name, std::uint32_t& value)
{
    if (!args.HasOption(name))
        return true;
    bool ok = false;
    const QString text = args.Option(name);
    value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    return ok;
}

// Width, height and bit depth must all match; the palette is not compared.
bool SameLayout(const ImageBuffer& a, const ImageBuffer& b)
{
    std::int32_t wa = 0, ha = 0, wb = 0, hb = 0;
    int da = 0, db = 0;
    GetImageBufferInfo(a, &wa, &ha, &da, nullptr);
    GetImageBufferInfo(b, &wb, &hb, &db, nullptr);
    return wa == wb && ha == hb && da == db;
}

int Stroke(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    if (positional.size() != 2 || !args.HasOption("tool") || !args.HasOption("points"))
        return CliBadUsage(kUsage);
    const int tool = ToolNumber(args.Option("tool"));
    if (tool < 0)
        return CliBadUsage("unknown tool: " + args.Option("tool") + "\n" + kUsage);
    std::vector<QPoint> points;
    if (!ParsePointList(args.Option("points"), points))
        return CliBadUsage("bad point list: " + args.Option("points") + "\n" + kUsage);
    // Both default to zero, so without --hold-ticks the first point gets no timer ticks.
    std::uint32_t seed = 0, holdTicks = 0;
    if (!ParseCount(args, "seed", seed) || !ParseCount(args, "hold-ticks", holdTicks))
        return CliBadUsage(kUsage);
    const QString& out = positional[1];
    if (CodecForPath(out) < 0)
        return CliBadUsage("unknown picture format: " + out);
    QString error;
    if (!ApplyCommandSettings(args, &error))
        return CliBadUsage(error);

    // Settings and colours (in the picture's terms) as a new task window has them.
    TaskData task;
    if (const int failed = LoadTask(positional[0], task); failed != CliOk)
        return failed;
    ImageBuffer& picture = task.picture;
    ImageBuffer undo;
    // Only selective undo needs an undo image. An unreadable file gives the read error. A missing
    // option, or a picture whose size or depth differs from IN, gives StrNoUndoImage.
    if (tool == FreehandSelectiveUndo) {
        if (args.HasOption("undo-image")) {
            undo = ReadImageFile(args.Option("undo-image"));
            if (!undo)
                return CliFail(LoadString(StrErrorReadingFile));
        }
        if (!undo || !SameLayout(undo, picture))
            return CliFail(LoadString(StrNoUndoImage));
    }

    ToolSettings& settings = task.settings;
    // Tools whose colour slot is 4 paint with the paper colour; every other tool paints with the
    // paint colour.
    const std::uint32_t colour = FreehandColourSlot(tool) == 4 ? task.paperColour : task.paintColour;
    StrokeOptions options;
    // The seed is set only when given, so the StrokeOptions default stays otherwise.
    if (args.HasOption("seed"))
        options.seed = seed;
    StrokeStatus status = StrokeStatus::Started;
    // Non-undo tools, and any run without an undo image, pass a null pointer.
    const ImageBuffer* undoImage = undo ? &undo : nullptr;
    std::unique_ptr<StrokeContext> context =
        BeginStroke(picture, settings, tool, colour, points.front(), options, undoImage, &status);
    // BeginStroke reports why it failed through status. Any status other than NoUndoImage is shown
    // as a memory error.
    if (!context)
        return CliFail(LoadString(status == StrokeStatus::NoUndoImage ? StrNoUndoImage : StrMemoryError));
    // The ticks stop early once the context's timer is no longer active. So --hold-ticks 5 gives
    // at most five ticks, and none when the timer is already inactive.
    for (std::uint32_t tick = 0; tick < holdTicks && context->timerActive; ++tick)
        StrokeTick(*context, picture, settings, points.front());
    // The stroke moves through each later point in order; a single-point list gives only the start
    // at that point.
    for (std::size_t i = 1; i < points.size(); ++i)
        StrokeTo(*context, picture, points[i], undoImage);
    // The stroke is ended before the picture is saved.
    EndStroke(context);

    return SaveTask(out, task);
}

} // namespace

// Registers the command under the name "stroke" with the usage text shown in help.
VEXLEY_CLI_COMMAND("stroke",
                   "IN OUT --tool pen|brush|airbrush|eraser|spray|undo --points \"x,y;...\" [--seed N] "
                   "[--hold-ticks N] [--undo-image FILE] [--set Key=Value]",
                   Stroke);
