// vexley-cli kind IN OUT --to true|grey|palette|mono [--strategy N]: converts a
// picture to another kind as the Convert commands do. The strategy defaults to
// ToPaletteType or ToMonoType; mono diffusion takes DitherBrightness and
// DitherContrast from the configuration (--set them to change).
#include "CliCommand.h"
#include "app/Configuration.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "image/ColourConversion.h"

static int Kind(const CliArgs& args)
{
    const QString usage = "usage: vexley-cli kind IN OUT --to true|grey|palette|mono [--strategy 101..109]";
    const QStringList positional = args.Positional();
    if (positional.size() != 2 || !args.HasOption("to"))
        return CliBadUsage(usage);
    const QString target = args.Option("to");
    if (target != "true" && target != "grey" && target != "palette" && target != "mono")
        return CliBadUsage(usage);
    const QString& out = positional[1];
    if (CodecForPath(out) < 0)
        return CliBadUsage("unknown picture format: " + out);

    int strategy = int(target == "mono" ? Config.ToMonoType : Config.ToPaletteType);
    if (args.HasOption("strategy")) {
        bool ok = false;
        strategy = args.Option("strategy").toInt(&ok);
        const int last = target == "mono" ? int(MonoRemapped) : int(Palette16Windows);
        if (!ok || strategy < 101 || strategy > last)
            return CliBadUsage(usage);
    }

    ImageBuffer picture = ReadImageFile(positional[0]);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    // Pictures of more than 24 bits open as true colour, as in the program.
    int depth = 0;
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr);
    if (depth > 24) {
        picture = ExpandToTrueColour(picture);
        if (!picture)
            return CliFail(LoadString(StrMemoryError));
    }

    ImageBuffer result;
    if (target == "true")
        result = ExpandToTrueColour(picture);
    else if (target == "grey")
        result = ConvertToGrey(picture);
    else if (target == "palette")
        result = ConvertToPaletted(picture, strategy);
    else
        result = ConvertToMono(picture, strategy, int(Config.DitherBrightness), int(Config.DitherContrast));
    if (!result)
        return CliFail(LoadString(StrMemoryError));
    if (!WriteImageFile(out, result))
        return CliFail(LoadString(StrErrorWritingFile));
    return CliOk;
}
VEXLEY_CLI_COMMAND("kind", "IN OUT --to true|grey|palette|mono [--strategy 101..109]", Kind);
