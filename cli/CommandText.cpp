// vexley-cli text IN OUT --box L,T,R,B --text "..." [--blend 0..22] [--layout]
// [--set Key=Value]...: the text laid out in the box's width and rendered with its
// first line at the box's top-left, at 100 percent, with the settings of a new
// task window. A line feed in the text breaks the line as Enter does. --layout
// prints each laid-out line as "X Y WIDTH<TAB>TEXT".
#include "PictureCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/Text.h"

namespace {

const char* const kUsage =
    "usage: vexley-cli text IN OUT --box L,T,R,B --text \"...\" [--blend 0..22] [--layout] [--set Key=Value]";

int Text(const CliArgs& given)
{
    CliArgs args = given;
    // --layout is the one option without a value.
    const bool printLayout = args.args.removeAll("--layout") > 0;
    const QStringList positional = args.Positional();
    if (positional.size() != 2 || !args.HasOption("text"))
        return CliBadUsage(kUsage);
    PixelRect box;
    if (!args.HasOption("box") || !ParseBox(args.Option("box"), box))
        return CliBadUsage("the text takes --box L,T,R,B\n" + QString(kUsage));
    int blendMode = 0;
    if (!ParseBlendMode(args, blendMode))
        return CliBadUsage("--blend takes 0 to 22\n" + QString(kUsage));
    if (CodecForPath(positional[1]) < 0)
        return CliBadUsage("unknown picture format: " + positional[1]);
    QString error;
    if (!ApplyCommandSettings(args, &error))
        return CliBadUsage(error);

    CliProgress progress("text");
    TaskData task;
    if (const int code = LoadTask(positional[0], task); code != CliOk)
        return code;
    // The text's coverage and the fill rendered for its box.
    if (!PictureWorkFits(task.picture, 2))
        return CliFail(LoadString(StrMemoryError));
    progress.Set(30);
    task.blendMode = blendMode;
    const TextSettings settings = TextSettingsFromTask(task);
    QString text;
    int caret = 0;
    InsertBoxText(text, caret, args.Option("text"));

    if (printLayout) {
        const TextFont font(settings);
        const TextLayout layout = LayoutText(text, box.right - box.left, font, settings);
        for (const TextLine& line : layout.lines)
            std::printf("%d %d %d\t%s\n", line.x, line.y, line.width,
                        text.mid(line.start, line.end - line.start).toUtf8().constData());
    }
    if (!RenderText(task.picture, settings, text, box))
        return CliFail(LoadString(StrMemoryError));
    progress.Set(70);
    return SaveTask(positional[1], task);
}

} // namespace

VEXLEY_CLI_GUI_COMMAND("text", "IN OUT --box L,T,R,B --text \"...\" [--blend 0..22] [--layout] [--set Key=Value]", Text);
