// The folders the program keeps its files in. Each returns the folder joined with name, or an
// empty text when the location is unknown or the result would pass the path limit. The folder
// itself is created when missing.
#pragma once

#include <QByteArray>
#include <QString>

constexpr int FolderPathMaximum = 260;

// <configuration location>/Tamsk/name: the configuration file and its backups.
QString ConfigPath(const QString& name);
// <data location>/Tamsk/Vexley 16/name: lists, caches and libraries.
QString DataPath(const QString& name);
// <documents location>/name.
QString DocumentsPath(const QString& name);
// <pictures location>/name.
QString PicturesPath(const QString& name);
// DataPath("temp") with a trailing separator.
QString TemporaryFolder();
// A temporary file name "Temp<stem>_<nnnnn><extension>" inside TemporaryFolder().
QString TemporaryFileName(const QString& stem, int number, const QString& extension);

// Writes bytes to a new file in the same folder and renames it over path only when every byte
// is on disk, so a failure (a full disk, a missing folder) leaves the previous file as it was.
// Symbolic links are followed to a regular file; a link loop, a link to nothing, a pipe or a
// device in path's place is refused and left as it is.
bool WriteFileSafely(const QString& path, const QByteArray& bytes);
// Copies a regular file the same way (read as SafeRead reads); the destination is untouched
// when the copy fails.
bool CopyFileSafely(const QString& from, const QString& to);

// The configuration file, "Vexley 16.ini", and the previous version's.
QString ConfigurationFilePath();
QString PreviousConfigurationFilePath();
