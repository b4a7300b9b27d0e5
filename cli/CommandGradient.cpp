// vexley-cli gradient OUT --width W --height H [--table N] [--library FILE --entry K]
// [--set Key=Value]...: the gradient of the Gradient keys drawn into a new picture, or
// with --table its colour table of N entries printed as "R G B" lines. With --library
// the gradient is multi-colour, from entry K (counted from 0) of that library file.
#include "CliCommand.h"
#include "PictureCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "fills/Gradient.h"
#include "fills/GradientLibrary.h"

namespace {

const char* const kUsage = "usage: vexley-cli gradient OUT --width W --height H [--table N] "
                           "[--library FILE --entry K] [--set Key=Value]";

bool ParseCount(const CliArgs& args, const QString& name, qint64 low, qint64 high, qint64* value)
{
    bool ok = false;
    *value = args.Option(name).toLongLong(&ok);
    return ok && *value >= low && *value <= high;
}

int Gradient(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    const bool table = args.HasOption("table");
    if (positional.size() != (table ? 0 : 1))
        return CliBadUsage(kUsage);
    QString error;
    if (!ApplyCommandSettings(args, &error))
        return CliBadUsage(error);
    GradientSettings settings = GradientSettingsFromConfig();

    if (args.HasOption("library")) {
        qint64 entry = 0;
        if (!ParseCount(args, "entry", 0, 0xFFFFFFFFll, &entry))
            return CliBadUsage("--library needs --entry K\n" + QString(kUsage));
        std::vector<FountainRecord> entries;
        if (LoadFountainLibrary(args.Option("library"), &entries) != LibraryLoad::Loaded)
            return CliFail(FountainLibraryLoadError);
        if (entry >= static_cast<qint64>(entries.size()))
            return CliBadUsage(QStringLiteral("the library has %1 entries").arg(entries.size()));
        settings.fountain = entries[static_cast<std::size_t>(entry)];
        settings.fountain.flags &= ~FountainFlagLibrary;
        settings.twoColour = 0;
    }

    if (table) {
        qint64 count = 0;
        if (!ParseCount(args, "table", 1, 1 << 20, &count))
            return CliBadUsage("--table takes 1 to 1048576\n" + QString(kUsage));
        for (std::uint32_t c : GradientColourTable(settings, static_cast<int>(count)))
            std::printf("%u %u %u\n", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return CliOk;
    }

    qint64 width = 0, height = 0;
    if (!ParseCount(args, "width", 1, 0x7FFFFFFF, &width) || !ParseCount(args, "height", 1, 0x7FFFFFFF, &height))
        return CliBadUsage(kUsage);
    if (CodecForPath(positional[0]) < 0)
        return CliBadUsage("unknown picture format: " + positional[0]);
    const ImageBuffer picture = RenderGradient(static_cast<int>(width), static_cast<int>(height), settings);
    if (!picture)
        return CliFail(LoadString(StrMemoryError));
    if (!WriteImageFile(positional[0], picture))
        return CliFail(LoadString(StrErrorWritingFile));
    return CliOk;
}

} // namespace

VEXLEY_CLI_COMMAND("gradient",
                   "OUT --width W --height H [--table N] [--library FILE --entry K] [--set Key=Value]", Gradient);
