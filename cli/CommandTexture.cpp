// vexley-cli texture OUT --width W --height H [--group FILE --item N] [--param Key=Value]...
// GenerateTexture for a new texture, or item N (from 0) of a group, with each --param
// setting the field of a group-file key (matched ignoring case) in order.
#include "CliCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "fills/Texture.h"

namespace {

// Printed by CliBadUsage for every malformed command line here, including a bad --item.
const char* const kUsage =
    "usage: vexley-cli texture OUT --width W --height H [--group FILE --item N] [--param Key=Value]...";

int RenderTexture(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    int width = 0, height = 0;
    // Exactly one output path is required, and --group and --item must be given together or not at
    // all.
    if (positional.size() != 1 || !args.PictureSize(&width, &height) ||
        args.HasOption("group") != args.HasOption("item"))
        return CliBadUsage(kUsage);
    // A negative codec means the extension names no known format, so a bad OUT is refused before
    // any group is loaded or texture rendered.
    if (CodecForPath(positional[0]) < 0)
        return CliBadUsage("unknown picture format: " + positional[0]);

    TextureRecord record;
    if (args.HasOption("group")) {
        bool ok = false;
        const int item = args.Option("item").toInt(&ok);
        if (!ok || item < 0)
            return CliBadUsage(kUsage);
        TextureGroup group;
        if (!LoadTextureGroup(args.Option("group"), &group))
            return CliFail(TextureImportError);
        if (std::size_t(item) >= group.textures.size())
            return CliFail(QString::asprintf("no texture %d", item));
        record = group.textures[std::size_t(item)].record;
    }
    // The bound i + 1 < size ignores a trailing "--param" that has no value, and ++i below steps
    // over the value so it is never read as a flag.
    for (int i = 0; i + 1 < args.args.size(); ++i) {
        if (args.args[i] != "--param")
            continue;
        const QString param = args.args[++i];
        const qsizetype equals = param.indexOf('=');
        // An equals sign at position 0 or none at all is refused; key and value are trimmed, so "
        // Scale = 3 " sets key "Scale" to "3".
        if (equals <= 0 || !SetTextureField(record, param.left(equals).trimmed().toUtf8(),
                                            param.mid(equals + 1).trimmed().toUtf8()))
            return CliBadUsage("unknown texture key: " + param);
    }
    // Clamping comes after every override, so group values and --param values pass the same
    // limits; the rect is set afterwards, so the output is exactly W by H.
    record = ClampTextureRecord(record);
    record.rect = {0, 0, width, height};
    const ImageBuffer image = GenerateTexture(record);
    if (!image)
        return CliFail(LoadString(StrMemoryError));
    return WriteImageFile(positional[0], image) ? CliOk : CliFail(WriteErrorMessage());
}

} // namespace

VEXLEY_CLI_COMMAND("texture", "OUT --width W --height H [--group FILE --item N] [--param Key=Value]...", RenderTexture);
