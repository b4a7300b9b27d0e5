// vexley-cli config show|write: the configuration as the program sees it, and writing it.
#include "CliCommand.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/StringTable.h"

// Takes exactly one positional word: "show" prints each ConfigTable entry as "key = value" through
// ConfigValueText, and "write" saves through WriteConfiguration and names ConfigurationFilePath
// when that fails.
static int Config_(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    // Zero or several words, such as "config show write", are bad usage before either verb runs.
    if (positional.size() != 1)
        return CliBadUsage("usage: vexley-cli config show|write");
    if (positional.front() == "show") {
        for (const ConfigEntry& entry : ConfigTable)
            std::printf("%s = %s\n", entry.key, ConfigValueText(entry).toUtf8().constData());
        return CliOk;
    }
    if (positional.front() == "write") {
        if (!WriteConfiguration())
            return CliFail(LoadString(StrErrorWritingFile) + ": " + ConfigurationFilePath());
        return CliOk;
    }
    return CliBadUsage("usage: vexley-cli config show|write");
}
VEXLEY_CLI_COMMAND("config", "show|write", Config_);
