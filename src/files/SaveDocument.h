// Writing a document's picture to its file, with a backup of the file it replaces.
#pragma once

#include "image/ImageBuffer.h"

#include <QString>
#include <functional>

// "Backup of <name>" in the file's folder.
QString BackupPathFor(const QString& path);
// True when the file's name (name and extension) begins, ignoring case, with the
// untitled stem ("UntitledPicture"): Save then asks for a name.
bool IsUntitledName(const QString& path);

// Copies an existing file to its backup when backups are on (asking proceed() whether to
// go on when the copy fails), then writes the picture unchanged through the codec table.
// The write goes to a new file renamed over the old one only when complete, so a failure
// leaves the old file and its backup as they were. Returns 1 on success, 0 otherwise.
int SaveDocumentFile(const QString& path, const ImageBuffer& picture, bool createBackups,
                     const std::function<bool()>& proceedWithoutBackup);
