// vexley-cli paste IN FRAGMENT OUT --at X,Y [--blend 0..22] [--set Key=Value]...:
// the picture file FRAGMENT floated as Paste from floats it (a 32-bit picture through
// its alpha; the paste mode of the task) and committed with its top-left at X,Y at
// its own size. A fragment that was not dragged goes back whole, so the opacity
// setting plays no part, as in the window.
#include "PictureCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/Selection.h"

namespace {

const char* const kUsage =
    "usage: vexley-cli paste IN FRAGMENT OUT --at X,Y [--blend 0..22] [--set Key=Value] "
    "(pasted undragged: at full opacity)";

int Paste(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    QPoint at;
    if (positional.size() != 3 || !args.HasOption("at") || !ParsePoint(args.Option("at"), at))
        return CliBadUsage(kUsage);
    int blendMode = 0;
    if (!ParseBlendMode(args, blendMode))
        return CliBadUsage("--blend takes 0 to 22\n" + QString(kUsage));
    if (CodecForPath(positional[2]) < 0)
        return CliBadUsage("unknown picture format: " + positional[2]);
    QString error;
    if (!ApplyCommandSettings(args, &error))
        return CliBadUsage(error);

    TaskData task;
    if (const int code = LoadTask(positional[0], task); code != CliOk)
        return code;
    task.blendMode = blendMode;
    const ImageBuffer picture = ReadImageFile(positional[1]);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    Fragment fragment;
    if (!FragmentFromPicture(picture, task, fragment))
        return CliFail(LoadString(StrMemoryError));
    const PixelRect destination{at.x(), at.y(), at.x() + fragment.Width(), at.y() + fragment.Height()};
    if (!CommitFragment(task, fragment, destination, false))
        return CliFail(LoadString(StrMemoryError));
    return SaveTask(positional[2], task);
}

} // namespace

VEXLEY_CLI_COMMAND("paste",
                   "IN FRAGMENT OUT --at X,Y [--blend 0..22] [--set Key=Value] (pasted undragged: at full opacity)",
                   Paste);
