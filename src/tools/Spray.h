// The spray can's pool of disc positions and the random dabs drawn from it, with
// the generator whose sequence a stored seed reproduces.
#pragma once

#include "image/ImageBuffer.h"

#include <cstdint>
#include <optional>
#include <vector>

// state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
struct PaintRandom {
    std::uint32_t state = 1;

    void Seed(std::uint32_t seed) { state = seed; }
    int Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// A seed from the clock, for strokes that are not asked to repeat.
std::uint32_t ClockSeed();

// The positions of a disc of diameter width, one entry (row << 8) | column each,
// in row-major order. Dabs take positions from the front 'remaining' entries.
struct SprayPool {
    std::uint32_t remaining = 0;
    std::uint32_t total = 0;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint16_t> entries;
};

// The disc of diameter d (1..255): the pixels whose centres lie in the ellipse of
// the box (0, 0, d, d). None when the diameter is out of range or memory is short.
std::optional<SprayPool> BuildSprayPool(int diameter);

// A d x d grey picture with (percent * total) / 100 positions taken from the pool
// set to cover. Taken positions leave the pool, so they never repeat until the
// pool is refreshed from its master. None when memory is short.
ImageBuffer MakeSprayDab(SprayPool& pool, int cover, int percent, PaintRandom& random);
