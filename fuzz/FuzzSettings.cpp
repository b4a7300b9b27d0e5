// The settings texts: the configuration file, tool settings files and the texture
// library's settings file.
#include "FuzzFile.h"
#include "app/Configuration.h"
#include "textures/TextureSettings.h"
#include "tools/ToolSettingsFile.h"

VEXLEY_FILE_FUZZER({
    ReadConfigurationText(bytes);
    // Every tool number there is, and one past them.
    for (int tool = 0; tool <= 18; ++tool)
        if (ToolFileLayoutOf(tool))
            ParseToolSettingsText(bytes, tool);
    cgi::ParseTextureSettings(bytes);
})
