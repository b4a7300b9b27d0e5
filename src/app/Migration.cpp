#include "app/Migration.h"
#include "app/Folders.h"
#include "files/SafeRead.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// The previous version kept its lists beside this version's data folder; earlier builds kept
// them beside the configuration file. Both are looked at, the data folder first.
QStringList PreviousDataFolders()
{
    QStringList folders;
    for (const auto location : {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        if (!base.isEmpty())
            folders << base + "/Tamsk/Vexley 15";
    }
    return folders;
}

// Never over an existing file, and only from a regular file: a pipe or a device left
// under an old name would hold the start of the program.
bool CopyIfMissing(const QString& from, const QString& to)
{
    return InspectFile(to) == FileRead::Missing && CopyFileSafely(from, to);
}

} // namespace

bool MigratePreviousVersion(const MigrationQuestion& ask)
{
    const QString current = ConfigurationFilePath();
    const QString previous = PreviousConfigurationFilePath();
    if (current.isEmpty() || previous.isEmpty() || QFile::exists(current) || !QFile::exists(previous))
        return false;
    const QString question = QString("A previous version of %1 is installed on your system.\n\nWould you like to "
                                     "copy its configuration items to this installation?")
                                 .arg("Vexley");
    if (!ask || !ask(question))
        return false;

    bool copied = CopyIfMissing(previous, current);
    const QString target = DataPath(QString());
    if (target.isEmpty())
        return copied;
    for (const QString& folder : PreviousDataFolders()) {
        const QDir source(folder);
        const QStringList files =
            source.entryList({"*.txt", "*.ccl", "*.mtx", "*.fft"}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : files)
            if (CopyIfMissing(source.filePath(name), target + name))
                copied = true;
    }
    return copied;
}
