#include "app/HistoryList.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "files/SafeRead.h"

#include <algorithm>

namespace {

bool WriteLines(const QString& file, const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + "\r\n";
    return WriteFileSafely(file, text);
}

} // namespace

QStringList ParseHistoryLines(const QByteArray& text)
{
    QStringList lines;
    ForEachLine(text, [&lines](const QByteArray& line) {
        lines << QString::fromUtf8(line);
        return true;
    });
    return lines;
}

QStringList ReadHistoryLines(const QString& file)
{
    QByteArray text;
    if (ReadFileSafely(file, ReadLimit::SettingsText, &text) != FileRead::Read)
        return {};
    return ParseHistoryLines(text);
}

QStringList HistoryEntries(const QString& file)
{
    QStringList entries = ReadHistoryLines(file);
    entries.removeAll(QString());
    return entries;
}

bool AddHistoryEntry(const QString& file, const QString& entry)
{
    QByteArray text;
    const FileRead read = ReadFileSafely(file, ReadLimit::SettingsText, &text);
    // A list that is there but cannot be read is not replaced by one line.
    if (read != FileRead::Read && read != FileRead::Missing)
        return false;
    const QStringList old = ParseHistoryLines(text);
    for (const QString& line : old)
        if (line.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    // The count is clamped when read, but the list must never be asked to keep fewer than the new entry.
    const qsizetype keep = std::max<qsizetype>(1, Config.HistoryMaximumCount) - 1;
    QStringList lines{entry};
    lines += old.mid(0, keep);
    return WriteLines(file, lines);
}

bool RemoveHistoryEntry(const QString& file, const QString& entry)
{
    QByteArray text;
    switch (ReadFileSafely(file, ReadLimit::SettingsText, &text)) {
    case FileRead::Missing:
        return true;
    case FileRead::Read:
        break;
    default:
        // What cannot be read is left as it is, not emptied.
        return false;
    }
    QStringList lines;
    for (const QString& line : ParseHistoryLines(text))
        if (line.compare(entry, Qt::CaseInsensitive) != 0)
            lines << line;
    return WriteLines(file, lines);
}
