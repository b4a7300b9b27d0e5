/*
 * Keeps the recent-files list newest first and within a capacity, and writes and reads it as
 * "path,time" text lines. LoadRecentFileList parses the text and passes each entry through
 * AddRecentFileEntry. Because of that, the capacity, duplicate, path-length and file-must-exist
 * rules apply on loading just as they do when a file is added.
 */
#include "files/RecentFiles.h"

#include "app/Folders.h"
#include "files/SafeRead.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

RecentFileChange AddRecentFileEntry(RecentFileList& list, int capacity, const QString& path, std::int64_t time,
                                    std::int64_t now)
{
    // Capacity is held to 0..20.
    capacity = std::clamp(capacity, 0, RecentFileMaximumCount);
    if (capacity == 0 || path.isEmpty() || path.size() > RecentFilePathMaximum || !QFileInfo(path).isFile())
        return RecentFileChange::None;
    // Matching ignores case. A listed path only gets the current time (not the time passed in),
    // and the list is not re-sorted.
    for (RecentFile& entry : list) {
        if (entry.path.compare(path, Qt::CaseInsensitive) == 0) {
            // The place in the menu stays until the next rebuild.
            entry.time = std::int32_t(now);
            return RecentFileChange::Refreshed;
        }
    }
    // The oldest goes: a refreshed entry may not be the last one until the list is sorted.
    SortRecentFiles(list);
    // Entries are removed until one slot is free; for example, capacity 5 with 7 entries removes
    // 3.
    while (int(list.size()) >= capacity)
        list.pop_back();
    // A time of -1 stands for now.
    list.push_back({path, std::int32_t(time == -1 ? now : time)});
    SortRecentFiles(list);
    return RecentFileChange::Added;
}

bool RemoveRecentFileEntry(RecentFileList& list, int k)
{
    if (k < 0 || k >= int(list.size()))
        return false;
    list.erase(list.begin() + k);
    SortRecentFiles(list);
    return true;
}

void SortRecentFiles(RecentFileList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const RecentFile& a, const RecentFile& b) { return a.time > b.time; });
}

QByteArray RecentFileListText(const RecentFileList& list)
{
    QByteArray text;
    for (const RecentFile& entry : list)
        text += entry.path.toUtf8() + ',' + QByteArray::number(entry.time) + "\r\n";
    return text;
}

RecentFileList ParseRecentFileListText(const QByteArray& text)
{
    RecentFileList list;
    // Splitting on LF and dropping trailing CRs reads both CR LF and bare LF files.
    for (QByteArray line : text.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        const qsizetype comma = line.indexOf(',');
        const QByteArray path = comma < 0 ? line : line.left(comma);
        if (path.isEmpty())
            continue;
        RecentFile entry;
        entry.path = QString::fromUtf8(path);
        if (comma >= 0) {
            // As "%d" reads: optional blanks and sign, then digits up to the first other character.
            const QByteArray rest = line.mid(comma + 1).trimmed();
            // For example, " 1700abc" reads as 1700. "x" leaves an empty number that fails to
            // convert, so the time stays 0.
            qsizetype end = 0;
            if (end < rest.size() && (rest[end] == '-' || rest[end] == '+'))
                ++end;
            while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
                ++end;
            bool ok = false;
            const qlonglong value = rest.left(end).toLongLong(&ok);
            if (ok)
                entry.time = std::int32_t(std::clamp<qlonglong>(value, INT32_MIN, INT32_MAX));
        }
        list.push_back(entry);
    }
    return list;
}

RecentFileList LoadRecentFileList(const QString& file, int capacity)
{
    RecentFileList list;
    QByteArray text;
    // Any read result other than Read gives an empty list.
    if (ReadFileSafely(file, ReadLimit::SettingsText, &text) != FileRead::Read)
        return list;
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    for (const RecentFile& entry : ParseRecentFileListText(text))
        AddRecentFileEntry(list, capacity, entry.path, entry.time, now);
    return list;
}

bool SaveRecentFileList(const QString& file, const RecentFileList& list)
{
    return WriteFileSafely(file, RecentFileListText(list));
}
