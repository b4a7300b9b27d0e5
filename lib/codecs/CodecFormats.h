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

// The header-only readers of BMP and TGA look at the first bytes of a file only, so
// the information entries read just those: the head, 'held' bytes of a file of
// fileSize bytes, the size standing in for the rest. A BMP whose header reaches
// past the head gives none with wholeFileNeeded set.
constexpr std::size_t kBmpInformationHead = 4096;
constexpr std::size_t kTgaInformationHead = 2048;
ImageBuffer BmpInformationFromHead(const std::uint8_t* head, std::size_t held, std::uint64_t fileSize,
                                   const CodecOptions& options, bool* wholeFileNeeded);
ImageBuffer TgaInformationFromHead(const std::uint8_t* head, std::size_t held, std::uint64_t fileSize,
                                   const CodecOptions& options);

// The quality 1..100 that libjpeg's writer most likely took to make a luminance
// table (natural order): the quality whose scaled standard table it is exactly, else
// the one whose scaling the ratio of its sum to the standard table's sum gives.
int EstimateJpegQuality(const std::uint16_t* table);
// The "/S:" value for a file's sampling factors: its own layout when the writer has
// it, else the nearest one that keeps at least as much of its chroma.
int JpegSubsampleOption(int lumaH, int lumaV, int chromaH, int chromaV);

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
