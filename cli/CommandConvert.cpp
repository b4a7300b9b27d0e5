// vexley-cli convert IN OUT [--options TEXT]: reads a picture and writes it in
// the format of OUT's extension, with the writer options of the configuration
// unless --options gives them ("/Q:90/S:0", "/Q:80/L"). Into a format without
// alpha, transparent parts take the paper colour (DefaultPaperColour).
#include "CliCommand.h"
#include "app/Configuration.h"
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
    // Alpha survives only into formats that keep it; for the others the picture is
    // read as it opens for editing: transparent parts take the paper colour, and a
    // GIF keeps its palette.
    bool memoryError = false;
    const ImageBuffer picture = FormatKeepsAlpha(out)
                                    ? ReadImageFile(positional[0])
                                    : ReadImageFileForEditing(positional[0], Config.DefaultPaperColour, &memoryError);
    if (!picture)
        return CliFail(LoadString(memoryError ? StrMemoryError : StrErrorReadingFile));
    const QString options =
        args.HasOption("options") ? args.Option("options") : WriteOptionsFor(out, CodecSettingsFromConfig());
    if (!WriteImageFile(out, picture, options))
        return CliFail(WriteErrorMessage());
    return CliOk;
}
VEXLEY_CLI_COMMAND("convert", "IN OUT [--options TEXT]", Convert);
