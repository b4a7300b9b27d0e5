// Sub-commands of vexley-cli. Each command lives in its own file and registers
// itself with VEXLEY_CLI_COMMAND, so adding one touches nothing else.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

// Arguments after the command name, with helpers for "--name value" options.
struct CliArgs {
    QStringList args;

    // The value after "--name", or fallback when absent.
    QString Option(const QString& name, const QString& fallback = {}) const;
    bool HasOption(const QString& name) const;
    // The arguments that are neither options nor their values.
    QStringList Positional() const;
    // "--width W --height H", each 1 to 65535; false when either is missing or bad.
    bool PictureSize(int* width, int* height) const;
};

// Exit codes: 0 success, 1 failure, 2 bad usage.
enum CliExit { CliOk = 0, CliFailed = 1, CliUsage = 2 };

using CliHandler = int (*)(const CliArgs&);

class QCoreApplication;

// What a command needs started before it runs. Most work on pictures needs no more
// than the core application; drawing text (fonts) and printing need the GUI one,
// which loads the platform plugin and the font database and costs far more.
using CliApplicationFactory = QCoreApplication* (*)(int& argc, char** argv);
// Makes the GUI application; defined with the commands that draw through Qt's GUI library.
QCoreApplication* CreateCliGuiApplication(int& argc, char** argv);

struct CliCommandRegistration {
    CliCommandRegistration(const char* name, const char* usage, CliHandler handler,
                           CliApplicationFactory application = nullptr);
};

#define VEXLEY_CLI_COMMAND(name, usage, handler) \
    static const CliCommandRegistration cliRegistration_##handler(name, usage, handler)
// For commands that draw text or print.
#define VEXLEY_CLI_GUI_COMMAND(name, usage, handler) \
    static const CliCommandRegistration cliRegistration_##handler(name, usage, handler, CreateCliGuiApplication)

// True when this program carries the named command.
bool CliCommandExists(const char* name);
// The application the named command needs, none for the core one (and unknown names).
CliApplicationFactory CliCommandApplication(const char* name);

// The command word: the first argument after the "--set Key=Value" pairs.
const char* CliCommandWord(int argc, char** argv);
// Starts the application the command needs, applies the settings and runs the command.
int CliMain(int argc, char** argv);

// How far a long command has come, on stderr ("select: 40%") while it works: shown only
// when stderr is a terminal and the work outlasts a moment, and cleared at the end.
class CliProgress {
public:
    explicit CliProgress(const char* command);
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;
    ~CliProgress();
    // The share of the work done, 0 to 100.
    void Set(int percent);

private:
    struct Ticker;
    Ticker* ticker_ = nullptr;
};

// Writes the program's message to stderr and returns CliFailed.
int CliFail(const QString& message);
// Writes the usage of a command to stderr and returns CliUsage.
int CliBadUsage(const QString& message);
