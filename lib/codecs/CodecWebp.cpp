// codec_webp: WebP through libwebp (lossy, lossless and alpha).
#include "codecs/CodecFormats.h"
#include "platform/CodecModule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

namespace codec {

namespace {

int WriteToFile(const std::uint8_t* data, std::size_t size, const WebPPicture* picture)
{
    return static_cast<AtomicFile*>(picture->custom_ptr)->Write(data, size) ? 1 : 0;
}

// The first frame of an animation, composed on its canvas as a player shows it.
ImageBuffer DecodeFirstFrame(const std::uint8_t* data, std::size_t size, int width, int height)
{
    // The decoder keeps two canvases of its own beside ours.
    const std::uint64_t canvas = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (!CodecMemoryFits(3 * canvas + 1024))
        return {};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return {};
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData bytes{data, size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&bytes, &options);
    if (!decoder)
        return {};
    ImageBuffer out;
    WebPAnimInfo info;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetInfo(decoder, &info) && int(info.canvas_width) == width &&
        int(info.canvas_height) == height && WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame) {
        out = NewTrueColourPicture(width, height, 32);
        for (int y = 0; out && y < height; ++y)
            std::memcpy(PictureRow(out, y), frame + std::size_t(y) * std::size_t(width) * 4, std::size_t(width) * 4);
    }
    WebPAnimDecoderDelete(decoder);
    return out ? DropOpaqueAlpha(std::move(out)) : ImageBuffer();
}

} // namespace

ImageBuffer DecodeWebp(const std::uint8_t* data, std::size_t size, const CodecOptions&, bool headerOnly)
{
    WebPBitstreamFeatures features;
    if (size < 12 || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        return {};
    const int depth = features.has_alpha ? 32 : 24;
    // Lossless WebP can code a plain picture in almost no bytes, so only the
    // format's own limit of 16383 x 16383 and the memory bound it.
    if (!PictureSizeAcceptable(features.width, features.height, depth, size, 0))
        return {};
    if (headerOnly)
        return MakeInfoBlock(features.width, features.height, depth);
    // An animation opens at its first frame, as a GIF does.
    if (features.has_animation)
        return DecodeFirstFrame(data, size, features.width, features.height);
    ImageBuffer out = NewTrueColourPicture(features.width, features.height, depth);
    if (!out)
        return out;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return {};
    const std::uint32_t stride = PictureStride(out);
    config.output.colorspace = depth == 32 ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    // The bottom row comes first in memory; the decoder flips onto it.
    config.output.u.RGBA.rgba = PictureRow(out, features.height - 1);
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = std::size_t(stride) * std::size_t(features.height);
    config.options.flip = 1;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return {};
    return DropOpaqueAlpha(std::move(out));
}

bool EncodeWebp(const PictureView& v, const CodecOptions& options, AtomicFile& file)
{
    if (v.width > WEBP_MAX_DIMENSION || v.height > WEBP_MAX_DIMENSION) {
        errno = EFBIG;  // too large for the format
        return false;
    }
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return false;
    config.lossless = options.lossless ? 1 : 0;
    // Lossless keeps the colour of fully transparent pixels too: a paint
    // program may make them visible again.
    config.exact = config.lossless;
    config.quality = float(options.quality < 0 ? 75 : std::clamp(options.quality, 0, 100));
    // The library's default lossless method keeps the user waiting half a
    // minute for an 8000 x 6000 painting; its fastest takes a third of that for
    // a file of the same size. The quality factor still sets the effort, which
    // is what a noisy photograph's time depends on.
    if (config.lossless)
        config.method = 0;
    if (!WebPValidateConfig(&config))
        return false;
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return false;
    picture.width = v.width;
    picture.height = v.height;
    picture.use_argb = config.lossless;
    std::vector<std::uint8_t> expanded;
    int imported;
    if (v.depth == 24 || v.depth == 32) {
        // Handing the top row with a negative stride reads our bottom-up rows in place.
        const int stride = -int(v.stride);
        imported = v.depth == 32 ? WebPPictureImportBGRA(&picture, v.Row(0), stride)
                                 : WebPPictureImportBGR(&picture, v.Row(0), stride);
    } else {
        const std::size_t rowBytes = std::size_t(v.width) * 3;
        expanded.resize(rowBytes * std::size_t(v.height));
        for (std::int32_t y = 0; y < v.height; ++y)
            RowToBGR(v, y, expanded.data() + rowBytes * std::size_t(y));
        imported = WebPPictureImportBGR(&picture, expanded.data(), int(rowBytes));
    }
    if (!imported) {
        WebPPictureFree(&picture);
        return false;
    }
    picture.writer = WriteToFile;
    picture.custom_ptr = &file;
    const int ok = WebPEncode(&config, &picture);
    if (!ok && picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY)
        errno = ENOMEM;
    else if (!ok && picture.error_code != VP8_ENC_ERROR_BAD_WRITE)
        errno = EFBIG;
    WebPPictureFree(&picture);
    return ok != 0;
}

} // namespace codec

VEXLEY_CODEC_ENTRY_POINTS(WEBP, DecodeWebp, EncodeWebp)
