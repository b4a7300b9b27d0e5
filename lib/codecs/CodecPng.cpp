// codec_png: PNG through libpng.
#include "codecs/CodecFormats.h"
#include "platform/CodecModule.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace codec {

namespace {

// Decodes and encodes PNG through libpng while keeping its longjmp error handling clear of C++
// destructors. DecodePng checks the signature and passes RunDecode two things: a PngSource that
// feeds libpng from memory, and a PngDecodeState owned by DecodePng's own frame. EncodePng sizes a
// PngEncodeState's row table and calls RunEncode on the file's stream. Inside the Run functions, a
// libpng error or a case they refuse themselves reaches Fail or png_longjmp. Control then returns
// through setjmp, which frees the library structures and returns false. Decoding turns each colour
// type into one of our depths 1, 4, 8, 24 or 32, with true colour in blue-first order.
struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    // Read offset into data; ReadBytes advances it and never lets it pass size.
    std::size_t pos;
};

// libpng's read callback. A request beyond the remaining bytes raises a libpng error, which ends
// in Fail's longjmp, instead of copying past the buffer.
void ReadBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->pos)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->pos, count);
    source->pos += count;
}

// Error handler given to libpng. It drops the message and jumps back to the setjmp in RunDecode or
// RunEncode with value 1.
[[noreturn]] void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warning handler that discards every warning.
void Quiet(png_structp, png_const_charp) {}

// Everything that outlives a longjmp lives here, in the caller's frame: the
// function that calls setjmp holds no object with a destructor.
struct PngDecodeState {
    bool headerOnly = false;
    ImageBuffer out;
    // Row pointers for png_read_image, pointing either into out or into scratch.
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> scratch;  // 2-bit pictures, one byte per pixel
};

// Runs the whole libpng read and returns false on any error. st->out may already be allocated
// then, and the caller discards it.
bool RunDecode(PngSource* source, PngDecodeState* st)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every later libpng error or png_longjmp resumes here with a nonzero value, frees both
    // structures and reports failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, ReadBytes);
    // Sets libpng's width and height caps to 0x7FFFFFFF, so the size decision falls to
    // PictureSizeAcceptable below.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const int channels = png_get_channels(png, info);
    // Bits per stored pixel before any transform: 8-bit RGB gives 24, 2-bit grey gives 2.
    const int fileBits = bitDepth * channels;

    int outDepth = 0;
    bool twoBit = false;
    // Sixteen-bit samples are scaled down to eight in every colour type.
    if (bitDepth == 16)
        png_set_scale_16(png);
    switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_GRAY:
        // With a tRNS chunk, palette and grey pixels are expanded to RGB and the transparency to
        // an alpha channel, giving 32-bit blue-first pixels.
        if (trns) {
            if (colourType == PNG_COLOR_TYPE_PALETTE)
                png_set_palette_to_rgb(png);
            else {
                png_set_expand_gray_1_2_4_to_8(png);
                png_set_gray_to_rgb(png);
            }
            png_set_tRNS_to_alpha(png);
            png_set_bgr(png);
            outDepth = 32;
        } else if (bitDepth == 2) {
            png_set_packing(png);
            twoBit = true;
            outDepth = 4;
        } else {
            // 1-, 4- and 8-bit data keeps its packing; 16-bit grey, scaled above, lands at 8.
            outDepth = bitDepth > 8 ? 8 : bitDepth;
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        outDepth = 32;
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_bgr(png);
        if (trns) {
            png_set_tRNS_to_alpha(png);
            outDepth = 32;
        } else {
            outDepth = 24;
        }
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        outDepth = 32;
        break;
    default:
        // Any other colour type is refused through the same jump.
        png_longjmp(png, 1);
    }
    // Deflate expands at most about 1032 times; each row also costs a filter byte.
    const std::uint64_t perByte = 1100ull * 8 / std::uint64_t(fileBits > 0 ? fileBits : 1);
    if (!PictureSizeAcceptable(width, height, outDepth, source->size, perByte))
        png_longjmp(png, 1);
    // A header-only call frees libpng itself, without a jump, and succeeds only if the info block
    // could be made.
    if (st->headerOnly) {
        st->out = MakeInfoBlock(std::int32_t(width), std::int32_t(height), outDepth);
        png_destroy_read_struct(&png, &info, nullptr);
        return bool(st->out);
    }
    // Interlaced files are assembled across all passes by png_read_image.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    std::uint8_t rgb[768] = {};
    int count = 0;
    // The library writes every byte of rows as wide as ours.
    const bool unfilled = !twoBit && png_get_rowbytes(png, info) == (std::uint64_t(outDepth) * width + 7) / 8;
    if (outDepth <= 8) {
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int n = 0;
            if (png_get_PLTE(png, info, &palette, &n) && palette) {
                count = n > 256 ? 256 : n;
                for (int k = 0; k < count; ++k) {
                    rgb[3 * k] = palette[k].red;
                    rgb[3 * k + 1] = palette[k].green;
                    rgb[3 * k + 2] = palette[k].blue;
                }
            }
        } else {
            // Grey without a palette gets an even ramp: 4 bits give 16 entries stepping by 17, and
            // 1 bit gives 0 and 255.
            count = 1 << (bitDepth > 8 ? 8 : bitDepth);
            for (int k = 0; k < count; ++k)
                rgb[3 * k] = rgb[3 * k + 1] = rgb[3 * k + 2] = std::uint8_t(k * 255 / (count - 1));
        }
        // The last argument is true only when libpng will write every byte of each row. The 2-bit
        // path passes false because it ORs nibbles into the rows.
        st->out = NewPalettePicture(std::int32_t(width), std::int32_t(height), outDepth, rgb, count, unfilled);
    } else {
        st->out = NewTrueColourPicture(std::int32_t(width), std::int32_t(height), outDepth, unfilled);
    }
    if (!st->out)
        png_longjmp(png, 1);
    st->rows.resize(height);
    if (twoBit) {
        // One byte per pixel for the whole image, width times height.
        st->scratch.resize(std::size_t(width) * height);
        for (png_uint_32 y = 0; y < height; ++y)
            st->rows[y] = st->scratch.data() + std::size_t(y) * width;
    } else {
        // Rows are decoded straight into the picture, so a libpng row wider than our stride is
        // refused.
        if (png_get_rowbytes(png, info) > PictureStride(st->out))
            png_longjmp(png, 1);
        for (png_uint_32 y = 0; y < height; ++y)
            st->rows[y] = PictureRow(st->out, std::int32_t(y));
    }
    png_read_image(png, st->rows.data());
    // A file cut short after its pixel data is still a damaged file.
    png_read_end(png, nullptr);
    // The structures are freed before repacking; nothing after this point can jump.
    png_destroy_read_struct(&png, &info, nullptr);
    if (twoBit) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const std::uint8_t* s = st->scratch.data() + std::size_t(y) * width;
            std::uint8_t* o = PictureRow(st->out, std::int32_t(y));
            // Pixel x goes to byte x / 2, even pixels in the high nibble, keeping only the low two
            // bits.
            for (png_uint_32 x = 0; x < width; ++x)
                o[x >> 1] |= std::uint8_t((x & 1) ? (s[x] & 3) : (s[x] & 3) << 4);
        }
    }
    return true;
}

// Keeps the row table outside RunEncode's frame for the same longjmp reason as PngDecodeState;
// EncodePng sizes it to the picture's height.
struct PngEncodeState {
    std::vector<png_bytep> rows;
};

// Writes the whole PNG to stream, returning false on any libpng error.
bool RunEncode(const PictureView* v, std::FILE* stream, PngEncodeState* st)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    int colourType;
    int bitDepth = 8;
    // Palette pictures keep their bit depth, and a grey ramp is written as grey with no palette.
    if (v->depth <= 8) {
        bitDepth = v->depth;
        colourType = v->IsGreyRamp() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    } else {
        colourType = v->depth == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    }
    png_set_IHDR(png, info, png_uint_32(v->width), png_uint_32(v->height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        // Our palette entries run blue, green, red, then an extra byte; PNG wants red, green,
        // blue.
        for (int k = 0; k < v->paletteCount; ++k) {
            palette[k].red = v->palette[4 * k + 2];
            palette[k].green = v->palette[4 * k + 1];
            palette[k].blue = v->palette[4 * k];
        }
        png_set_PLTE(png, info, palette, v->paletteCount);
    }
    // Filters pay off on photographs, not on indices. On a 24-megapixel photograph
    // level 2 after the filters takes a quarter of level 6's time for files about
    // 7 percent larger (still half the size of unfiltered level 6); on drawings the
    // filtered rows compress well at any level. Indices stay at level 6: one byte a
    // pixel is quick to compress and drawings gain the most from it.
    if (v->depth <= 8) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 6);
    } else {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_PAETH);
        png_set_compression_level(png, 2);
    }
    png_write_info(png, info);
    // Set after the header so libpng swaps our blue-first rows into PNG's red-first order as it
    // writes.
    if (v->depth > 8)
        png_set_bgr(png);
    for (std::int32_t y = 0; y < v->height; ++y)
        st->rows[std::size_t(y)] = const_cast<png_bytep>(v->Row(y));
    png_write_image(png, st->rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

ImageBuffer DecodePng(const std::uint8_t* data, std::size_t size, const CodecOptions&, bool headerOnly)
{
    // Anything that lacks the eight-byte PNG signature is rejected before libpng is involved.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return {};
    PngSource source{data, size, 0};
    PngDecodeState state;
    state.headerOnly = headerOnly;
    if (!RunDecode(&source, &state))
        return {};
    return std::move(state.out);
}

bool EncodePng(const PictureView& picture, const CodecOptions&, AtomicFile& file)
{
    PngEncodeState state;
    state.rows.resize(std::size_t(picture.height));
    // RunEncode writes through the AtomicFile's stdio stream.
    return RunEncode(&picture, file.Stream(), &state);
}

} // namespace codec

VEXLEY_CODEC_ENTRY_POINTS(PNG, DecodePng, EncodePng)
