// The one way the program reads its own files besides pictures: libraries, groups,
// galleries, caches, thumbnails, settings texts, lists and recovery sidecars.
//
// Only regular files are read, opened without blocking (a named pipe in place of a
// file would otherwise wait for a writer for ever, and a device never ends), and each
// format has a size it may not pass, so a damaged or foreign file is refused before
// anything is allocated for it. Nothing here throws, and nothing here needs windows.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

enum class FileRead {
    Read,        // the bytes are there
    Missing,     // nothing by that name
    NotRegular,  // a pipe, a device, a folder, a link loop or a link to nothing
    TooLarge,    // more than the format ever holds, or more than memory can take
    Unreadable,  // a read error or no permission
};

// Sizes no file of a format passes. A settings text holds a few hundred lines.
namespace ReadLimit {
constexpr qint64 SettingsText = qint64(1) << 20;    // configuration, lists, ini files, sidecars
constexpr qint64 ListText = qint64(4) << 20;        // galleries, colour databases
constexpr qint64 TextureGroup = qint64(4) << 20;    // a full texture item is about a kilobyte
constexpr qint64 FountainLibrary = qint64(32) << 20;
constexpr qint64 MatrixGroup = qint64(256) << 20;   // tiles are pictures of up to 512 pixels a side
constexpr qint64 Memory = -1;                       // whatever memory can hold (copies of any file)
} // namespace ReadLimit

// The whole file, when it is a regular file of at most limit bytes. Paths starting
// with ":/" are the program's compiled-in resources.
FileRead ReadFileSafely(const QString& path, qint64 limit, QByteArray* bytes);
// The first wanted bytes (fewer when the file is shorter) and the file's size, for
// formats that read only a known head of a file; the file may be at most limit bytes.
FileRead ReadFileHeadSafely(const QString& path, qint64 limit, qint64 wanted, QByteArray* bytes, qint64* size);

// Opens a regular file of at most limit bytes for a reader that streams it; file is
// left closed unless the result is Read.
FileRead OpenFileSafely(const QString& path, qint64 limit, QFile* file);

// What the path names, following symbolic links: Read for a regular file, Missing
// when nothing is there (not even a link), NotRegular otherwise. Writers replace only
// what this calls Read or Missing.
FileRead InspectFile(const QString& path);

// A short reason for a refusal, for messages ("not a regular file").
QString FileReadProblem(FileRead status);

// Calls line(const QByteArray&) for each line of text, without its line end (LF or
// CR LF); a last line without a line end counts, an empty text has no lines.
// Stops early when line returns false.
template <typename Line>
void ForEachLine(const QByteArray& text, Line&& line)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        // A copy of its own: callers may hand constData() on as a terminated string.
        if (!line(QByteArray(text.constData() + start, stop - start)))
            return;
        start = next;
    }
}
