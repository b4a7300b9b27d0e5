// The in-memory readers and the writers of the seven formats, below the file
// entry points of src/platform/CodecModule.h. The fuzzers and tests call the
// readers on bytes directly.
#pragma once

#include "codecs/CodecCommon.h"

namespace codec {

ImageBuffer DecodeJpeg(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly);
ImageBuffer DecodeBmp(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly);
ImageBuffer DecodeGif(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly);
ImageBuffer DecodePcx(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly);
ImageBuffer DecodeTga(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly);
ImageBuffer DecodePng(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly);
ImageBuffer DecodeWebp(const std::uint8_t* data, std::size_t size, const CodecOptions& options, bool headerOnly);

bool EncodeJpeg(const PictureView& picture, const CodecOptions& options, AtomicFile& file);
bool EncodeBmp(const PictureView& picture, const CodecOptions& options, AtomicFile& file);
bool EncodeGif(const PictureView& picture, const CodecOptions& options, AtomicFile& file);
bool EncodePcx(const PictureView& picture, const CodecOptions& options, AtomicFile& file);
bool EncodeTga(const PictureView& picture, const CodecOptions& options, AtomicFile& file);
bool EncodePng(const PictureView& picture, const CodecOptions& options, AtomicFile& file);
bool EncodeWebp(const PictureView& picture, const CodecOptions& options, AtomicFile& file);

} // namespace codec

// The three entry points of one module over its reader and writer.
#define VEXLEY_CODEC_ENTRY_POINTS(PREFIX, DECODE, ENCODE)                                         \
    ImageBuffer PREFIX##GetImageInfo(const char* path, const char* options)                         \
    {                                                                                               \
        return codec::DecodeFile(path, options, codec::DECODE, true);                              \
    }                                                                                               \
    ImageBuffer PREFIX##ReadImage(const char* path, const char* options)                            \
    {                                                                                               \
        return codec::DecodeFile(path, options, codec::DECODE, false);                             \
    }                                                                                               \
    std::uint16_t PREFIX##WriteImage(const char* path, const char* options, const ImageBuffer& picture) \
    {                                                                                               \
        return codec::EncodeFile(path, options, picture, codec::ENCODE);                           \
    }
