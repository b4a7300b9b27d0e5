// vexley-cli convert IN OUT [--options TEXT]: reads a picture and writes it in
// the format of OUT's extension, with the writer options of the configuration
// unless --options gives them ("/Q:90/S:0", "/Q:80/L").
#include "CliCommand.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"

static int Convert(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    if (positional.size() != 2)
        return CliBadUsage("usage: vexley-cli convert IN OUT [--options TEXT]");
    const QString& out = positional[1];
    if (CodecForPath(out) < 0)
        return CliBadUsage("unknown picture format: " + out);
    ImageBuffer picture = ReadImageFile(positional[0]);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    int depth = 0;
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr);
    // Alpha survives only into formats that keep it.
    if (depth == 32 && !FormatKeepsAlpha(out)) {
        picture = ExpandToTrueColour(picture);
        if (!picture)
            return CliFail(LoadString(StrMemoryError));
    }
    const QString options =
        args.HasOption("options") ? args.Option("options") : WriteOptionsFor(out, CodecSettingsFromConfig());
    if (!WriteImageFile(out, picture, options))
        return CliFail(LoadString(StrErrorWritingFile));
    return CliOk;
}
VEXLEY_CLI_COMMAND("convert", "IN OUT [--options TEXT]", Convert);
