/*
 * Procedural textures: a table of materials, each with parameter specs and a pixel function built
 * from hashed value noise. Lookups by name ignore case and surrounding blanks. ApplyOptions turns
 * "Key=Value" text into a TextureState through ParseNumber and ClampParam. RenderTexture clamps a
 * copy of the state, then fills a bottom-up 24-bit buffer in bands of rows, one thread per band.
 * Pixel functions read only their parameters and position, so bands never interact.
 */
#include "TextureMaterials.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

namespace cgi {

namespace {

constexpr double Pi = 3.14159265358979323846;

// An integer hash of a lattice point: the noise needs no tables, so nothing is
// shared between threads and nothing depends on what was rendered before.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // Mixes the seed and both coordinates by multiplication and xor-shifts; every one of the 32
    // output bits is used by Lattice.
    std::uint32_t h = seed * 0x9E3779B9u ^ std::uint32_t(x) * 0x85EBCA6Bu ^ std::uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double Lattice(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // Dividing by the largest uint32 maps the hash onto [0, 1], both ends included.
    return Hash(x, y, seed) / 4294967295.0;
}

// Smooth value noise, 0 to 1.
double Noise(double x, double y, std::uint32_t seed)
{
    // floor rather than truncation keeps negative coordinates on the right cell: x = -0.25 gives
    // ix = -1 and tx = 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int32_t(fx), iy = std::int32_t(fy);
    double tx = x - fx, ty = y - fy;
    // The 3t² - 2t³ fade has zero slope at both cell edges, so neighbouring cells join without
    // creases; t = 0.5 stays 0.5.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of noise, each twice as fine and half as strong; 0 to 1.
double Fractal(double x, double y, int octaves, std::uint32_t seed)
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int k = 0; k < octaves; ++k) {
        // Each octave gets its own seed, so finer octaves are not scaled copies of the first.
        sum += Noise(x, y, seed + std::uint32_t(k) * 101u) * amplitude;
        total += amplitude;
        x *= 2;
        y *= 2;
        amplitude *= 0.5;
    }
    // Dividing by the summed amplitudes keeps the result in 0 to 1. For 4 octaves the total is 0.5
    // + 0.25 + 0.125 + 0.0625 = 0.9375.
    return sum / total;
}

double Clamp01(double t)
{
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// Per channel from a (t = 0) to b (t = 1), rounded.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t)
{
    // Clamping t makes values outside 0 to 1 saturate at a colour instead of overshooting. Callers
    // rely on this: their noise terms can push t past either end.
    t = Clamp01(t);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Halfway between channels 0 and 255 gives 127.5, which lround makes 128.
        out |= std::uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Each channel times factor, kept to 0 to 255.
std::uint32_t Shade(std::uint32_t c, double factor)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Factors above 1 can overflow a channel: 220 × 1.25 = 275, clamped to 255.
        const long v = std::lround(((c >> shift) & 0xFF) * factor);
        out |= std::uint32_t(std::clamp(v, 0L, 255L)) << shift;
    }
    return out;
}

std::uint32_t Colour(int value)
{
    // Only the low 24 bits are kept, so stray high bits in a colour parameter cannot leak into the
    // packed pixel.
    return std::uint32_t(value) & 0xFFFFFF;
}

std::uint32_t Wood(const ParamValues& p, int x, int y)
{
    const double ringWidth = p[2], turbulence = p[3] / 100.0, grain = p[4] / 100.0;
    const auto seed = std::uint32_t(p[5]);
    // The heart of the log lies far above the area, so the rings sweep across it
    // as long arcs stretched along the grain.
    const double sx = (x + 311.0) * 0.12, sy = y + 1500.0;
    double d = std::sqrt(sx * sx + sy * sy);
    // Fractal noise shifts the distance by up to ±2.5 ring widths at full turbulence, bending the
    // rings.
    d += turbulence * ringWidth * 2.5 * (Fractal(x / 90.0, y / 24.0, 4, seed) - 0.5) * 2;
    const double ring = d / ringWidth;
    const double f = ring - std::floor(ring);
    // Late wood darkens slowly through the ring and ends sharply.
    double t = f < 0.85 ? f / 0.85 : (1 - f) / 0.15;
    t = t * t;
    t += grain * (Noise(x / 1.5, y / 30.0, seed + 7) - 0.5) * 0.7;
    // Scaling by 0.9 keeps the rings short of the full dark colour unless grain noise pushes them
    // over.
    return Mix(Colour(p[0]), Colour(p[1]), t * 0.9);
}

std::uint32_t Marble(const ParamValues& p, int x, int y)
{
    const double spacing = p[2], turbulence = p[3] / 100.0;
    const int sharpness = p[4];
    const auto seed = std::uint32_t(p[5]);
    const double n = Fractal(x / (spacing * 1.5), y / (spacing * 1.5), 5, seed);
    // The bands run across the direction (0.8, 0.6), a unit vector, with v crossing zero once per
    // spacing. Turbulence bends them by up to 14 × turbulence radians of phase.
    const double v = std::sin((x * 0.8 + y * 0.6) / spacing * Pi + turbulence * 14 * n);
    // The vein is brightest where v is 0. A higher sharpness power narrows it: at |v| = 0.5,
    // sharpness 5 gives 0.03.
    const double vein = std::pow(1 - std::fabs(v), sharpness);
    // A faint cloud of ±0.06 keeps the base from looking flat.
    const double cloud = (Noise(x / (spacing * 0.7), y / (spacing * 0.7), seed + 3) - 0.5) * 0.12;
    return Mix(Colour(p[0]), Colour(p[1]), vein + cloud);
}

std::uint32_t Brick(const ParamValues& p, int x, int y)
{
    const int brickWidth = p[2], brickHeight = p[3], mortar = p[4], variation = p[5];
    const auto seed = std::uint32_t(p[6]);
    const int rowHeight = brickHeight + mortar, columnWidth = brickWidth + mortar;
    const int row = y / rowHeight;
    // Odd rows are shifted by half a column to give the running bond.
    const int shifted = x + ((row & 1) ? columnWidth / 2 : 0);
    const int column = shifted / columnWidth;
    const double speck = Noise(x / 2.5, y / 2.5, seed + 11) - 0.5;
    // Pixels past a brick's width or height within their cell are mortar. With the defaults
    // (height 20, mortar 3), rows are 23 pixels tall, so y = 45 is row 1, offset 22, which is
    // mortar.
    if (y - row * rowHeight >= brickHeight || shifted - column * columnWidth >= brickWidth)
        return Shade(Colour(p[1]), 1 + speck * 0.15);
    // One lattice value per brick gives each brick its own tone, up to ±0.3 at full variation.
    // Grit varies per pixel on top of it.
    const double tone = (Lattice(column, row, seed) - 0.5) * variation / 100.0 * 0.6;
    const double grit = speck * variation / 100.0 * 0.35;
    return Shade(Colour(p[0]), 1 + tone + grit);
}

std::uint32_t Checkerboard(const ParamValues& p, int x, int y)
{
    const int size = p[2];
    // The parity of the sum of the square indices picks the colour. RenderTexture clamps first, so
    // size is at least 1.
    return ((x / size + y / size) & 1) ? Colour(p[1]) : Colour(p[0]);
}

std::uint32_t Canvas(const ParamValues& p, int x, int y)
{
    const int weave = p[2];
    const double roughness = p[3] / 100.0;
    const auto seed = std::uint32_t(p[4]);
    const int cx = x / weave, cy = y / weave;
    // fx and fy are the pixel centre's position across its thread cell, 0 to 1.
    const double fx = (x - cx * weave + 0.5) / weave, fy = (y - cy * weave + 0.5) / weave;
    // Warp and weft pass over each other in turn; each thread is lit across its width.
    const bool warpOnTop = ((cx + cy) & 1) != 0;
    // The sine peaks mid-thread, so t runs from 0 at a thread's centre (the base colour) to 0.75
    // at its edges (towards the shadow).
    const double profile = std::sin((warpOnTop ? fx : fy) * Pi);
    // Slubs vary along each thread's length over groups of three cells: rows of cells for the
    // warp, columns for the weft.
    const double slub = warpOnTop ? Lattice(cx, cy / 3, seed) : Lattice(cx / 3, cy, seed + 1);
    double t = (1 - profile) * 0.75;
    t += roughness * ((slub - 0.5) * 0.5 + (Noise(x / 1.7, y / 1.7, seed + 2) - 0.5) * 0.5);
    return Mix(Colour(p[0]), Colour(p[1]), t);
}

std::uint32_t Stripes(const ParamValues& p, int x, int y)
{
    const double width = p[2], ratio = p[3] / 100.0, softness = p[5] / 100.0;
    const double angle = p[4] * Pi / 180;
    // u is the pixel centre projected onto the angle's direction; stripes run across that
    // direction.
    const double u = (x + 0.5) * std::cos(angle) + (y + 0.5) * std::sin(angle);
    const double phase = u / width;
    const double f = phase - std::floor(phase);
    // Signed distance, in periods, into the first colour's band [0, ratio).
    const double inside = f < ratio ? std::min(f, ratio - f) : -std::min(f - ratio, 1 - f);
    // The ramp never falls below half a pixel (0.5 / width periods), so even hard edges get about
    // one pixel of blending.
    const double ramp = std::max(softness * std::min(ratio, 1 - ratio), 0.5 / width);
    // The mix reaches 0.5 exactly at a band edge. Period 16, ratio 50%, softness 0 gives a ramp of
    // 1/32; at f = 0.25, inside = 0.25 and t = 8.5, which clamps to the first colour.
    return Mix(Colour(p[1]), Colour(p[0]), 0.5 + inside / ramp);
}

std::uint32_t Dots(const ParamValues& p, int x, int y)
{
    const double spacing = p[2];
    const double radius = p[3] / 100.0 * spacing / 2;
    const int row = int(std::floor(y / spacing));
    // Stagger (0 or 1) shifts odd rows by half a spacing.
    const double offset = (p[4] && (row & 1)) ? spacing / 2 : 0;
    const double cx = std::floor((x - offset) / spacing) * spacing + offset + spacing / 2;
    const double cy = row * spacing + spacing / 2;
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    // The edge is at least one pixel wide. Spacing 20 at 60% gives a radius of 6, so softness 0
    // blends over 1 pixel around d = 6.
    const double edge = std::max(1.0, p[5] / 100.0 * radius);
    // t is 0.5 at the radius, rises inside the dot and falls outside, and Mix clamps it.
    return Mix(Colour(p[1]), Colour(p[0]), (radius - d) / edge + 0.5);
}

std::uint32_t Granite(const ParamValues& p, int x, int y)
{
    const double grain = p[3];
    const auto seed = std::uint32_t(p[4]);
    const double body = Fractal(x / (grain * 5), y / (grain * 5), 4, seed);
    const double fleck = Noise(x / grain, y / grain, seed + 5);
    double v = 0.5 * body + 0.5 * fleck;
    // Stretching by 2.6 around 0.5 pushes values towards the dark and light ends before clamping.
    v = Clamp01((v - 0.5) * 2.6 + 0.5);
    // Two ramps share the middle colour: v < 0.5 goes from dark to middle, and the rest goes from
    // middle to light.
    return v < 0.5 ? Mix(Colour(p[0]), Colour(p[1]), v * 2) : Mix(Colour(p[1]), Colour(p[2]), v * 2 - 1);
}

std::uint32_t Tiles(const ParamValues& p, int x, int y)
{
    const int size = p[2], grout = p[3];
    const double bevel = p[4];
    const int cell = size + grout;
    const int cx = x / cell, cy = y / cell;
    const int tx = x - cx * cell, ty = y - cy * cell;
    // Grout fills the last grout-width pixels of each cell, on the right and at the bottom.
    if (tx >= size || ty >= size)
        return Colour(p[1]);
    // Raised edges: light from the top left, shade on the bottom right.
    const int fromTopLeft = std::min(tx, ty), fromBottomRight = std::min(size - 1 - tx, size - 1 - ty);
    double light = 1;
    // Each pixel is lit by its nearer edge. Ties go to the lit top-left side. With size 30 and
    // bevel 3, tx = 0 gives light 1.25, and the bottom-right edge gives 0.75.
    if (bevel > 0 && fromTopLeft < bevel && fromTopLeft <= fromBottomRight)
        light = 1.25 - 0.25 * fromTopLeft / bevel;
    else if (bevel > 0 && fromBottomRight < bevel)
        light = 0.75 + 0.25 * fromBottomRight / bevel;
    return Shade(Colour(p[0]), light);
}

constexpr int White = 0xFFFFFF;
constexpr int MaxSeed = 99999;

// Each entry holds the name, the parameter count and the parameter specs (key, label, kind,
// minimum, maximum, fallback), followed by its pixel function. A spec's index is the p[i] its
// function reads. The minimums keep every divisor in the pixel functions above zero once the state
// is clamped.
const MaterialSpec Materials[] = {
    {"Wood", 6,
     {{{"Light", "Light:", ParamKind::Colour, 0, White, 0x87B8DE},
       {"Dark", "Dark:", ParamKind::Colour, 0, White, 0x2B5A8B},
       {"RingWidth", "Ring width:", ParamKind::Number, 2, 200, 14},
       {"Turbulence", "Turbulence:", ParamKind::Number, 0, 100, 35},
       {"Grain", "Grain:", ParamKind::Number, 0, 100, 40},
       {"Seed", "Seed:", ParamKind::Number, 0, MaxSeed, 1}}},
     Wood},
    {"Marble", 6,
     {{{"Base", "Base:", ParamKind::Colour, 0, White, 0xE1E8EB},
       {"Vein", "Vein:", ParamKind::Colour, 0, White, 0x645A5A},
       {"VeinSpacing", "Vein spacing:", ParamKind::Number, 4, 400, 60},
       {"Turbulence", "Turbulence:", ParamKind::Number, 0, 100, 60},
       {"Sharpness", "Sharpness:", ParamKind::Number, 1, 30, 5},
       {"Seed", "Seed:", ParamKind::Number, 0, MaxSeed, 1}}},
     Marble},
    {"Brick", 7,
     {{{"Brick", "Brick:", ParamKind::Colour, 0, White, 0x2D3EA5},
       {"Mortar", "Mortar:", ParamKind::Colour, 0, White, 0xBEC8CD},
       {"BrickWidth", "Brick width:", ParamKind::Number, 4, 400, 48},
       {"BrickHeight", "Brick height:", ParamKind::Number, 2, 200, 20},
       {"MortarWidth", "Mortar width:", ParamKind::Number, 0, 40, 3},
       {"Variation", "Variation:", ParamKind::Number, 0, 100, 30},
       {"Seed", "Seed:", ParamKind::Number, 0, MaxSeed, 1}}},
     Brick},
    {"Checkerboard", 3,
     {{{"Colour1", "First:", ParamKind::Colour, 0, White, White},
       {"Colour2", "Second:", ParamKind::Colour, 0, White, 0x000000},
       {"Size", "Square size:", ParamKind::Number, 1, 1000, 16}}},
     Checkerboard},
    {"Canvas", 5,
     {{{"Base", "Base:", ParamKind::Colour, 0, White, 0xD0E4EC},
       {"Thread", "Shadow:", ParamKind::Colour, 0, White, 0x9BB4BE},
       {"Weave", "Thread width:", ParamKind::Number, 2, 40, 4},
       {"Roughness", "Roughness:", ParamKind::Number, 0, 100, 40},
       {"Seed", "Seed:", ParamKind::Number, 0, MaxSeed, 1}}},
     Canvas},
    {"Stripes", 6,
     {{{"Colour1", "First:", ParamKind::Colour, 0, White, 0x8B3A1E},
       {"Colour2", "Second:", ParamKind::Colour, 0, White, 0xF0F0F0},
       {"Width", "Period:", ParamKind::Number, 2, 1000, 16},
       {"Ratio", "First (%):", ParamKind::Number, 1, 99, 50},
       {"Angle", "Angle:", ParamKind::Number, -180, 180, 45},
       {"Softness", "Softness:", ParamKind::Number, 0, 100, 0}}},
     Stripes},
    {"Dots", 6,
     {{{"Dot", "Dot:", ParamKind::Colour, 0, White, 0x2828C8},
       {"Background", "Background:", ParamKind::Colour, 0, White, White},
       {"Spacing", "Spacing:", ParamKind::Number, 2, 1000, 20},
       {"Size", "Size (%):", ParamKind::Number, 1, 100, 60},
       {"Stagger", "Stagger:", ParamKind::Number, 0, 1, 1},
       {"Softness", "Softness:", ParamKind::Number, 0, 100, 0}}},
     Dots},
    {"Granite", 5,
     {{{"Colour1", "Dark:", ParamKind::Colour, 0, White, 0x4B4646},
       {"Colour2", "Middle:", ParamKind::Colour, 0, White, 0x8C919B},
       {"Colour3", "Light:", ParamKind::Colour, 0, White, 0xD7DCE1},
       {"Grain", "Grain:", ParamKind::Number, 1, 100, 3},
       {"Seed", "Seed:", ParamKind::Number, 0, MaxSeed, 1}}},
     Granite},
    {"Tiles", 5,
     {{{"Tile", "Tile:", ParamKind::Colour, 0, White, 0xB48C3C},
       {"Grout", "Grout:", ParamKind::Colour, 0, White, 0xDCDCDC},
       {"Size", "Tile size:", ParamKind::Number, 2, 1000, 30},
       {"GroutWidth", "Grout width:", ParamKind::Number, 0, 100, 3},
       {"Bevel", "Bevel:", ParamKind::Number, 0, 50, 3}}},
     Tiles},
};

constexpr int Count = int(sizeof(Materials) / sizeof(Materials[0]));
// State has a values slot per material, so the table may hold at most as many materials as the
// array has slots.
static_assert(Count <= int(std::tuple_size_v<decltype(TextureState::values)>));

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // An all-blank string returns empty; otherwise the substring runs from the first to the last
    // non-blank character.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void RenderRows(const TextureState& state, int width, int height, int fromRow, int toRow, std::uint8_t* pixels,
                std::size_t stride)
{
    const MaterialSpec& material = Materials[state.material];
    const ParamValues& values = state.values[std::size_t(state.material)];
    for (int y = fromRow; y < toRow; ++y) {
        // Row y is stored at height - 1 - y, so the picture is bottom-up. With height 100, y = 0
        // lands 99 strides in.
        std::uint8_t* out = pixels + std::size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x, out += 3) {
            const std::uint32_t c = material.pixel(values, x, y);
            // The packed value is 0x00BBGGRR, so shifting by 16 puts blue first, giving BGR byte
            // order.
            out[0] = std::uint8_t(c >> 16);
            out[1] = std::uint8_t(c >> 8);
            out[2] = std::uint8_t(c);
        }
    }
}

} // namespace

int MaterialCount()
{
    return Count;
}

const MaterialSpec& Material(int index)
{
    // An out-of-range index yields the first or last material instead of reading past the table.
    return Materials[std::clamp(index, 0, Count - 1)];
}

int FindMaterial(const std::string& name)
{
    const std::string wanted = Lower(Trim(name));
    for (int i = 0; i < Count; ++i)
        if (Lower(Materials[i].name) == wanted)
            return i;
    return -1;
}

int FindParam(const MaterialSpec& material, const std::string& key)
{
    const std::string wanted = Lower(Trim(key));
    for (int i = 0; i < material.paramCount; ++i)
        if (Lower(material.params[std::size_t(i)].key) == wanted)
            return i;
    return -1;
}

int ClampParam(const ParamSpec& spec, long long value)
{
    // The value is taken as long long so parsed numbers up to 2^40 clamp without overflowing int.
    return int(std::clamp<long long>(value, spec.minimum, spec.maximum));
}

TextureState DefaultTextureState()
{
    TextureState state;
    // Every material's parameters start at their fallbacks; unused slots stay 0.
    for (int m = 0; m < Count; ++m)
        for (int i = 0; i < Materials[m].paramCount; ++i)
            state.values[std::size_t(m)][std::size_t(i)] = Materials[m].params[std::size_t(i)].fallback;
    return state;
}

void ClampTextureState(TextureState& state)
{
    // The material index is clamped as well, since a state can reach here from any caller.
    state.material = std::clamp(state.material, 0, Count - 1);
    for (int m = 0; m < Count; ++m)
        for (int i = 0; i < Materials[m].paramCount; ++i) {
            int& v = state.values[std::size_t(m)][std::size_t(i)];
            v = ClampParam(Materials[m].params[std::size_t(i)], v);
        }
}

bool ParseNumber(const std::string& text, long long* value)
{
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    // Only one sign is accepted; it must be followed by digits, so "+" alone fails.
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
    }
    int base = 10;
    // "0x" with no digits after it fails below, once i reaches the end.
    if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(t[i]));
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return false;
        // Anything this large is clamped to its range anyway.
        v = std::min<long long>(v * base + digit, 1LL << 40);
    }
    *value = negative ? -v : v;
    return true;
}

bool ApplyOptions(TextureState& state, const std::string& options)
{
    std::vector<std::pair<std::string, std::string>> params;
    std::istringstream lines(options);
    std::string line;
    // A later line overrides an earlier one, for the material and for each parameter alike.
    while (std::getline(lines, line)) {
        if (Trim(line).empty())
            continue;
        const auto equals = line.find('=');
        // Returning false midway leaves any material already set in state.
        if (equals == std::string::npos)
            return false;
        const std::string key = Trim(line.substr(0, equals)), value = Trim(line.substr(equals + 1));
        if (Lower(key) == "material") {
            const int m = FindMaterial(value);
            if (m < 0)
                return false;
            state.material = m;
        } else {
            params.emplace_back(key, value);
        }
    }
    // Parameters are resolved against the final material, which is why they were gathered first. A
    // failing key returns false after earlier parameters are already written.
    const MaterialSpec& material = Materials[state.material];
    for (const auto& [key, text] : params) {
        const int i = FindParam(material, key);
        long long value = 0;
        if (i < 0 || !ParseNumber(text, &value))
            return false;
        state.values[std::size_t(state.material)][std::size_t(i)] = ClampParam(material.params[std::size_t(i)], value);
    }
    return true;
}

void RenderTexture(const TextureState& given, int width, int height, std::uint8_t* pixels, std::size_t stride)
{
    // The renderer works on a clamped copy, so the caller's state is untouched and indices and
    // divisors are in range.
    TextureState state = given;
    ClampTextureState(state);
    // Bands of rows on each core; every pixel depends on its position only, so the
    // split never shows in the result.
    const std::int64_t area = std::int64_t(width) * height;
    // hardware_concurrency may report 0, so the thread count is clamped to 1..16.
    const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    // Areas under 65536 pixels run as a single band. Otherwise there is one band per core, but
    // never more bands than rows.
    const int bands = area < 65536 ? 1 : std::min(cores, height);
    std::vector<std::thread> workers;
    for (int b = 1; b < bands; ++b) {
        // Band b covers rows [height·b/bands, height·(b+1)/bands). For 1000 rows in 4 bands that
        // gives 0–250, 250–500, 500–750 and 750–1000; the bands are disjoint, so workers never
        // write the same bytes.
        const int from = int(std::int64_t(height) * b / bands), to = int(std::int64_t(height) * (b + 1) / bands);
        try {
            workers.emplace_back(RenderRows, std::cref(state), width, height, from, to, pixels, stride);
        } catch (...) {
            // No thread to be had: this band is drawn here instead.
            RenderRows(state, width, height, from, to, pixels, stride);
        }
    }
    // Band 0 runs on the calling thread while the workers run.
    RenderRows(state, width, height, 0, int(std::int64_t(height) / bands), pixels, stride);
    // Joining before returning keeps the local state, which the workers hold by reference, alive
    // until they finish.
    for (std::thread& w : workers)
        w.join();
}

} // namespace cgi
