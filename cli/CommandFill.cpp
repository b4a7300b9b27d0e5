// vexley-cli fill IN OUT --at X,Y [--button left|right|middle] [--blend 0..22]
// [--set Key=Value]...: the flood fill tool's click, with the settings of a new task
// window. The left button paints the paint colour, the right the fill colour, the
// middle the paper colour; a point outside the picture leaves it unchanged.
#include "PictureCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/FloodFill.h"

namespace {

const char* const kUsage =
    "usage: vexley-cli fill IN OUT --at X,Y [--button left|right|middle] [--blend 0..22] [--set Key=Value]";

int Fill(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    QPoint at;
    if (positional.size() != 2 || !args.HasOption("at") || !ParsePoint(args.Option("at"), at))
        return CliBadUsage(kUsage);
    const QString button = args.Option("button", "left");
    if (button != "left" && button != "right" && button != "middle")
        return CliBadUsage("unknown button: " + button + "\n" + kUsage);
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
    task.blendMode = blendMode;
    const std::int64_t seed = GetImagePixel(task.picture.Data(), at.x(), at.y());
    if (seed >= 0) {
        const std::uint32_t colour = button == "right"    ? task.fillColour
                                     : button == "middle" ? task.paperColour
                                                          : task.paintColour;
        if (!FloodFillAt(task.picture, FillSettingsFromTask(task), colour, seed, at.x(), at.y()))
            return CliFail(LoadString(StrMemoryError));
    }
    return SaveTask(positional[1], task);
}

} // namespace

VEXLEY_CLI_COMMAND("fill", "IN OUT --at X,Y [--button left|right|middle] [--blend 0..22] [--set Key=Value]", Fill);
