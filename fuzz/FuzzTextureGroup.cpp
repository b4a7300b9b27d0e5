/*
 * Fuzzes texture-group parsing and re-serialises each group that parses.
 */
#include "FuzzFile.h"
#include "fills/Texture.h"

VEXLEY_FILE_FUZZER({
    TextureGroup group;
    if (ParseTextureGroup(bytes, &group))
        TextureGroupBytes(group, 0);
})
