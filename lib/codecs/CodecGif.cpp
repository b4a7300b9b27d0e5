// codec_gif: GIF through giflib. Reads the first image; writes pictures of
// 8 bits or fewer as they are and true colour through a 256-colour octree
// palette sorted by luminance with error diffusion.
#include "codecs/CodecFormats.h"
#include "image/ColourConversion.h"
#include "platform/CodecModule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <gif_lib.h>

namespace codec {

namespace {

// The bytes being decoded and a read cursor; ReadGifBytes clamps every read, so pos never passes
// size.
struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// giflib's input callback: copies up to count bytes from the cursor and returns how many it
// copied, fewer near the end of the data and 0 once it is used up; a negative count reads nothing.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(count < 0 ? 0 : count), source->size - source->pos);
    std::memcpy(out, source->data + source->pos, n);
    source->pos += n;
    return int(n);
}

// Stores a palette index at column x of a packed row, most significant bits first. At depth 1, x =
// 10 touches byte 1 with mask 0x80 >> 2 = 0x20. At depth 4, x = 5 puts the value in the low nibble
// of byte 2. Other depths take a whole byte.
void PutIndex(std::uint8_t* row, int depth, std::int64_t x, unsigned value)
{
    switch (depth) {
    case 1:
        if (value & 1)
            row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        else
            row[x >> 3] &= std::uint8_t(~(0x80 >> (x & 7)));
        break;
    case 4:
        row[x >> 1] = (x & 1) ? std::uint8_t((row[x >> 1] & 0xF0) | (value & 0x0F))
                              : std::uint8_t((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
        break;
    default:
        row[x] = std::uint8_t(value);
        break;
    }
}

// Owns an open decoder so every path closes it.
struct GifReader {
    // The destructor closes the decoder, so each early return of an empty picture in DecodeGif
    // still releases it.
    GifFileType* gif = nullptr;
    ~GifReader()
    {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

} // namespace

ImageBuffer DecodeGif(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly)
{
    // Thirteen bytes hold the six-byte signature and version plus the seven-byte logical screen
    // descriptor, which DGifOpen reads at once.
    if (size < 13 || std::memcmp(data, "GIF", 3) != 0)
        return {};
    GifSource source{data, size, 0};
    GifReader reader;
    int error = 0;
    reader.gif = DGifOpen(&source, ReadGifBytes, &error);
    GifFileType* gif = reader.gif;
    if (!gif)
        return {};
    // -1 means no transparent index; if several graphics control extensions come before the image,
    // the last one decides.
    int transparent = -1;
    bool haveImage = false;
    // Reads records until the first image descriptor. Extensions are consumed on the way, and a
    // terminator or any other record before an image gives no picture.
    while (!haveImage) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return {};
        switch (record) {
        case IMAGE_DESC_RECORD_TYPE:
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return {};
            haveImage = true;
            break;
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return {};
            // In a graphics control block, block[0] is its length, bit 0 of block[1] flags
            // transparency and block[4] is the transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // The remaining sub-blocks of each extension must be read to reach the next record.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return {};
            }
            break;
        }
        case TERMINATE_RECORD_TYPE:
        default:
            return {};
        }
    }
    const GifImageDesc& frame = gif->Image;
    // A local colour table takes precedence over the global one.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount < 1 || frame.Width < 1 || frame.Height < 1 || frame.Left < 0 ||
        frame.Top < 0)
        return {};
    // The picture is the logical screen, grown to hold the frame when a writer got it wrong.
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t(frame.Left) + frame.Width);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t(frame.Top) + frame.Height);
    const int bits = map->BitsPerPixel;
    // The picture's depth is the next of 1, 4 or 8 at or above the table's bit count, so 3 bits
    // give 4 and 5 bits give 8.
    const int paletteDepth = bits <= 1 ? 1 : bits <= 4 ? 4 : 8;
    // A transparent colour needs alpha, unless the caller names the colour it
    // should take: then the picture keeps its palette, that entry becoming the
    // colour (one beyond the palette's depth has no entry to change).
    const bool paperForTransparent = transparent >= 0 && options.paper >= 0;
    // With paletteDepth 4 and transparent 20, index 20 has no entry of its own, so transparency is
    // dropped and the palette is kept as it is.
    if (paperForTransparent && transparent >= (1 << paletteDepth))
        transparent = -1;
    const int depth = transparent >= 0 && !paperForTransparent ? 32 : paletteDepth;
    // A 12-bit code yields at most 4096 pixels.
    if (!PictureSizeAcceptable(frame.Width, frame.Height, depth, size, 4096) ||
        !PictureSizeAcceptable(width, height, depth, size, 4096))
        return {};
    if (headerOnly)
        return MakeInfoBlock(std::int32_t(width), std::int32_t(height), depth);

    // The count is capped at 256 so the entries fit rgb[768].
    const int colours = std::min(map->ColorCount, 256);
    ImageBuffer out;
    if (depth == 32) {
        out = NewTrueColourPicture(std::int32_t(width), std::int32_t(height), 32);
    } else {
        std::uint8_t rgb[768] = {};
        for (int k = 0; k < colours; ++k) {
            rgb[3 * k] = map->Colors[k].Red;
            rgb[3 * k + 1] = map->Colors[k].Green;
            rgb[3 * k + 2] = map->Colors[k].Blue;
        }
        int count = colours;
        // The paper's low byte becomes red, the next green and the third blue. The count grows to
        // cover the index, so with 12 colours and transparent 14 the palette gets 15 entries.
        if (paperForTransparent && transparent >= 0) {
            const std::uint32_t paper = std::uint32_t(options.paper);
            rgb[3 * transparent] = std::uint8_t(paper);
            rgb[3 * transparent + 1] = std::uint8_t(paper >> 8);
            rgb[3 * transparent + 2] = std::uint8_t(paper >> 16);
            count = std::max(count, transparent + 1);
        }
        out = NewPalettePicture(std::int32_t(width), std::int32_t(height), depth, rgb, count);
        // Outside the frame the screen shows its background colour, or the
        // paper where the picture is transparent.
        unsigned background = unsigned(gif->SBackGroundColor) < unsigned(colours) ? gif->SBackGroundColor : 0;
        if (paperForTransparent && transparent >= 0)
            background = unsigned(transparent);
        const bool frameCovers = frame.Left == 0 && frame.Top == 0 && frame.Width == width && frame.Height == height;
        // No fill is done for index 0, nor when the frame covers the whole screen and would
        // overwrite it anyway.
        if (out && background != 0 && !frameCovers)
            for (std::int32_t y = 0; y < height; ++y)
                for (std::int32_t x = 0; x < width; ++x)
                    PutIndex(PictureRow(out, y), depth, x, background);
    }
    if (!out)
        return out;

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Copies one decoded frame row into screen row frame.Top + row, shifting each column by
    // frame.Left.
    auto storeLine = [&](std::int64_t row) {
        std::uint8_t* o = PictureRow(out, std::int32_t(frame.Top + row));
        for (std::int64_t x = 0; x < frame.Width; ++x) {
            const unsigned index = line[std::size_t(x)];
            const std::int64_t ox = frame.Left + x;
            if (depth == 32) {
                if (int(index) == transparent)
                    continue;  // stays clear
                std::uint8_t* p = o + 4 * ox;
                // An index beyond the colour map keeps whatever colour bytes the pixel already has
                // but is still made opaque.
                if (int(index) < colours) {
                    p[0] = map->Colors[index].Blue;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Red;
                }
                p[3] = 255;
            } else {
                PutIndex(o, depth, ox, index);
            }
        }
    };
    // Interlaced rows arrive in four passes: every eighth row from 0, every eighth from 4, every
    // fourth from 2, then the odd rows. A 5-row frame arrives as 0, 4, 2, 1, 3.
    if (frame.Interlace) {
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::int64_t row = start[pass]; row < frame.Height; row += step[pass]) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                    return {};
                storeLine(row);
            }
    } else {
        for (std::int64_t row = 0; row < frame.Height; ++row) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                return {};
            storeLine(row);
        }
    }
    return out;
}

bool EncodeGif(const PictureView& source, const CodecOptions&, AtomicFile& file)
{
    // GIF stores its screen and image dimensions in 16-bit fields.
    if (source.width > 0xFFFF || source.height > 0xFFFF) {
        errno = EFBIG;  // too large for the format
        return false;
    }
    // True colour goes through a 256-colour octree palette, sorted by
    // luminance, with error diffusion: the picture the Paletted command's
    // first strategy would make.
    ImageBuffer reduced;
    PictureView v = source;
    // Pictures deeper than 8 bits are first expanded to 24-bit BGR rows, then quantized and
    // diffused into an 8-bit paletted picture.
    if (source.depth > 8) {
        ImageBuffer trueColour = CreateImageBuffer(source.width, source.height, nullptr, 24);
        if (!trueColour)
            return false;
        for (std::int32_t y = 0; y < source.height; ++y)
            RowToBGR(source, y, PictureRow(trueColour, y));
        PaletteTriplets palette{};
        const int count = QuantizePalette(trueColour, 256, &palette);
        if (count < 1)
            return false;
        SortPaletteByLuminance(palette, count);
        reduced = ErrorDiffuse(trueColour, palette, 8);
        // From here v views reduced, which is declared at function scope so the view stays valid
        // until the function returns.
        if (!ViewPicture(reduced, v) || v.depth != 8)
            return false;
    }
    const int colours = v.paletteCount;
    const int bits = v.depth;
    // The view's palette holds four bytes per entry in blue, green, red order; GIF wants red,
    // green, blue.
    std::vector<GifColorType> entries(static_cast<std::size_t>(colours));
    for (int k = 0; k < colours; ++k) {
        entries[std::size_t(k)].Red = v.palette[4 * k + 2];
        entries[std::size_t(k)].Green = v.palette[4 * k + 1];
        entries[std::size_t(k)].Blue = v.palette[4 * k];
    }
    ColorMapObject* map = GifMakeMapObject(colours, entries.data());
    if (!map)
        return false;
    // giflib's own file opening makes files only the owner may read; it writes
    // through a second descriptor of our new file and closes that one itself.
    if (std::fflush(file.Stream()) != 0) {
        GifFreeMapObject(map);
        return false;
    }
    // The flush sends the stream's buffered bytes out before giflib writes. giflib closes the
    // duplicate handle itself, so the file keeps its own descriptor open.
    const int handle = ::dup(file.Descriptor());
    int error = 0;
    GifFileType* gif = handle >= 0 ? EGifOpenFileHandle(handle, &error) : nullptr;
    if (!gif) {
        if (handle >= 0)
            ::close(handle);
        GifFreeMapObject(map);
        return false;
    }
    // The screen descriptor uses the picture's depth as colour resolution, background 0 and the
    // global map. A single image at 0,0 covers the screen, is not interlaced and has no local map.
    bool ok = EGifPutScreenDesc(gif, v.width, v.height, bits, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, v.width, v.height, false, nullptr) != GIF_ERROR;
    std::vector<GifPixelType> line(static_cast<std::size_t>(v.width));
    for (std::int32_t y = 0; ok && y < v.height; ++y) {
        const std::uint8_t* row = v.Row(y);
        // Each packed pixel is widened to one index byte, the form EGifPutLine takes.
        for (std::int32_t x = 0; x < v.width; ++x)
            line[std::size_t(x)] = GifPixelType(IndexAt(row, v.depth, x));
        ok = EGifPutLine(gif, line.data(), v.width) != GIF_ERROR;
    }
    // The close runs even after a failed write, and its result is combined with ok, so a failing
    // final write also fails the encode.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    GifFreeMapObject(map);
    return ok;
}

} // namespace codec

// Defines GIFGetImageInfo, GIFReadImage and GIFWriteImage over DecodeFile and EncodeFile with this
// reader and writer.
VEXLEY_CODEC_ENTRY_POINTS(GIF, DecodeGif, EncodeGif)
