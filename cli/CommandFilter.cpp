// vexley-cli filters: the filter list, "NAME<TAB>GROUP<TAB>key=default[min..max] ...".
// vexley-cli filter IN OUT NAME [--param key=value]..., adjust IN OUT [--param ...]
// and darkroom IN OUT [--param ...]: one operation of the filter library over a
// whole picture, loaded as the program loads it. Values out of range are clamped
// and said on stderr.
#include "CliCommand.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "filters/FilterLibraryLoader.h"

static const FilterLibraryEntries* Library()
{
    QString error;
    const FilterLibraryEntries* library = FilterLibrary(&error);
    if (!library)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return library;
}

static int ListFilters(const CliArgs& args)
{
    if (!args.args.isEmpty())
        return CliBadUsage("usage: vexley-cli filters");
    const FilterLibraryEntries* library = Library();
    if (!library)
        return CliFailed;
    std::fputs(library->catalogue(), stdout);
    return CliOk;
}
VEXLEY_CLI_COMMAND("filters", "", ListFilters);

// The "--param key=value" options in order, one per line.
static bool CollectParams(const CliArgs& args, QString& params)
{
    for (int i = 0; i < args.args.size(); ++i) {
        if (!args.args[i].startsWith("--"))
            continue;
        if (args.args[i] != "--param" || i + 1 >= args.args.size())
            return false;
        params += args.args[++i] + '\n';
    }
    return true;
}

static int RunOperation(const QString& in, const QString& out, const QString& name, const QString& params)
{
    if (CodecForPath(out) < 0)
        return CliBadUsage("unknown picture format: " + out);
    const FilterLibraryEntries* library = Library();
    if (!library)
        return CliFailed;
    // Names and parameters are checked before the picture is read.
    char message[2048] = {};
    ImageBuffer none;
    int result = library->runNamed(name.toUtf8().constData(), params.toUtf8().constData(), &none, message,
                                   sizeof message);
    if (result == FilterRunBadUsage)
        return CliBadUsage(QString::fromUtf8(message));
    CliProgress progress(name.toUtf8().constData());
    ImageBuffer picture = ReadImageFile(in);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    // The library's copy of the picture in, its result, and room to work between them.
    if (!MemoryAvailableFor(picture.Size() * 3))
        return CliFail(LoadString(StrMemoryError));
    progress.Set(30);
    result = library->runNamed(name.toUtf8().constData(), params.toUtf8().constData(), &picture, message,
                               sizeof message);
    if (message[0])
        std::fprintf(stderr, "%s\n", message);
    if (result == FilterRunNoMemory)
        return CliFail(LoadString(StrMemoryError));
    if (result != FilterRunDone)
        return CliFailed;
    progress.Set(70);
    if (!WriteImageFile(out, picture))
        return CliFail(LoadString(StrErrorWritingFile));
    return CliOk;
}

static int Filter(const CliArgs& args)
{
    const QString usage = "usage: vexley-cli filter IN OUT NAME [--param key=value]...";
    const QStringList positional = args.Positional();
    QString params;
    if (positional.size() != 3 || !CollectParams(args, params))
        return CliBadUsage(usage);
    if (positional[2] == "adjust" || positional[2] == "darkroom")
        return CliBadUsage(QStringLiteral("%1 is its own command: vexley-cli %1 IN OUT").arg(positional[2]));
    return RunOperation(positional[0], positional[1], positional[2], params);
}
VEXLEY_CLI_COMMAND("filter", "IN OUT NAME [--param key=value]...", Filter);

static int Adjust(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    QString params;
    if (positional.size() != 2 || !CollectParams(args, params))
        return CliBadUsage("usage: vexley-cli adjust IN OUT [--param key=value]...");
    return RunOperation(positional[0], positional[1], "adjust", params);
}
VEXLEY_CLI_COMMAND("adjust", "IN OUT [--param key=value]...", Adjust);

static int Darkroom(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    QString params;
    if (positional.size() != 2 || !CollectParams(args, params))
        return CliBadUsage("usage: vexley-cli darkroom IN OUT [--param key=value]...");
    return RunOperation(positional[0], positional[1], "darkroom", params);
}
VEXLEY_CLI_COMMAND("darkroom", "IN OUT [--param key=value]...", Darkroom);
