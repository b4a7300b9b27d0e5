// vexley-cli select IN OUT --kind rectangle|lasso|wand (--box L,T,R,B | --points
// "x,y;..." | --at X,Y) [--move DX,DY] [--size W,H] [--alt] [--blend 0..22]
// [--fragment FILE] [--mask FILE] [--set Key=Value]...: a selection made as the
// selector overlays make it at 100 percent (cut unless --alt), optionally dragged by
// DX,DY picture pixels and resized to W,H, then committed. A drag (--move or --size)
// lets the opacity apply, as it does in the window. --fragment writes what Copy to
// would write, --mask the selection mask as an 8-bit grey picture of the selection
// rectangle (all 255 for a rectangle). A selection that takes nothing (an empty
// box, a wand click outside or on nothing) leaves the picture as it was.
#include "PictureCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/Selection.h"

#include <cstring>

namespace {

const char* const kUsage =
    "usage: vexley-cli select IN OUT --kind rectangle|lasso|wand (--box L,T,R,B | --points \"x,y;...\" | --at X,Y) "
    "[--move DX,DY] [--size W,H] [--alt] [--blend 0..22] [--fragment FILE] [--mask FILE] [--set Key=Value]";

// The selection mask as a picture of its own; a rectangle selects every pixel.
ImageBuffer MaskPicture(const Fragment& fragment)
{
    if (fragment.selectionMask)
        return DuplicateBlock(fragment.selectionMask);
    PaletteTriplets ramp{};
    MakeStandardPalette(&ramp, 10);
    ImageBuffer mask = CreateImageBuffer(fragment.Width(), fragment.Height(), &ramp, 8);
    if (mask)
        std::memset(ImageRowAddress(mask.Data(), fragment.Height() - 1), 255,
                    std::size_t(ImageStride(mask.Data())) * std::size_t(fragment.Height()));
    return mask;
}

// Copy to: alpha where the format keeps it, else flattened over the paper colour.
ImageBuffer CopyToPicture(const Fragment& fragment, const TaskData& task, const QString& path)
{
    ImageBuffer picture = FormatKeepsAlpha(path)
                              ? FragmentForClipboard(fragment)
                              : FlattenFragment(fragment, TaskColourValue(task, task.paperColour));
    int depth = 0;
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr);
    if (depth == 32 && !FormatKeepsAlpha(path))
        picture = ExpandToTrueColour(picture);
    return picture;
}

int Select(const CliArgs& given)
{
    // --alt is the one option without a value.
    CliArgs args = given;
    const bool alt = args.args.removeAll("--alt") > 0;
    const QStringList positional = args.Positional();
    const QString kind = args.Option("kind");
    if (positional.size() != 2 || kind.isEmpty())
        return CliBadUsage(kUsage);
    PixelRect box;
    std::vector<QPoint> points;
    QPoint at, move, size;
    if (kind == "rectangle") {
        if (!args.HasOption("box") || !ParseBox(args.Option("box"), box))
            return CliBadUsage("a rectangle takes --box L,T,R,B\n" + QString(kUsage));
    } else if (kind == "lasso") {
        if (!args.HasOption("points") || !ParsePointList(args.Option("points"), points))
            return CliBadUsage("a lasso takes --points \"x,y;...\"\n" + QString(kUsage));
    } else if (kind == "wand") {
        if (!args.HasOption("at") || !ParsePoint(args.Option("at"), at))
            return CliBadUsage("the wand takes --at X,Y\n" + QString(kUsage));
    } else {
        return CliBadUsage("unknown selection kind: " + kind + "\n" + kUsage);
    }
    const bool moved = args.HasOption("move"), resized = args.HasOption("size");
    if (moved && !ParsePoint(args.Option("move"), move))
        return CliBadUsage("--move takes DX,DY\n" + QString(kUsage));
    if (resized && (!ParsePoint(args.Option("size"), size) || size.x() < 1 || size.y() < 1))
        return CliBadUsage("--size takes W,H of at least 1,1\n" + QString(kUsage));
    if (resized && (size.x() > 65535 || size.y() > 65535))
        return CliBadUsage("out of range: --size takes W,H of at most 65535,65535\n" + QString(kUsage));
    int blendMode = 0;
    if (!ParseBlendMode(args, blendMode))
        return CliBadUsage("--blend takes 0 to 22\n" + QString(kUsage));
    const QString fragmentPath = args.Option("fragment"), maskPath = args.Option("mask");
    for (const QString& path : {positional[1], fragmentPath, maskPath})
        if (!path.isEmpty() && CodecForPath(path) < 0)
            return CliBadUsage("unknown picture format: " + path);
    QString error;
    if (!ApplyCommandSettings(args, &error))
        return CliBadUsage(error);

    CliProgress progress("select");
    TaskData task;
    if (const int code = LoadTask(positional[0], task); code != CliOk)
        return code;
    // The fragment, its mask and the committed copy.
    if (!PictureWorkFits(task.picture, 3))
        return CliFail(LoadString(StrMemoryError));
    progress.Set(30);
    task.blendMode = blendMode;
    Fragment fragment;
    bool outOfMemory = false;
    int selected;
    if (kind == "rectangle")
        selected = SelectRectangle(task, box, !alt, fragment, &outOfMemory);
    else if (kind == "lasso")
        selected = SelectLasso(task, points, !alt, fragment, &outOfMemory);
    else
        selected = SelectWand(task, at.x(), at.y(), !alt, fragment, &outOfMemory);
    if (outOfMemory)
        return CliFail(LoadString(StrMemoryError));
    if (!selected)
        return SaveTask(positional[1], task);

    if (!fragmentPath.isEmpty()) {
        const ImageBuffer picture = CopyToPicture(fragment, task, fragmentPath);
        if (!picture)
            return CliFail(LoadString(StrMemoryError));
        if (!WriteImageFile(fragmentPath, picture))
            return CliFail(LoadString(StrErrorWritingFile));
    }
    if (!maskPath.isEmpty()) {
        const ImageBuffer mask = MaskPicture(fragment);
        if (!mask)
            return CliFail(LoadString(StrMemoryError));
        if (!WriteImageFile(maskPath, mask))
            return CliFail(LoadString(StrErrorWritingFile));
    }
    PixelRect destination = fragment.rect;
    destination.left += move.x();
    destination.top += move.y();
    destination.right = destination.left + (resized ? size.x() : fragment.Width());
    destination.bottom = destination.top + (resized ? size.y() : fragment.Height());
    progress.Set(60);
    if (!CommitFragment(task, fragment, destination, moved || resized))
        return CliFail(LoadString(StrMemoryError));
    progress.Set(80);
    return SaveTask(positional[1], task);
}

} // namespace

VEXLEY_CLI_COMMAND("select",
                   "IN OUT --kind rectangle|lasso|wand (--box L,T,R,B | --points \"x,y;...\" | --at X,Y) "
                   "[--move DX,DY] [--size W,H] [--alt] [--blend 0..22] [--fragment FILE] [--mask FILE] "
                   "[--set Key=Value]",
                   Select);
