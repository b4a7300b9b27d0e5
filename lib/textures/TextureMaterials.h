// The library's materials: each a pure function of the pixel position and a few
// whole-number parameters, so the same settings give the same pixels at any size,
// on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cgi {

enum class ParamKind { Number, Colour };

struct ParamSpec {
    const char* key;    // settings and option key
    const char* label;  // shown in the selector
    ParamKind kind;
    int minimum, maximum, fallback;
};

constexpr int MaxParams = 8;

using ParamValues = std::array<int, MaxParams>;

struct MaterialSpec {
    const char* name;
    int paramCount;
    std::array<ParamSpec, MaxParams> params;
    // 0x00BBGGRR of the pixel (x, y) of the texture.
    std::uint32_t (*pixel)(const ParamValues& values, int x, int y);
};

int MaterialCount();
const MaterialSpec& Material(int index);
// The index of the material named (ignoring case), or -1.
int FindMaterial(const std::string& name);
// The index of the material's parameter with that key (ignoring case), or -1.
int FindParam(const MaterialSpec& material, const std::string& key);

// The current material with the parameters of every material, so switching
// between them in the selector keeps what was set for each.
struct TextureState {
    int material = 0;
    std::array<ParamValues, 16> values{};
};

TextureState DefaultTextureState();
// Brings the material index and every parameter into its range.
void ClampTextureState(TextureState& state);
int ClampParam(const ParamSpec& spec, long long value);

// Parses "Key=Value" lines ("Material" names the material; other keys are the
// current material's parameters, applied after the material whatever their order).
// False for an unknown material or key or a value that is not a number.
bool ApplyOptions(TextureState& state, const std::string& options);
// Decimal or 0x-hex, with an optional sign; false for anything else.
bool ParseNumber(const std::string& text, long long* value);

// Fills the rows of a 24-bit picture (BGR, bottom-up, stride bytes apart, the
// bottom row at pixels) with the current material; big areas use every core.
void RenderTexture(const TextureState& state, int width, int height, std::uint8_t* pixels, std::size_t stride);

} // namespace cgi
