// vexley-cli: the engine without windows.
#include "CliCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

int RunCliCommand(const QString& name, const CliArgs& args);
void PrintCliHelp();
// Reads the configuration and applies one "Key=Value"; defined with the configuration.
bool CliApplyConfiguration(const QStringList& settings, QString* error);

static int Version(const CliArgs&)
{
    std::printf("Vexley %s\n", VEXLEY_VERSION);
    return CliOk;
}
VEXLEY_CLI_COMMAND("version", "", Version);

// Standard error carries the program's own messages only: Qt's notes about the
// session it runs in (no runtime folder under cron or in a container) are dropped.
static void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg && type != QtCriticalMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// The command word: the first argument after the "--set Key=Value" pairs.
static const char* CommandWord(int argc, char** argv)
{
    int i = 1;
    while (i + 1 < argc && std::strcmp(argv[i], "--set") == 0)
        i += 2;
    return i < argc ? argv[i] : "";
}

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietQtMessages);
    const bool gui = CliCommandApplication(CommandWord(argc, argv)) == CliApplication::Gui;
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        // No display is needed; fonts still work offscreen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    app->setApplicationName("Vexley");

    QStringList args = app->arguments().mid(1);
    QStringList settings;
    while (args.size() >= 2 && args.front() == "--set") {
        settings << args[1];
        args = args.mid(2);
    }
    if (args.isEmpty() || args.front() == "help" || args.front() == "--help") {
        PrintCliHelp();
        return args.isEmpty() ? CliUsage : CliOk;
    }
    QString error;
    if (!CliApplyConfiguration(settings, &error))
        return CliBadUsage(error);
    const QString command = args.takeFirst();
    const int code = RunCliCommand(command, CliArgs{args});
    // Everything the command wrote is committed and closed by now. Tearing down
    // would only unmap what the system frees anyway, and the GUI application
    // would load the font configuration again to unload it.
    std::fflush(nullptr);
    std::_Exit(code);
}
