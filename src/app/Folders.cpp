#include "app/Folders.h"

#include "files/SafeRead.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Joins the parts under a standard location, creating the folders on the way. The last part is
// a file or folder name the caller uses; it is not created.
QString Join(QStandardPaths::StandardLocation location, const QStringList& folders, const QString& name)
{
    QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        return {};
    if (!base.endsWith('/'))
        base += '/';
    for (const QString& folder : folders)
        base += folder + '/';
    const QString path = base + name;
    if (path.size() > FolderPathMaximum)
        return {};
    QDir().mkpath(base);
    return path;
}

} // namespace

QString ConfigPath(const QString& name)
{
    return Join(QStandardPaths::GenericConfigLocation, {"Tamsk"}, name);
}

QString DataPath(const QString& name)
{
    return Join(QStandardPaths::GenericDataLocation, {"Tamsk", "Vexley 16"}, name);
}

QString DocumentsPath(const QString& name)
{
    return Join(QStandardPaths::DocumentsLocation, {}, name);
}

QString PicturesPath(const QString& name)
{
    return Join(QStandardPaths::PicturesLocation, {}, name);
}

QString TemporaryFolder()
{
    const QString folder = DataPath("temp/");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

QString TemporaryFileName(const QString& stem, int number, const QString& extension)
{
    const QString folder = TemporaryFolder();
    if (folder.isEmpty())
        return {};
    const QString path = folder + QString::asprintf("Temp%s_%05d%s", stem.toUtf8().constData(), number,
                                                    extension.toUtf8().constData());
    return path.size() > FolderPathMaximum ? QString() : path;
}

QString ConfigurationFilePath()
{
    return ConfigPath("Vexley 16.ini");
}

QString PreviousConfigurationFilePath()
{
    return ConfigPath("Vexley 15.ini");
}

bool WriteFileSafely(const QString& path, const QByteArray& bytes)
{
    // The new file goes where links lead; a link loop, a link to nothing, a pipe or a
    // device is never replaced.
    if (path.isEmpty() || InspectFile(path) == FileRead::NotRegular)
        return false;
    QSaveFile file(path);
    // Unbuffered, so a short write shows in write()'s result: a failed flush at commit time can go
    // unnoticed and leave a cut file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 wrote = file.write(bytes.constData() + done, bytes.size() - done);
        if (wrote <= 0) {
            file.cancelWriting();
            return false;
        }
        done += wrote;
    }
    return file.commit();
}

bool CopyFileSafely(const QString& from, const QString& to)
{
    QByteArray bytes;
    return ReadFileSafely(from, ReadLimit::Memory, &bytes) == FileRead::Read && WriteFileSafely(to, bytes);
}
