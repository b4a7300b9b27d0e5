// Writing a document's picture to its file, with a backup of the file it replaces.
#pragma once

#include "image/ImageBuffer.h"

#include <QString>
#include <QStringList>
#include <functional>

// Removes the temporary files that saves killed half-way left (see
// codec::RemoveStaleTemporaryFiles) from the program's own folders and the given folders
// of pictures; for the program's start.
void RemoveStaleTemporaryFilesAtStart(const QStringList& pictureFolders);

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
// The same with the writer's options given (WriteOptionsFor).
int SaveDocumentFile(const QString& path, const ImageBuffer& picture, const QString& options, bool createBackups,
                     const std::function<bool()>& proceedWithoutBackup);

class WorkProgress;

enum class SaveOutcome { Saved, Failed, Cancelled, BackupFailed };

// SaveDocumentFile for a worker thread that may be cancelled: the picture is written to
// a new file beside the target, which replaces the target only when the work was not
// cancelled by then, so a cancelled save leaves every file (the backup too) as it was.
// The backup is made just before the replacement; when it cannot be made, the new
// file is dropped and the result is BackupFailed (the caller may ask, and save again
// without a backup). On Failed, WriteErrorMessage() of the same thread tells why.
// The writer's options are given (WriteOptionsFor): the configuration is not the worker's to read.
SaveOutcome SaveDocumentFileCancellable(const QString& path, const ImageBuffer& picture, const QString& options,
                                        bool createBackups, WorkProgress* progress);
