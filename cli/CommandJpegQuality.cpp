// vexley-cli jpeg-quality IN: "QUALITY SUBSAMPLE", how a JPEG file was most likely
// written, in the terms of the writer's options (/Q:QUALITY/S:SUBSAMPLE); the
// subsample is -1 for a grey file. Save over the file keeps both.
#include "CliCommand.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"

static int JpegQuality(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    if (positional.size() != 1)
        return CliBadUsage("usage: vexley-cli jpeg-quality IN");
    if (CodecForPath(positional.front()) != CodecJpg)
        return CliBadUsage("not a JPEG file name: " + positional.front());
    int quality = 0, subsample = -1;
    if (!ReadJpegWriterEstimate(positional.front(), &quality, &subsample))
        return CliFail(LoadString(StrErrorReadingFile));
    std::printf("%d %d\n", quality, subsample);
    return CliOk;
}
VEXLEY_CLI_COMMAND("jpeg-quality", "IN", JpegQuality);
