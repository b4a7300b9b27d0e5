// The recent-files list: newest first, at most a set number of entries, kept in a
// text file of "path,time" lines.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct RecentFile {
    QString path;
    std::int32_t time = 0;  // seconds since 1970
};

using RecentFileList = std::vector<RecentFile>;

constexpr int RecentFileMaximumCount = 20;
constexpr int RecentFilePathMaximum = 260;

enum class RecentFileChange {
    None,       // switched off, empty, too long or missing: nothing happened
    Refreshed,  // already listed: only its time stamp is now
    Added,      // stored and the list sorted: the menu must be rebuilt
};

// Adds path with the time (-1 for now). capacity 0 switches the list off.
RecentFileChange AddRecentFileEntry(RecentFileList& list, int capacity, const QString& path, std::int64_t time,
                                    std::int64_t now);
// Forgets entry k; false when there is none.
bool RemoveRecentFileEntry(RecentFileList& list, int k);
// Newest first; equal times keep their order.
void SortRecentFiles(RecentFileList& list);

// One "%s,%d" line per entry, CR LF ended.
QByteArray RecentFileListText(const RecentFileList& list);
// The lines of a list file as written; a path ends at its first comma. Lines without a
// path are skipped; a missing or unreadable time counts as 0.
RecentFileList ParseRecentFileListText(const QByteArray& text);

// Reads the list file, adding each entry with its stored time (files that are gone are
// dropped).
RecentFileList LoadRecentFileList(const QString& file, int capacity);
bool SaveRecentFileList(const QString& file, const RecentFileList& list);
