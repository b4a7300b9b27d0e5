#include "files/SaveDocument.h"

#include "app/Folders.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"

#include <QFileInfo>

QString BackupPathFor(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = path.left(path.lastIndexOf('/') + 1);
    return folder + QStringLiteral("Backup of %1").arg(info.fileName());
}

bool IsUntitledName(const QString& path)
{
    const QString text = LoadString(StrUntitledName);
    const QString stem = text.left(text.indexOf('%'));
    return QFileInfo(path).fileName().startsWith(stem, Qt::CaseInsensitive);
}

int SaveDocumentFile(const QString& path, const ImageBuffer& picture, bool createBackups,
                     const std::function<bool()>& proceedWithoutBackup)
{
    ClearLastWriteError();
    if (path.isEmpty() || !picture)
        return 0;
    // A file the user may not write gets no backup: the write refuses it, and
    // nothing on disk changes.
    if (createBackups && QFileInfo(path).isFile() && MayReplacePictureFile(path)) {
        // The previous backup is replaced only by a complete copy.
        if (!CopyFileSafely(path, BackupPathFor(path)) && !(proceedWithoutBackup && proceedWithoutBackup()))
            return 0;
    }
    // The codec writers replace the file by rename once the new one is complete.
    return WriteImageFile(path, picture) ? 1 : 0;
}
