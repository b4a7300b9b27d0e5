// One libFuzzer target per picture reader: the bytes go to the reader as a
// whole file would, once for the information block and once for the picture.
#pragma once

#include "codecs/CodecFormats.h"

#include <cstddef>
#include <cstdint>

#define VEXLEY_READER_FUZZER(DECODE)                                                  \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                \
    {                                                                                 \
        /* Explore the parsers, not the allocator: pictures up to 4 megapixels. */    \
        codec::SetCodecPixelLimit(std::uint64_t(1) << 22);                            \
        return 0;                                                                     \
    }                                                                                 \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) \
    {                                                                                 \
        codec::CodecOptions options;                                                  \
        options.exifOrientation = true;                                               \
        DECODE(data, size, options, true);                                            \
        DECODE(data, size, options, false);                                           \
        /* As a picture opens for editing: a transparent colour takes the paper. */   \
        options.paper = 0xFFFFFF;                                                     \
        DECODE(data, size, options, false);                                           \
        return 0;                                                                     \
    }
