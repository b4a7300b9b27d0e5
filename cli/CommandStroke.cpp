// vexley-cli stroke IN OUT --tool pen|brush|airbrush|eraser|spray|undo --points "x,y;..."
// [--seed N] [--hold-ticks N] [--undo-image FILE] [--set Key=Value]...: one freehand
// stroke through the painting engine, with the settings and colours a new task
// window would have. The airbrush and the spray can get N timer ticks at the first
// point before the stroke moves on.
#include "CliCommand.h"
#include "app/Configuration.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/Brush.h"

#include <QPoint>

#include <vector>

namespace {

const char* const kUsage =
    "usage: vexley-cli stroke IN OUT --tool pen|brush|airbrush|eraser|spray|undo --points \"x,y;x,y;...\" "
    "[--seed N] [--hold-ticks N] [--undo-image FILE] [--set Key=Value]";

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

bool ParsePoints(const QString& text, std::vector<QPoint>& points)
{
    for (const QString& pair : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(',');
        bool okX = false, okY = false;
        if (xy.size() != 2)
            return false;
        const int x = xy[0].trimmed().toInt(&okX), y = xy[1].trimmed().toInt(&okY);
        if (!okX || !okY)
            return false;
        points.emplace_back(x, y);
    }
    return !points.empty();
}

bool ParseCount(const CliArgs& args, const QString& name, std::uint32_t& value)
{
    if (!args.HasOption(name))
        return true;
    bool ok = false;
    const QString text = args.Option(name);
    value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    return ok;
}

// "--set Key=Value" after the command name, applied like those before it.
bool ApplySettings(const CliArgs& args, QString* error)
{
    for (int i = 0; i + 1 < args.args.size(); ++i) {
        if (args.args[i] != "--set")
            continue;
        const QString setting = args.args[++i];
        const qsizetype equals = setting.indexOf('=');
        if (equals < 0) {
            *error = "expected Key=Value: " + setting;
            return false;
        }
        const ConfigEntry* entry = FindConfigEntry(setting.left(equals));
        if (!entry || (entry->flags & ConfigWriteOnly)) {
            *error = "unknown or read-only configuration key: " + setting.left(equals);
            return false;
        }
        if (!SetConfigValueFromText(*entry, setting.mid(equals + 1), error))
            return false;
    }
    return true;
}

// A colour value brought into the picture's terms: a palette index (the nearest
// entry) on pictures of 8 bits or fewer, grey pictures included.
std::uint32_t InPictureTerms(const ImageBuffer& picture, std::uint32_t colour)
{
    int depth = 0;
    PaletteTriplets triplets{};
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, &triplets);
    if (depth > 8)
        return colour & 0xFFFFFF;
    return std::uint32_t(
        NearestPaletteColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, triplets, 1 << depth));
}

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
    if (!ParsePoints(args.Option("points"), points))
        return CliBadUsage("bad point list: " + args.Option("points") + "\n" + kUsage);
    std::uint32_t seed = 0, holdTicks = 0;
    if (!ParseCount(args, "seed", seed) || !ParseCount(args, "hold-ticks", holdTicks))
        return CliBadUsage(kUsage);
    const QString& out = positional[1];
    if (CodecForPath(out) < 0)
        return CliBadUsage("unknown picture format: " + out);
    QString error;
    if (!ApplySettings(args, &error))
        return CliBadUsage(error);

    ImageBuffer picture = ReadImageFile(positional[0]);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    ImageBuffer undo;
    if (tool == FreehandSelectiveUndo) {
        if (args.HasOption("undo-image")) {
            undo = ReadImageFile(args.Option("undo-image"));
            if (!undo)
                return CliFail(LoadString(StrErrorReadingFile));
        }
        if (!undo || !SameLayout(undo, picture))
            return CliFail(LoadString(StrNoUndoImage));
    }

    ToolSettings settings;
    SeedToolSettings(settings);
    const std::uint32_t colour = InPictureTerms(
        picture, FreehandColourSlot(tool) == 4 ? Config.DefaultPaperColour : Config.DefaultPaintColour);
    StrokeOptions options;
    if (args.HasOption("seed"))
        options.seed = seed;
    StrokeStatus status = StrokeStatus::Started;
    const ImageBuffer* undoImage = undo ? &undo : nullptr;
    std::unique_ptr<StrokeContext> context =
        BeginStroke(picture, settings, tool, colour, points.front(), options, undoImage, &status);
    if (!context)
        return CliFail(LoadString(status == StrokeStatus::NoUndoImage ? StrNoUndoImage : StrMemoryError));
    for (std::uint32_t tick = 0; tick < holdTicks && context->timerActive; ++tick)
        StrokeTick(*context, picture, settings, points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        StrokeTo(*context, picture, points[i], undoImage);
    EndStroke(context);

    int depth = 0;
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr);
    // Alpha survives only into formats that keep it.
    if (depth == 32 && !FormatKeepsAlpha(out)) {
        picture = ExpandToTrueColour(picture);
        if (!picture)
            return CliFail(LoadString(StrMemoryError));
    }
    if (!WriteImageFile(out, picture))
        return CliFail(LoadString(StrErrorWritingFile));
    return CliOk;
}

} // namespace

VEXLEY_CLI_COMMAND("stroke",
                   "IN OUT --tool pen|brush|airbrush|eraser|spray|undo --points \"x,y;...\" [--seed N] "
                   "[--hold-ticks N] [--undo-image FILE] [--set Key=Value]",
                   Stroke);
