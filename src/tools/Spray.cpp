/*
 * Builds the spray can's disc of positions and draws dabs from it without repeats. BuildSprayPool
 * lists every pixel inside the disc. Each MakeSprayDab call removes the positions it sets, so
 * later dabs from the same pool land elsewhere until the pool is rebuilt or refilled.
 */
#include "tools/Spray.h"

#include "tools/Brush.h"

#include <QDateTime>

#include <new>

std::uint32_t ClockSeed()
{
    // The milliseconds since the epoch, truncated to their low 32 bits.
    return static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
}

std::optional<SprayPool> BuildSprayPool(int diameter)
{
    // Entries hold the row and the column in one byte each.
    if (diameter < 1 || diameter > 256)
        return std::nullopt;
    try {
        SprayPool pool;
        pool.width = pool.height = std::uint32_t(diameter);
        pool.entries.reserve(std::size_t(diameter) * std::size_t(diameter));
        for (int row = 0; row < diameter; ++row)
            for (int column = 0; column < diameter; ++column)
                if (EllipseBoxContains(0, 0, diameter, diameter, column, row))
                    pool.entries.push_back(std::uint16_t((row << 8) | column));
        pool.total = pool.remaining = std::uint32_t(pool.entries.size());
        return pool;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

ImageBuffer MakeSprayDab(SprayPool& pool, int cover, int percent, PaintRandom& random)
{
    PaletteTriplets ramp{};
    MakeStandardPalette(&ramp, 10);
    ImageBuffer dab = CreateImageBuffer(std::int32_t(pool.width), std::int32_t(pool.height), &ramp, 8);
    if (!dab)
        return {};
    const std::uint8_t value = std::uint8_t(std::min(std::max(cover, 0), 255));
    // The count comes from the pool's full size, not what is left: percent 25 of a pool of 80 asks
    // for 20 positions, and the loop stops early if the pool runs dry.
    const std::int64_t count = std::int64_t(percent) * pool.total / 100;
    const auto set = [&](std::uint16_t entry) {
        if (std::uint32_t(entry & 0xFF) < pool.width && std::uint32_t(entry >> 8) < pool.height)
            ImageRowAddress(dab.Data(), entry >> 8)[entry & 0xFF] = value;
    };
    for (std::int64_t n = 0; n < count && pool.remaining > 0; ++n) {
        const std::uint32_t r = std::uint32_t(random.Next());
        --pool.remaining;
        // The index is taken modulo the count left after the decrement, so it always names a live
        // entry; when the count reaches 0 the single remaining entry sits at index 0.
        if (pool.remaining > 0) {
            // Take a random entry and fill its slot with the last one, so nothing repeats.
            const std::uint32_t i = r % pool.remaining;
            set(pool.entries[i]);
            pool.entries[i] = pool.entries[pool.remaining];
        } else {
            set(pool.entries[0]);
        }
    }
    return dab;
}
