// The settings texts: the configuration file, tool settings files and the texture
// library's settings file.
#include "FuzzFile.h"
#include "app/Configuration.h"
#include "textures/TextureSettings.h"
#include "tools/ToolFramework.h"
#include "tools/ToolSettingsFile.h"

VEXLEY_FILE_FUZZER({
    ReadConfigurationText(bytes);
    for (int tool = 0; tool < ToolCount; ++tool)
        if (ToolFileLayoutOf(tool))
            ParseToolSettingsText(bytes, tool);
    cgi::ParseTextureSettings(bytes);
})
