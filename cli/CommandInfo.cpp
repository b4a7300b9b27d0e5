// vexley-cli info IN: "WIDTH HEIGHT BITS KIND" of the picture as the program reads it.
#include "CliCommand.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"

// A true-colour or mono BMP reads as its header says (its rows are copied as they
// lie, and the header has already checked they are all there), so its header is
// the whole answer. Any other picture, or a header that does not pass, is read in
// full, so that the answer and the messages are the full read's.
static bool InfoFromHeader(const QString& path)
{
    if (CodecForPath(path) != CodecBmp)
        return false;
    const ImageBuffer header = ReadImageFileInformation(path);
    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (!header || !GetImageBufferInfo(header, &width, &height, &depth, nullptr) || (depth != 24 && depth != 1))
        return false;
    std::printf("%d %d %d %d\n", int(width), int(height), depth, int(depth == 1 ? KindMono : KindTrueColour));
    return true;
}

static int Info(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    if (positional.size() != 1)
        return CliBadUsage("usage: vexley-cli info IN");
    if (InfoFromHeader(positional.front()))
        return CliOk;
    const ImageBuffer picture = ReadImageFile(positional.front());
    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (!picture || !GetImageBufferInfo(picture, &width, &height, &depth, nullptr))
        return CliFail(LoadString(StrErrorReadingFile));
    std::printf("%d %d %d %d\n", int(width), int(height), depth, int(ClassifyImageKind(picture)));
    return CliOk;
}
VEXLEY_CLI_COMMAND("info", "IN", Info);
