#include "app/HistoryList.h"
#include "app/Configuration.h"
#include "app/Folders.h"

#include <QFile>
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

QStringList ReadHistoryLines(const QString& file)
{
    QStringList lines;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return lines;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        lines << QString::fromUtf8(line);
    }
    return lines;
}

QStringList HistoryEntries(const QString& file)
{
    QStringList entries = ReadHistoryLines(file);
    entries.removeAll(QString());
    return entries;
}

bool AddHistoryEntry(const QString& file, const QString& entry)
{
    const QStringList old = ReadHistoryLines(file);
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
    if (!QFile::exists(file))
        return true;
    QStringList lines;
    for (const QString& line : ReadHistoryLines(file))
        if (line.compare(entry, Qt::CaseInsensitive) != 0)
            lines << line;
    return WriteLines(file, lines);
}
