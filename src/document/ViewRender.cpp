/*
 * Builds an RGB32 image for a rectangle of the client area by taking, for each destination pixel,
 * the source pixel that the zoom maps it to. PixelReader reads 1-, 4-, 8-, 24- and 4-byte pixels
 * into a raw value and turns that value into a screen colour. Grid marks are made by XOR-ing the
 * raw value before it is coloured, so the stored picture is untouched. When a 1-bit picture is
 * shrunk, each destination pixel ORs every source pixel it covers. RenderView is RenderViewRect
 * over the whole client area.
 */
#include "document/ViewRender.h"

#include <algorithm>
#include <vector>

namespace {

// The screen colour of a stored pixel value.
struct PixelReader {
    int depth = 24;
    QRgb palette[256] = {};

    // Palette entries are four bytes with byte 2 taken as red and byte 0 as blue; only 1 << depth
    // entries are read, for example 16 at depth 4.
    explicit PixelReader(const std::uint8_t* dib) : depth(ImageDepth(dib))
    {
        if (depth <= 8) {
            const std::uint8_t* p = ImagePalette(dib);
            const int entries = 1 << depth;
            for (int i = 0; i < entries; ++i)
                palette[i] = qRgb(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]);
        }
    }

    std::uint32_t Value(const std::uint8_t* row, int x) const
    {
        switch (depth) {
        // The leftmost pixel sits in the high bit: x 10 reads byte 1, bit 7 - 2 = 5.
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        // An even x takes the high nibble and an odd x the low one.
        case 4: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
        case 8: return row[x];
        // The byte at offset 2 becomes the low byte of the value, which Colour reads as red. The
        // default branch reads 4-byte pixels the same way and ignores their fourth byte.
        case 24: return row[x * 3 + 2] | (row[x * 3 + 1] << 8) | (static_cast<std::uint32_t>(row[x * 3]) << 16);
        default: return row[x * 4 + 2] | (row[x * 4 + 1] << 8) | (static_cast<std::uint32_t>(row[x * 4]) << 16);
        }
    }

    QRgb Colour(std::uint32_t value) const
    {
        if (depth <= 8)
            return palette[value & ((1u << depth) - 1)];
        return qRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    }
};

} // namespace

QImage RenderView(const ImageBuffer& picture, const ViewState& view, int clientWidth, int clientHeight,
                  const GridSettings& grid)
{
    return RenderViewRect(picture, view, QRect(0, 0, clientWidth, clientHeight), grid);
}

QImage RenderViewRect(const ImageBuffer& picture, const ViewState& view, const QRect& region,
                      const GridSettings& grid)
{
    if (!picture || region.left() < 0 || region.top() < 0)
        return {};
    const std::uint8_t* dib = picture.Data();
    const int width = ImageWidth(dib);
    const int height = ImageHeight(dib);
    const int z = ZoomPercent(view.zoomIndex);
    const int sx = view.scrollX, sy = view.scrollY;

    const int rx = region.left(), ry = region.top();
    // The width ends at the picture's right edge on screen. For a 300-wide picture at 200 percent
    // with scrollX 50, that edge is 600 - 100 = 500, so a region starting at 400 and 200 wide gets
    // 100 columns.
    const int vw = std::min(region.left() + region.width(), ScaleToScreen(view, width) - ScaleToScreen(view, sx)) - rx;
    const int vh = std::min(region.top() + region.height(), ScaleToScreen(view, height) - ScaleToScreen(view, sy)) - ry;
    if (vw <= 0 || vh <= 0)
        return {};

    QImage out(vw, vh, QImage::Format_RGB32);
    if (out.isNull())
        return {};

    const PixelReader reader(dib);
    // Marks need zoom at least 100, every grid flag on, and both spacings at least 1, so the later
    // modulo never divides by zero.
    const bool marks = z >= 100 && grid.active && grid.visible && grid.horizontal >= 1 && grid.vertical >= 1;
    // The all-ones value for the depth, so XOR flips the palette index or every colour channel.
    const std::uint32_t invert = reader.depth == 1 ? 1u : reader.depth == 4 ? 0xFu : reader.depth == 8 ? 0xFFu : 0xFFFFFFu;

    // Source column of every destination column, and the end of its span for mono shrinking.
    std::vector<int> columns(static_cast<std::size_t>(vw) + 1);
    // The extra entry at vw gives the last column the start of its neighbour's span. At 25 percent
    // with rx 0, the columns start at sx, sx + 4, sx + 8, and so on.
    for (int i = 0; i <= vw; ++i)
        columns[static_cast<std::size_t>(i)] = sx + static_cast<int>(static_cast<std::int64_t>(rx + i) * 100 / z);
    const bool orWhites = reader.depth == 1 && z < 100;

    for (int j = 0; j < vh; ++j) {
        const int y = sy + static_cast<int>(static_cast<std::int64_t>(ry + j) * 100 / z);
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(j));
        // Rows that map outside the picture are painted white.
        if (y < 0 || y >= height) {
            std::fill(dst, dst + vw, qRgb(255, 255, 255));
            continue;
        }
        const std::uint8_t* row = ImageRowAddress(dib, y);
        // yEnd is where the next destination row starts, capped at the height. Without shrinking,
        // each destination row covers one source row.
        const int yEnd = orWhites ? std::min(height, sy + static_cast<int>(static_cast<std::int64_t>(ry + j + 1) * 100 / z)) : y + 1;
        const bool markRow = marks && y % grid.vertical == 0;
        for (int i = 0; i < vw; ++i) {
            // The column is capped at the last one so Value never reads past the row.
            const int x = std::min(columns[static_cast<std::size_t>(i)], width - 1);
            std::uint32_t value = reader.Value(row, x);
            if (orWhites) {
                const int xEnd = std::min(width, std::max(columns[static_cast<std::size_t>(i) + 1], x + 1));
                // The loops stop at the first nonzero source pixel. std::max makes sure row y is
                // read even when yEnd does not pass it.
                for (int yy = y; yy < std::max(yEnd, y + 1) && !value; ++yy) {
                    const std::uint8_t* r = ImageRowAddress(dib, yy);
                    for (int xx = x; xx < xEnd && !value; ++xx)
                        value |= reader.Value(r, xx);
                }
            }
            // Marks fall on source rows and columns that are multiples of the spacings, so they
            // stay on the same picture pixels at every zoom.
            if (markRow && x % grid.horizontal == 0)
                value ^= invert;
            dst[i] = reader.Colour(value);
        }
    }
    return out;
}
