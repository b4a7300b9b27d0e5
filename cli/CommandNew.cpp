// vexley-cli new OUT --width W --height H [--type 0..3] [--background VALUE]: the blank
// picture New makes. Sizes are clamped to 16..20000 as the New File dialog clamps them;
// the background is a 0x00BBGGRR colour for type 0, the grey level or palette index
// otherwise; both default to the New defaults of the configuration.
#include "CliCommand.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "files/NewFilePicture.h"

namespace {

const char* const kUsage =
    "usage: vexley-cli new OUT --width W --height H [--type 0..3] [--background VALUE]";

bool ParseNumber(const CliArgs& args, const QString& name, qint64& value)
{
    if (!args.HasOption(name))
        return true;
    const QString text = args.Option(name);
    bool ok = false;
    value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    return ok;
}

int New(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    if (positional.size() != 1)
        return CliBadUsage(kUsage);
    const QString& out = positional[0];
    if (CodecForPath(out) < 0)
        return CliBadUsage("unknown picture format: " + out);
    NewFileRecord record = DefaultNewFileRecord();
    qint64 width = record.width, height = record.depth, type = record.type, background = record.background;
    if (!ParseNumber(args, "width", width) || !ParseNumber(args, "height", height) || !ParseNumber(args, "type", type) ||
        !ParseNumber(args, "background", background) || type < 0 || type > 3 || background < 0 ||
        background > 0xFFFFFF)
        return CliBadUsage(kUsage);
    record.width = ClampNewFileSize(width);
    record.depth = ClampNewFileSize(height);
    record.type = std::uint32_t(type);
    record.background = std::uint32_t(background);
    const ImageBuffer picture = CreateNewFilePicture(record);
    if (!picture)
        return CliFail(LoadString(StrMemoryError));
    if (!WriteImageFile(out, picture))
        return CliFail(LoadString(StrErrorWritingFile));
    return CliOk;
}

} // namespace

VEXLEY_CLI_COMMAND("new", "OUT --width W --height H [--type 0..3] [--background VALUE]", New);
