// codec_jpg: JPEG through libjpeg-turbo, with the EXIF orientation through libexif.
#include "codecs/CodecFormats.h"
#include "platform/CodecModule.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <libexif/exif-data.h>

namespace codec {

namespace {

// A file may not ask for more scans than any real encoder writes; a hostile
// progressive file with millions of scans would otherwise spin for minutes.
constexpr int kMaxScans = 1000;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Warnings that mean the data is cut short or damaged end the read: the
// library would otherwise hand back a picture padded with grey.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level != -1)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
        ErrorExit(cinfo);
    default:
        break;
    }
}

void OutputMessage(j_common_ptr) {}

void WatchScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        ErrorExit(cinfo);
}

void SetUpErrors(JpegError& err, j_common_ptr cinfo)
{
    cinfo->err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorExit;
    err.mgr.emit_message = EmitMessage;
    err.mgr.output_message = OutputMessage;
}

// The orientation tag (1 to 8) of the first EXIF block, or 1.
int ExifOrientation(j_decompress_ptr cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        ExifData* exif = exif_data_new_from_data(m->data, m->data_length);
        if (!exif)
            return 1;
        int orientation = 1;
        ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data &&
            entry->size >= 2)
            orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        exif_data_unref(exif);
        return (orientation >= 1 && orientation <= 8) ? orientation : 1;
    }
    return 1;
}

// What the decoder allocates besides the picture: the whole-picture coefficient
// buffer when the file has several scans (2 bytes for each of the 64 values of
// every block of every component), plus the row buffers of one band of blocks.
std::uint64_t JpegLibraryBytes(j_decompress_ptr cinfo)
{
    std::uint64_t coefficients = 0;
    if (jpeg_has_multiple_scans(cinfo)) {
        for (int c = 0; c < cinfo->num_components; ++c) {
            const jpeg_component_info& comp = cinfo->comp_info[c];
            const auto roundUp = [](std::uint64_t n, std::uint64_t m) { return m ? (n + m - 1) / m * m : n; };
            coefficients += roundUp(comp.width_in_blocks, std::uint64_t(std::max(comp.h_samp_factor, 1))) *
                            roundUp(comp.height_in_blocks, std::uint64_t(std::max(comp.v_samp_factor, 1))) *
                            DCTSIZE2 * sizeof(JCOEF);
        }
    }
    const std::uint64_t bandRows = std::uint64_t(std::max(cinfo->max_v_samp_factor, 1)) * DCTSIZE * 4;
    const std::uint64_t rows = std::uint64_t(cinfo->image_width + 2 * DCTSIZE) *
                               std::uint64_t(std::max(cinfo->num_components, 1)) * bandRows * 2;
    return coefficients + rows + (16ull << 20);
}

// The luminance table of the standard's example, natural order: libjpeg scales it by the quality.
constexpr std::uint16_t kStandardLuminance[DCTSIZE2] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// libjpeg's percentage scaling for a quality, and one entry scaled by it.
int QualityScaling(int quality)
{
    return quality < 50 ? 5000 / quality : 200 - quality * 2;
}

long ScaledEntry(int basic, int scaling, bool baseline)
{
    const long value = std::clamp((long(basic) * scaling + 50) / 100, 1L, 32767L);
    return baseline ? std::min(value, 255L) : value;
}

// The estimate that follows the header of the information block.
ImageBuffer WithWriterEstimate(const ImageBuffer& header, j_decompress_ptr cinfo)
{
    JpegWriterEstimate estimate{};
    std::memcpy(estimate.tag, JpegWriterEstimateTag, sizeof estimate.tag);
    const int table = cinfo->num_components > 0 ? cinfo->comp_info[0].quant_tbl_no : -1;
    const JQUANT_TBL* luminance = table >= 0 && table < NUM_QUANT_TBLS ? cinfo->quant_tbl_ptrs[table] : nullptr;
    estimate.quality = luminance ? EstimateJpegQuality(luminance->quantval) : 0;
    estimate.subsample = -1;
    if (cinfo->num_components >= 3) {
        int chromaH = 1, chromaV = 1;
        for (int c = 1; c < cinfo->num_components; ++c) {
            chromaH = std::max(chromaH, cinfo->comp_info[c].h_samp_factor);
            chromaV = std::max(chromaV, cinfo->comp_info[c].v_samp_factor);
        }
        estimate.subsample = JpegSubsampleOption(cinfo->comp_info[0].h_samp_factor, cinfo->comp_info[0].v_samp_factor,
                                                 chromaH, chromaV);
    }
    ImageBuffer block = ImageBuffer::Allocate(header.Size() + sizeof estimate);
    if (!block)
        return block;
    std::memcpy(block.Data(), header.Data(), header.Size());
    std::memcpy(block.Data() + header.Size(), &estimate, sizeof estimate);
    return block;
}

struct JpegDecodeState {
    bool headerOnly = false;
    bool exif = false;
    int thumbnail = -1;
    int orientation = 1;
    std::size_t inputBytes = 0;
    ImageBuffer out;
    std::vector<std::uint8_t> scratch;
};

bool RunDecode(const std::uint8_t* data, std::size_t size, JpegDecodeState* st)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    SetUpErrors(err, reinterpret_cast<j_common_ptr>(&cinfo));
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = WatchScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (st->exif)
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // For a thumbnail the decoder's own reduction (1/2, 1/4 or 1/8, in the inverse DCT)
    // is many times faster than decoding the whole picture and shrinking it.
    if (st->thumbnail > 0 && !st->headerOnly) {
        const JDIMENSION longer = std::max(cinfo.image_width, cinfo.image_height);
        for (unsigned denominator : {8u, 4u, 2u}) {
            if ((longer + denominator - 1) / denominator >= JDIMENSION(st->thumbnail)) {
                cinfo.scale_num = 1;
                cinfo.scale_denom = denominator;
                break;
            }
        }
    }
    jpeg_calc_output_dimensions(&cinfo);
    const int outDepth = grey ? 8 : 24;
    // Every 8 x 8 block costs at least a bit in its first scan.
    if (!PictureSizeAcceptable(cinfo.output_width, cinfo.output_height, outDepth, st->inputBytes, 1024))
        ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    if (!st->headerOnly) {
        // The picture and the library's own buffers must fit together: a
        // progressive file keeps every coefficient of the whole picture until its
        // last scan, up to twice the size of the picture itself.
        const std::uint64_t library = JpegLibraryBytes(&cinfo);
        const std::uint64_t picture = (std::uint64_t(cinfo.output_width) * (outDepth / 8) + 3) / 4 * 4 *
                                      std::uint64_t(cinfo.output_height);
        if (!CodecMemoryFits(picture + library))
            ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
        // Nor may the library take more than was counted for it.
        cinfo.mem->max_memory_to_use = long(std::min<std::uint64_t>(library, LONG_MAX));
    }
    if (st->exif)
        st->orientation = ExifOrientation(&cinfo);
    if (st->headerOnly) {
        const bool swap = st->orientation >= 5;
        const ImageBuffer header = MakeInfoBlock(std::int32_t(swap ? cinfo.output_height : cinfo.output_width),
                                                 std::int32_t(swap ? cinfo.output_width : cinfo.output_height),
                                                 outDepth);
        if (header)
            st->out = WithWriterEstimate(header, &cinfo);
        jpeg_destroy_decompress(&cinfo);
        return bool(st->out);
    }
    jpeg_start_decompress(&cinfo);
    const std::int32_t width = std::int32_t(cinfo.output_width);
    const std::int32_t height = std::int32_t(cinfo.output_height);
    // Every row is written (a file cut short decodes to its end as grey).
    st->out = grey ? NewGreyPicture(width, height, true) : NewTrueColourPicture(width, height, 24, true);
    if (!st->out)
        ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    if (cmyk) {
        st->scratch.resize(std::size_t(width) * 4);
        // Adobe's writers store the inks inverted (0 is full ink).
        const bool inverted = cinfo.saw_Adobe_marker;
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = st->scratch.data();
            const std::int32_t y = std::int32_t(cinfo.output_scanline);
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
                ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
            std::uint8_t* o = PictureRow(st->out, y);
            for (std::int32_t x = 0; x < width; ++x) {
                unsigned c = row[4 * x], m = row[4 * x + 1], yl = row[4 * x + 2], k = row[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yl = 255 - yl;
                    k = 255 - k;
                }
                o[3 * x] = std::uint8_t((yl * k + 127) / 255);
                o[3 * x + 1] = std::uint8_t((m * k + 127) / 255);
                o[3 * x + 2] = std::uint8_t((c * k + 127) / 255);
            }
        }
    } else {
        JSAMPROW rows[16];
        while (cinfo.output_scanline < cinfo.output_height) {
            const std::int32_t y = std::int32_t(cinfo.output_scanline);
            const int count = int(std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline));
            for (int k = 0; k < count; ++k)
                rows[k] = PictureRow(st->out, y + k);
            if (jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count)) == 0)
                ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Turns the picture as the camera's orientation tag asks (8 or 24 bits).
ImageBuffer ApplyOrientation(ImageBuffer in, int orientation)
{
    PictureView v;
    if (orientation <= 1 || orientation > 8 || !ViewPicture(in, v))
        return in;
    const bool swap = orientation >= 5;
    const std::int32_t w = v.width, h = v.height;
    const std::int32_t ow = swap ? h : w, oh = swap ? w : h;
    ImageBuffer out = v.depth == 8 ? NewGreyPicture(ow, oh, true) : NewTrueColourPicture(ow, oh, 24, true);
    if (!out)
        return out;
    if (v.depth == 8)
        std::memcpy(out.Data() + 40, v.palette, 1024);
    const int bpp = v.depth / 8;
    for (std::int32_t y = 0; y < oh; ++y) {
        std::uint8_t* o = PictureRow(out, y);
        for (std::int32_t x = 0; x < ow; ++x) {
            std::int32_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            case 8: sx = w - 1 - y; sy = x; break;
            }
            const std::uint8_t* s = v.Row(sy) + std::size_t(sx) * bpp;
            for (int b = 0; b < bpp; ++b)
                o[std::size_t(x) * bpp + b] = s[b];
        }
    }
    return out;
}

struct JpegEncodeState {
    std::vector<std::uint8_t> scratch;
};

bool RunEncode(const PictureView* v, const CodecOptions* options, std::FILE* stream, JpegEncodeState* st)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    SetUpErrors(err, reinterpret_cast<j_common_ptr>(&cinfo));
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, stream);
    // Grey-scale pictures stay grey; palette and mono pictures are expanded.
    const bool grey = v->depth == 8 && v->IsGreyRamp();
    cinfo.image_width = JDIMENSION(v->width);
    cinfo.image_height = JDIMENSION(v->height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    const int quality = options->quality < 0 ? 75 : std::clamp(options->quality, 1, 100);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (!grey) {
        // 0: 4:4:4, 1: 4:2:2, 2: 4:1:1 (four luma samples across to each chroma sample),
        // 3: 4:2:0 (two across and two down), the layout most cameras write.
        const int subsample = options->subsample < 0 ? 2 : std::min(options->subsample, 3);
        cinfo.comp_info[0].h_samp_factor = subsample == 0 ? 1 : subsample == 2 ? 4 : 2;
        cinfo.comp_info[0].v_samp_factor = subsample == 3 ? 2 : 1;
        for (int c = 1; c < 3; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    const bool direct = grey || v->depth == 24;
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::int32_t y = std::int32_t(cinfo.next_scanline);
        JSAMPROW row;
        if (direct) {
            row = const_cast<JSAMPROW>(v->Row(y));
        } else {
            RowToBGR(*v, y, st->scratch.data());
            row = st->scratch.data();
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

int EstimateJpegQuality(const std::uint16_t* table)
{
    // A table libjpeg made at some quality, with or without the baseline cap of 255.
    for (int quality = 100; quality >= 1; --quality) {
        const int scaling = QualityScaling(quality);
        for (const bool baseline : {true, false}) {
            int k = 0;
            while (k < DCTSIZE2 && table[k] == ScaledEntry(kStandardLuminance[k], scaling, baseline))
                ++k;
            if (k == DCTSIZE2)
                return quality;
        }
    }
    // Any other writer's table: its scaling is the ratio of the sums.
    long sum = 0, standard = 0;
    for (int k = 0; k < DCTSIZE2; ++k) {
        sum += table[k];
        standard += kStandardLuminance[k];
    }
    const double scaling = 100.0 * double(sum) / double(standard);
    const double quality = scaling <= 100.0 ? (200.0 - scaling) / 2.0 : 5000.0 / scaling;
    return std::clamp(int(quality + 0.5), 1, 100);
}

int JpegSubsampleOption(int lumaH, int lumaV, int chromaH, int chromaV)
{
    const int across = chromaH > 0 ? lumaH / chromaH : 1;
    const int down = chromaV > 0 ? lumaV / chromaV : 1;
    if (across <= 1)
        return 0;
    if (across == 2 && down == 2)
        return 3;
    if (across < 4)
        return 1;
    // Four across or more: 4:1:1 keeps as much, or more.
    return 2;
}

ImageBuffer DecodeJpeg(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return {};
    JpegDecodeState state;
    state.headerOnly = headerOnly;
    state.exif = options.exifOrientation;
    state.thumbnail = options.thumbnail;
    state.inputBytes = size;
    if (!RunDecode(data, size, &state))
        return {};
    if (headerOnly)
        return std::move(state.out);
    return ApplyOrientation(std::move(state.out), state.orientation);
}

bool EncodeJpeg(const PictureView& picture, const CodecOptions& options, AtomicFile& file)
{
    if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION) {
        errno = EFBIG;  // too large for the format
        return false;
    }
    JpegEncodeState state;
    state.scratch.resize(std::size_t(picture.width) * 3);
    return RunEncode(&picture, &options, file.Stream(), &state);
}

} // namespace codec

VEXLEY_CODEC_ENTRY_POINTS(JPG, DecodeJpeg, EncodeJpeg)
