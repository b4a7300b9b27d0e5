// vexley-cli replace IN OUT --points "x,y;..." [--set Key=Value]...: one colour
// replacer stroke with the settings of a new task window: the square at the first
// point, then along the digital line to each next point, all read from the picture
// as it was before the stroke.
#include "PictureCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/Replacer.h"

namespace {

const char* const kUsage = "usage: vexley-cli replace IN OUT --points \"x,y;...\" [--set Key=Value]";

int Replace(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    std::vector<QPoint> points;
    if (positional.size() != 2 || !args.HasOption("points") || !ParsePointList(args.Option("points"), points))
        return CliBadUsage(kUsage);
    if (CodecForPath(positional[1]) < 0)
        return CliBadUsage("unknown picture format: " + positional[1]);
    QString error;
    if (!ApplyCommandSettings(args, &error))
        return CliBadUsage(error);

    TaskData task;
    if (const int code = LoadTask(positional[0], task); code != CliOk)
        return code;
    const ImageBuffer reference = DuplicateBlock(task.picture);
    if (!reference)
        return CliFail(LoadString(StrMemoryError));
    const ReplacerSettings settings = ReplacerSettingsFromTask(task);
    ReplaceSquare(task.picture, reference, settings, points[0].x(), points[0].y());
    for (std::size_t i = 1; i < points.size(); ++i)
        ReplaceLine(task.picture, reference, settings, points[i - 1].x(), points[i - 1].y(), points[i].x(),
                    points[i].y());
    return SaveTask(positional[1], task);
}

} // namespace

VEXLEY_CLI_COMMAND("replace", "IN OUT --points \"x,y;...\" [--set Key=Value]", Replace);
