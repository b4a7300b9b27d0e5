/*
 * Keeps the table of sub-commands, reads their arguments and shows progress for long ones. Each
 * CliCommandRegistration, a static object in a command's file, adds its name, usage, handler and
 * optional application factory to one map before main runs. Lookups in that map pick the
 * application to start and the handler to run. CliProgress runs a thread that prints a percentage
 * to stderr while the command works.
 */
#include "CliCommand.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

struct CommandEntry {
    const char* usage;
    CliHandler handler;
    CliApplicationFactory application;
};

// A function-local static is built on first use. Registrations running in other files' static
// initialisers therefore find it ready, whatever order those files initialise in.
std::map<std::string, CommandEntry>& Commands()
{
    static std::map<std::string, CommandEntry> commands;
    return commands;
}

} // namespace

CliCommandRegistration::CliCommandRegistration(const char* name, const char* usage, CliHandler handler,
                                               CliApplicationFactory application)
{
    // A name registered twice keeps the later entry.
    Commands()[name] = CommandEntry{usage, handler, application};
}

bool CliCommandExists(const char* name)
{
    return Commands().count(name) != 0;
}

CliApplicationFactory CliCommandApplication(const char* name)
{
    const auto it = Commands().find(name);
    // nullptr means the core application, both for commands registered without a factory and for
    // unknown names.
    return it == Commands().end() ? nullptr : it->second.application;
}

QString CliArgs::Option(const QString& name, const QString& fallback) const
{
    // Takes the first "--name". When it is the last argument there is no value, and fallback is
    // returned.
    const int i = args.indexOf("--" + name);
    return (i >= 0 && i + 1 < args.size()) ? args[i + 1] : fallback;
}

bool CliArgs::HasOption(const QString& name) const
{
    return args.contains("--" + name);
}

QStringList CliArgs::Positional() const
{
    QStringList out;
    for (int i = 0; i < args.size(); ++i) {
        // A bare "--" counts as positional. For example, [out.png, --width, 8] gives [out.png].
        if (args[i].startsWith("--") && args[i].size() > 2) {
            ++i;  // every option takes one value
            continue;
        }
        out << args[i];
    }
    return out;
}

bool CliArgs::PictureSize(int* width, int* height) const
{
    bool wide = false, deep = false;
    // A missing option reads as an empty string, which fails to convert and returns false without
    // a message. Only numbers outside 1 to 65535 are reported.
    const qlonglong w = Option("width").toLongLong(&wide);
    const qlonglong h = Option("height").toLongLong(&deep);
    if (!wide || !deep)
        return false;
    if (w < 1 || w > 65535 || h < 1 || h > 65535) {
        std::fprintf(stderr, "out of range: --width and --height run from 1 to 65535\n");
        return false;
    }
    *width = int(w);
    *height = int(h);
    return true;
}

// Shared by the command's thread and the printing thread. percent is atomic, so Set needs no lock,
// while done is read and written under mutex.
struct CliProgress::Ticker {
    std::string command;
    std::atomic<int> percent{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    bool shown = false;
    std::thread thread;

    void Run()
    {
        using namespace std::chrono_literals;
        std::unique_lock lock(mutex);
        // Quick work says nothing.
        if (wake.wait_for(lock, 1s, [this] { return done; }))
            return;
        int last = -1;
        // Rewrites the line in place with \r only when the percentage has changed, checking every
        // 250 ms. Each wait releases mutex, so the destructor can set done.
        while (!done) {
            const int now = percent.load();
            if (now != last) {
                std::fprintf(stderr, "\r%s: %d%%", command.c_str(), now);
                std::fflush(stderr);
                shown = true;
                last = now;
            }
            wake.wait_for(lock, 250ms, [this] { return done; });
        }
    }
};

CliProgress::CliProgress(const char* command)
{
    // When stderr is not a terminal, ticker_ stays null and both Set and the destructor do
    // nothing.
    if (!::isatty(STDERR_FILENO))
        return;
    ticker_ = new Ticker;
    ticker_->command = command;
    ticker_->thread = std::thread([this] { ticker_->Run(); });
}

CliProgress::~CliProgress()
{
    if (!ticker_)
        return;
    {
        // done is set under the lock, then the thread is woken and joined before the Ticker is
        // deleted, so Run never touches freed memory. A line that was shown is ended with the last
        // value and a newline.
        std::lock_guard lock(ticker_->mutex);
        ticker_->done = true;
    }
    ticker_->wake.notify_all();
    ticker_->thread.join();
    if (ticker_->shown)
        std::fprintf(stderr, "\r%s: %d%%\n", ticker_->command.c_str(), ticker_->percent.load());
    delete ticker_;
}

void CliProgress::Set(int percent)
{
    // Clamps to 0 to 100; for example, 140 is stored as 100.
    if (ticker_)
        ticker_->percent.store(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

int CliFail(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return CliFailed;
}

int CliBadUsage(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return CliUsage;
}

int RunCliCommand(const QString& name, const CliArgs& args)
{
    const auto it = Commands().find(name.toStdString());
    if (it == Commands().end())
        return CliBadUsage("unknown command: " + name + " (try: vexley-cli help)");
    return it->second.handler(args);
}

void PrintCliHelp()
{
    std::printf("usage: vexley-cli [--set Key=Value]... COMMAND ARGS...\n\ncommands:\n");
    // The map is sorted by name, so the commands are listed in that order.
    for (const auto& [name, entry] : Commands())
        std::printf("  %s %s\n", name.c_str(), entry.usage);
}
