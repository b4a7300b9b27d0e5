// Seeds the engine's settings before a command runs: the stored configuration of the program's
// own folders, then each "Key=Value" from the command line, left to right.
#include "app/Configuration.h"
#include "app/Folders.h"

#include <QStringList>

#include <cstdio>

bool CliApplyConfiguration(const QStringList& settings, QString* error)
{
    // A configuration that cannot be read leaves the built-in values, as in the program;
    // one that is there but refused is worth a word.
    const QString path = ConfigurationFilePath();
    const FileRead read = ReadConfigurationFileStatus(path);
    if (read != FileRead::Read && read != FileRead::Missing)
        std::fprintf(stderr, "%s: %s; the built-in settings apply\n", path.toUtf8().constData(),
                     FileReadProblem(read).toUtf8().constData());
    for (const QString& setting : settings) {
        const qsizetype equals = setting.indexOf('=');
        if (equals < 0) {
            *error = "expected Key=Value: " + setting;
            return false;
        }
        const QString key = setting.left(equals);
        const ConfigEntry* entry = FindConfigEntry(key);
        if (!entry) {
            *error = "unknown configuration key: " + key;
            return false;
        }
        if (entry->flags & ConfigWriteOnly) {
            *error = "configuration key cannot be set: " + key;
            return false;
        }
        if (!SetConfigValueFromText(*entry, setting.mid(equals + 1), error))
            return false;
    }
    return true;
}
