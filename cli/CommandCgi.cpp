// vexley-cli cgi OUT --width W --height H [--material NAME] [--param Key=Value]...:
// the texture library's current texture (from its settings file) at W x H, with the
// material and parameters given here applied over it for this picture only.
#include "CliCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "files/SafeRead.h"
#include "fills/ExternalTexture.h"

namespace {

const char* const kUsage =
    "usage: vexley-cli cgi OUT --width W --height H [--material NAME] [--param Key=Value]...";

int Cgi(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    int width = 0, height = 0;
    if (positional.size() != 1 || !args.PictureSize(&width, &height))
        return CliBadUsage(kUsage);
    if (CodecForPath(positional[0]) < 0)
        return CliBadUsage("unknown picture format: " + positional[0]);

    QStringList options;
    for (int i = 0; i + 1 < args.args.size(); ++i) {
        if (args.args[i] == "--material") {
            options << "Material=" + args.args[++i];
        } else if (args.args[i] == "--param") {
            const QString pair = args.args[++i];
            if (!pair.contains('=') || pair.contains('\n'))
                return CliBadUsage("--param takes Key=Value\n" + QString(kUsage));
            options << pair;
        }
    }
    if (!ExternalTextureAvailable())
        return CliFail(ExternalTextureMissingMessage());
    // The library takes its built-in settings when its file cannot be read; say so.
    QByteArray settings;
    const FileRead read = ReadFileSafely(ExternalTextureSettingsPath(), ReadLimit::SettingsText, &settings);
    if (read != FileRead::Read && read != FileRead::Missing)
        std::fprintf(stderr, "%s: %s; the built-in settings apply\n", qPrintable(ExternalTextureSettingsPath()),
                     qPrintable(FileReadProblem(read)));

    ExternalTextureStatus status;
    const ImageBuffer image = RenderExternalTexture(width, height, options.join('\n'), &status);
    if (status == ExternalTextureStatus::BadOption)
        return CliBadUsage("unknown material, parameter or value (materials: " +
                           ExternalTextureMaterials().join(", ") + ")\n" + kUsage);
    if (!image)
        return CliFail(LoadString(StrMemoryError));
    return WriteImageFile(positional[0], image) ? CliOk : CliFail(WriteErrorMessage());
}

} // namespace

VEXLEY_CLI_COMMAND("cgi", "OUT --width W --height H [--material NAME] [--param Key=Value]...", Cgi);
