// The canvas and scaling operations on a picture file:
//   vexley-cli canvas IN OUT --width W --height H [--anchor 200..204] [--paper VALUE]
//   vexley-cli resample IN OUT --width W --height H
//   vexley-cli scale-percent IN OUT --horizontal P --vertical P
//   vexley-cli nearest IN OUT --width W --height H
// The picture is opened as for editing (transparent parts take the paper colour
// DefaultPaperColour, so at most 24 bits remain). canvas clamps the
// sizes to 1..32760 as the Attributes dialog does; its anchor defaults to
// ImageAttributesDirection, its paper is given as the task window holds it (0x00BBGGRR,
// grey level or palette index) and defaults to the paper colour a new task window would have.
#include "CliCommand.h"
#include "app/Configuration.h"
#include "app/StringTable.h"
#include "commands/Scaling.h"
#include "document/TaskData.h"
#include "files/ImageFiles.h"

#include <algorithm>

namespace {

bool ParseNumber(const CliArgs& args, const QString& name, qint64& value, bool required)
{
    if (!args.HasOption(name))
        return !required;
    const QString text = args.Option(name);
    bool ok = false;
    value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    return ok;
}

// The input as it opens for editing, or the exit code of the failure.
int OpenInput(const QString& path, ImageBuffer& picture)
{
    bool memoryError = false;
    picture = ReadImageFileForEditing(path, Config.DefaultPaperColour, &memoryError);
    if (!picture)
        return CliFail(LoadString(memoryError ? StrMemoryError : StrErrorReadingFile));
    return CliOk;
}

int WriteOutput(const QString& path, const ImageBuffer& picture)
{
    if (!picture)
        return CliFail(LoadString(StrMemoryError));
    if (!WriteImageFile(path, picture))
        return CliFail(WriteErrorMessage());
    return CliOk;
}

// IN and OUT, with OUT in a format we write.
bool InOut(const CliArgs& args, QString& in, QString& out)
{
    const QStringList positional = args.Positional();
    if (positional.size() != 2 || CodecForPath(positional[1]) < 0)
        return false;
    in = positional[0];
    out = positional[1];
    return true;
}

bool Size(const CliArgs& args, qint64& width, qint64& height)
{
    return ParseNumber(args, "width", width, true) && ParseNumber(args, "height", height, true) && width >= 1 &&
           height >= 1 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
}

const char* const kCanvasUsage =
    "usage: vexley-cli canvas IN OUT --width W --height H [--anchor 200..204] [--paper VALUE]";

int Canvas(const CliArgs& args)
{
    QString in, out;
    qint64 width = 0, height = 0, anchor = Config.ImageAttributesDirection, paper = 0;
    if (!InOut(args, in, out) || !ParseNumber(args, "width", width, true) ||
        !ParseNumber(args, "height", height, true) || !ParseNumber(args, "anchor", anchor, false) ||
        !ParseNumber(args, "paper", paper, false) || paper < 0 || paper > 0xFFFFFF)
        return CliBadUsage(kCanvasUsage);
    ImageBuffer picture;
    if (const int failed = OpenInput(in, picture))
        return failed;
    // The paper a new task window on this picture would have.
    TaskData task;
    InitTaskData(task, QString());
    AttachPicture(task, std::move(picture));
    if (args.HasOption("paper"))
        task.paperColour = std::uint32_t(paper);
    const int w = int(std::clamp<qint64>(width, MinimumCanvasSize, MaximumCanvasSize));
    const int h = int(std::clamp<qint64>(height, MinimumCanvasSize, MaximumCanvasSize));
    std::int32_t oldWidth = 0, oldHeight = 0;
    GetImageBufferInfo(task.picture, &oldWidth, &oldHeight, nullptr, nullptr);
    const CanvasOffset offset = AnchorOffset(int(anchor), oldWidth, oldHeight, w, h);
    return WriteOutput(out, ResizeCanvas(task.picture, w, h, offset.dx, offset.dy, task.paperColour));
}

int Resample(const CliArgs& args)
{
    QString in, out;
    qint64 width = 0, height = 0;
    if (!InOut(args, in, out) || !Size(args, width, height))
        return CliBadUsage("usage: vexley-cli resample IN OUT --width W --height H");
    ImageBuffer picture;
    if (const int failed = OpenInput(in, picture))
        return failed;
    return WriteOutput(out, ResamplePicture(picture, int(width), int(height), 1.0));
}

int Nearest(const CliArgs& args)
{
    QString in, out;
    qint64 width = 0, height = 0;
    if (!InOut(args, in, out) || !Size(args, width, height))
        return CliBadUsage("usage: vexley-cli nearest IN OUT --width W --height H");
    ImageBuffer picture;
    if (const int failed = OpenInput(in, picture))
        return failed;
    return WriteOutput(out, ResizePictureNearest(picture, int(width), int(height)));
}

int ScalePercent(const CliArgs& args)
{
    QString in, out;
    qint64 horizontal = 0, vertical = 0;
    if (!InOut(args, in, out) || !ParseNumber(args, "horizontal", horizontal, true) ||
        !ParseNumber(args, "vertical", vertical, true) || horizontal < 1 || vertical < 1 || horizontal > 100000 ||
        vertical > 100000)
        return CliBadUsage("usage: vexley-cli scale-percent IN OUT --horizontal P --vertical P");
    ImageBuffer picture;
    if (const int failed = OpenInput(in, picture))
        return failed;
    int depth = 0;
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr);
    if (depth != 8 && depth != 24)
        return CliFail("scale-percent works on 8-bit and 24-bit pictures");
    return WriteOutput(out, ScalePicturePercent(picture, int(horizontal), int(vertical)));
}

} // namespace

VEXLEY_CLI_COMMAND("canvas", "IN OUT --width W --height H [--anchor 200..204] [--paper VALUE]", Canvas);
VEXLEY_CLI_COMMAND("resample", "IN OUT --width W --height H", Resample);
VEXLEY_CLI_COMMAND("nearest", "IN OUT --width W --height H", Nearest);
VEXLEY_CLI_COMMAND("scale-percent", "IN OUT --horizontal P --vertical P", ScalePercent);
