#include "files/SaveDocument.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/StringTable.h"
#include "codecs/CodecCommon.h"
#include "files/ImageFiles.h"
#include "image/WorkProgress.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A short unused name beside the target with its extension, so the same module writes it.
QString TemporaryNameBeside(const QString& target, const QString& extension)
{
    const QString folder = target.left(target.lastIndexOf('/') + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = folder + QStringLiteral(".vx%1.").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                   QLatin1Char('0')) + extension;
        if (!QFileInfo::exists(name))
            return name;
    }
    return {};
}

} // namespace

void RemoveStaleTemporaryFilesAtStart(const QStringList& pictureFolders)
{
    QStringList folders{ConfigPath(QString()), DataPath(QString()), TemporaryFolder(),
                        DocumentsPath(Config.DocumentFolder + '/'), DocumentsPath(Config.ToolsFolder + '/')};
    folders += pictureFolders;
    folders.removeAll(QString());
    folders.removeDuplicates();
    for (const QString& folder : folders)
        codec::RemoveStaleTemporaryFiles(QFile::encodeName(folder).toStdString());
}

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
    return SaveDocumentFile(path, picture, WriteOptionsFor(path, CodecSettingsFromConfig()), createBackups,
                            proceedWithoutBackup);
}

int SaveDocumentFile(const QString& path, const ImageBuffer& picture, const QString& options, bool createBackups,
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
    return WriteImageFile(path, picture, options) ? 1 : 0;
}

SaveOutcome SaveDocumentFileCancellable(const QString& path, const ImageBuffer& picture, const QString& options,
                                        bool createBackups, WorkProgress* progress)
{
    ClearLastWriteError();
    if (path.isEmpty() || !picture || CodecForPath(path) < 0)
        return SaveOutcome::Failed;
    if (progress && progress->Cancelled())
        return SaveOutcome::Cancelled;
    // The new file goes beside the file the path finally names, as the modules' own safe write does.
    const QByteArray target = QByteArray::fromStdString(codec::FollowSymlinks(QFile::encodeName(path).toStdString()));
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    // What may not be replaced is refused by the plain write, which says why.
    if (target.isEmpty() || (exists && (!S_ISREG(old.st_mode) || !MayReplacePictureFile(path))))
        return WriteImageFile(path, picture, options) ? SaveOutcome::Saved : SaveOutcome::Failed;
    const QString temporary = TemporaryNameBeside(QFile::decodeName(target), QFileInfo(path).suffix());
    if (temporary.isEmpty()) {
        SetLastWriteError(EEXIST);
        return SaveOutcome::Failed;
    }
    if (!WriteImageFile(temporary, picture, options))
        return SaveOutcome::Failed;
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // Locked until it is renamed or removed, so a sweep in this folder leaves it alone.
    const int lock = ::open(temporaryName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock >= 0)
        ::flock(lock, LOCK_EX | LOCK_NB);
    const auto unlock = qScopeGuard([lock] {
        if (lock >= 0)
            ::close(lock);
    });
    const auto drop = [&temporaryName](SaveOutcome outcome) {
        std::remove(temporaryName.constData());
        return outcome;
    };
    if (progress && progress->Cancelled())
        return drop(SaveOutcome::Cancelled);
    // The replacement keeps the old file's permissions.
    if (exists && ::chmod(temporaryName.constData(), old.st_mode & 07777) != 0) {
        SetLastWriteError(errno);
        return drop(SaveOutcome::Failed);
    }
    if (createBackups && exists && !CopyFileSafely(path, BackupPathFor(path)))
        return drop(SaveOutcome::BackupFailed);
    if (std::rename(temporaryName.constData(), target.constData()) != 0) {
        SetLastWriteError(errno);
        return drop(SaveOutcome::Failed);
    }
    return SaveOutcome::Saved;
}
