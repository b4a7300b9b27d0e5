// vexley-cli gradient-library FILE list: one line per entry, "MARKERS FIRST LAST", the
// markers as "POS:0xBBGGRR;..." ("-" for none) and the colours as 0xBBGGRR.
// vexley-cli gradient-library FILE add --first C --last C [--markers "POS:C;..."]:
// appends an entry (the file is made when missing).
#include "CliCommand.h"

#include "fills/Gradient.h"
#include "fills/GradientLibrary.h"

namespace {

const char* const kUsage = "usage: vexley-cli gradient-library FILE list\n"
                           "       vexley-cli gradient-library FILE add --first C --last C [--markers \"POS:C;...\"]";

// Trims the text, then reads it as hex after a "0x" or "0X" prefix and as decimal otherwise, and
// accepts only 0 to high; "0x1F" gives 31, while "-1" fails the lower bound.
bool ParseNumber(const QString& text, qint64 high, qint64* value)
{
    bool ok = false;
    const QString t = text.trimmed();
    *value = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    return ok && *value >= 0 && *value <= high;
}

// Resets markerCount first, so the record holds only the markers given here. Empty pieces from
// doubled or trailing ';' are skipped, so empty text leaves no markers. A piece without exactly
// one ':', a position above 255, a colour above 0xFFFFFF or a marker past FountainMarkerMaximum
// fails the whole text.
bool ParseMarkers(const QString& text, FountainRecord* record)
{
    record->markerCount = 0;
    for (const QString& marker : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = marker.split(':');
        qint64 position = 0, colour = 0;
        if (parts.size() != 2 || !ParseNumber(parts[0], 255, &position) || !ParseNumber(parts[1], 0xFFFFFF, &colour) ||
            record->markerCount >= FountainMarkerMaximum)
            return false;
        record->markers[record->markerCount++] = MarkerWord(int(position), std::uint32_t(colour));
    }
    // SortFountainMarkers runs on the parsed set before the record is stored, whatever order the
    // pairs were typed in.
    SortFountainMarkers(*record);
    return true;
}

QString MarkerList(const FountainRecord& record)
{
    QStringList markers;
    for (std::uint32_t i = 0; i < record.markerCount; ++i)
        markers << QString::asprintf("%d:0x%06X", MarkerPosition(record.markers[i]), MarkerColour(record.markers[i]));
    // An entry with no markers prints "-", so every line keeps three space-separated fields.
    return markers.isEmpty() ? QStringLiteral("-") : markers.join(';');
}

int List(const QString& path)
{
    std::vector<FountainRecord> entries;
    const LibraryLoad result = LoadFountainLibrary(path, &entries);
    // Whatever entries LoadFountainLibrary filled are printed before its result is checked, so a
    // load that does not end as Loaded can print lines and still fail.
    for (const FountainRecord& r : entries)
        std::printf("%s 0x%06X 0x%06X\n", MarkerList(r).toUtf8().constData(), r.firstColour, r.lastColour);
    // Flushed so the printed entries come out before any failure is reported.
    std::fflush(stdout);
    return result == LibraryLoad::Loaded ? CliOk : CliFail(FountainLibraryLoadError);
}

int Add(const QString& path, const CliArgs& args)
{
    FountainRecord record;
    qint64 first = 0, last = 0;
    // Both colours are required and checked against 0xFFFFFF before the markers are looked at.
    if (!args.HasOption("first") || !args.HasOption("last") || !ParseNumber(args.Option("first"), 0xFFFFFF, &first) ||
        !ParseNumber(args.Option("last"), 0xFFFFFF, &last))
        return CliBadUsage(kUsage);
    if (!ParseMarkers(args.Option("markers"), &record))
        return CliBadUsage("--markers takes up to 64 POS:C pairs, POS 0..255\n" + QString(kUsage));
    record.firstColour = std::uint32_t(first);
    record.lastColour = std::uint32_t(last);
    return AppendFountainLibrary(path, record) ? CliOk : CliFail(FountainLibraryAddError);
}

int GradientLibrary(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    // The path must be the first positional and the verb the second; anything else, or a third
    // word, is bad usage.
    if (positional.size() != 2)
        return CliBadUsage(kUsage);
    if (positional[1] == "list")
        return List(positional[0]);
    if (positional[1] == "add")
        return Add(positional[0], args);
    return CliBadUsage(kUsage);
}

} // namespace

VEXLEY_CLI_COMMAND("gradient-library", "FILE list | FILE add --first C --last C [--markers \"POS:C;...\"]",
                   GradientLibrary);
