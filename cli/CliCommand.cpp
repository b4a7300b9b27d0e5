#include "CliCommand.h"

#include <map>
#include <string>

namespace {

struct CommandEntry {
    const char* usage;
    CliHandler handler;
    CliApplicationFactory application;
};

std::map<std::string, CommandEntry>& Commands()
{
    static std::map<std::string, CommandEntry> commands;
    return commands;
}

} // namespace

CliCommandRegistration::CliCommandRegistration(const char* name, const char* usage, CliHandler handler,
                                               CliApplicationFactory application)
{
    Commands()[name] = CommandEntry{usage, handler, application};
}

bool CliCommandExists(const char* name)
{
    return Commands().count(name) != 0;
}

CliApplicationFactory CliCommandApplication(const char* name)
{
    const auto it = Commands().find(name);
    return it == Commands().end() ? nullptr : it->second.application;
}

QString CliArgs::Option(const QString& name, const QString& fallback) const
{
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
    *width = Option("width").toInt(&wide);
    *height = Option("height").toInt(&deep);
    return wide && deep && *width >= 1 && *width <= 65535 && *height >= 1 && *height <= 65535;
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
    for (const auto& [name, entry] : Commands())
        std::printf("  %s %s\n", name.c_str(), entry.usage);
}
