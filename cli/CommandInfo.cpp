// vexley-cli info IN: "WIDTH HEIGHT BITS KIND" of the picture as the program reads it.
#include "CliCommand.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"

static int Info(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    if (positional.size() != 1)
        return CliBadUsage("usage: vexley-cli info IN");
    const ImageBuffer picture = ReadImageFile(positional.front());
    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (!picture || !GetImageBufferInfo(picture, &width, &height, &depth, nullptr))
        return CliFail(LoadString(StrErrorReadingFile));
    std::printf("%d %d %d %d\n", int(width), int(height), depth, int(ClassifyImageKind(picture)));
    return CliOk;
}
VEXLEY_CLI_COMMAND("info", "IN", Info);
