// The calling contract of the external texture library (fill type 4, "CGI"). The
// program and the library share only these C entry points, so either side can be
// replaced without rebuilding the other.
#pragma once

#include <cstdint>

extern "C" {

// Makes the library's picture as the program's own block: a zeroed 24-bit picture of
// width x height kept in *result. Returns its bytes (the 40-byte header first, then
// the rows bottom-up, each padded to 4 bytes), or null when memory runs out.
typedef unsigned char* (*VexleyTextureAllocate)(void* result, std::int32_t width, std::int32_t height);

// Mode 7 renders the current texture at size[0] x size[1] through allocate into
// *result: 1 on success, 0 when memory runs out, -1 for an option the library does
// not know (an unknown material or parameter, a value that is not a number).
// Mode 8 opens the library's selector, owned by parent (a QWidget, or null): 1 when
// the user kept a choice, 0 when cancelled; result, allocate and size are unused.
// settingsPath is the file that keeps the current texture between runs; options are
// "Key=Value" lines applied over it for this call only (null for none), "Material"
// naming the material. softButtons is the program's SoftButtons setting.
typedef int (*VexleyTextureDoTextureEntry)(void* parent, void* result, VexleyTextureAllocate allocate,
                                           const std::int32_t* size, const char* settingsPath,
                                           const char* options, std::int32_t softButtons, std::int32_t mode);

// The library's materials, their names separated by ';'.
typedef const char* (*VexleyTextureMaterialsEntry)();
}

constexpr const char* VexleyTextureDoTextureName = "VexleyTextureDoTexture";
constexpr const char* VexleyTextureMaterialsName = "VexleyTextureMaterials";
constexpr int VexleyTextureRender = 7;
constexpr int VexleyTextureSelect = 8;
