// vexley-cli: the engine without windows.
#include "CliCommand.h"

#include <QGuiApplication>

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

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietQtMessages);
    // No display is needed; fonts still work offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    app.setApplicationName("Vexley");

    QStringList args = app.arguments().mid(1);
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
    return RunCliCommand(command, CliArgs{args});
}
