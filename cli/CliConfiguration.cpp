// Seeds the engine's settings before a command runs.
#include <QStringList>

bool CliApplyConfiguration(const QStringList& settings, QString* error)
{
    // Until the configuration file exists every key is unknown.
    if (!settings.isEmpty()) {
        *error = "unknown configuration key: " + settings.front().section('=', 0, 0);
        return false;
    }
    return true;
}
