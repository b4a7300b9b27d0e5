// The command line of vexley-cli, shared by the executable and its full command set.
#include "CliCommand.h"
#include "app/StringTable.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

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

const char* CliCommandWord(int argc, char** argv)
{
    int i = 1;
    while (i + 1 < argc && std::strcmp(argv[i], "--set") == 0)
        i += 2;
    return i < argc ? argv[i] : "";
}

int CliMain(int argc, char** argv)
{
    qInstallMessageHandler(QuietQtMessages);
    const CliApplicationFactory create = CliCommandApplication(CliCommandWord(argc, argv));
    const std::unique_ptr<QCoreApplication> app(create ? create(argc, argv) : new QCoreApplication(argc, argv));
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
    int code = CliFailed;
    // No exception ends the program unexplained: what a command could not allocate is
    // the program's memory message.
    try {
        code = RunCliCommand(command, CliArgs{args});
    } catch (const std::bad_alloc&) {
        code = CliFail(LoadString(StrMemoryError));
    } catch (const std::exception& e) {
        code = CliFail(QString::fromLocal8Bit(e.what()));
    }
    // Everything the command wrote is committed and closed by now. Tearing down
    // would only unmap what the system frees anyway, and the GUI application
    // would load the font configuration again to unload it.
    std::fflush(nullptr);
    std::_Exit(code);
}
