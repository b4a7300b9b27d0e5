#include "FuzzReader.h"

namespace {

// Each picture read is also read as a thumbnail reads it, decoded at a reduced scale.
ImageBuffer DecodeJpegAlsoReduced(const std::uint8_t* data, std::size_t size, const codec::CodecOptions& options,
                                  bool headerOnly)
{
    if (!headerOnly) {
        codec::CodecOptions reduced = options;
        reduced.thumbnail = 16;
        codec::DecodeJpeg(data, size, reduced, false);
    }
    return codec::DecodeJpeg(data, size, options, headerOnly);
}

} // namespace

VEXLEY_READER_FUZZER(DecodeJpegAlsoReduced)
