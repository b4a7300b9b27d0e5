// vexley-cli texture-group FILE list: "INDEX TYPE NAME" per texture.
// ... FILE copy NEWFILE: writes the group under a new name through SaveTextureGroup
// (writeable, with a backup of a file already there when CreateBackups is on).
#include "CliCommand.h"

#include "app/Configuration.h"
#include "app/StringTable.h"
#include "fills/Texture.h"

namespace {

const char* const kUsage = "usage: vexley-cli texture-group FILE list\n"
                           "       vexley-cli texture-group FILE copy NEWFILE";

int TextureGroupCommand(const CliArgs& args)
{
    const QStringList p = args.Positional();
    const bool list = p.size() == 2 && p[1] == "list";
    const bool copy = p.size() == 3 && p[1] == "copy";
    if (!list && !copy)
        return CliBadUsage(kUsage);
    TextureGroup group;
    if (!LoadTextureGroup(p[0], &group))
        return CliFail(TextureImportError);
    if (copy)
        return SaveTextureGroup(p[2], group, Config.CreateBackups != 0) ? CliOk
                                                                        : CliFail(LoadString(StrErrorWritingFile));
    for (std::size_t i = 0; i < group.textures.size(); ++i)
        std::printf("%zu %u %s\n", i, group.textures[i].record.type, group.textures[i].name.toUtf8().constData());
    std::fflush(stdout);
    return CliOk;
}

} // namespace

VEXLEY_CLI_COMMAND("texture-group", "FILE list | copy NEWFILE", TextureGroupCommand);
