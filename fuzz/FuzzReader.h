// One libFuzzer target per picture reader: the bytes go to the reader as a
// whole file would, once for the information block and once for the picture.
// Readers whose information entry reads only the head of a file also get the
// bytes that way (FROM_HEAD).
#pragma once

#include "codecs/CodecFormats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

inline void NoHeadReader(const std::uint8_t*, std::size_t, const codec::CodecOptions&) {}

// The bytes as the head of a file, in a buffer of exactly the head's size so that a
// read past it is caught: once as the whole file, once as the head of a longer one.
template <typename FromHead>
void ReadAsHead(const std::uint8_t* data, std::size_t size, std::size_t headSize, FromHead&& fromHead)
{
    std::vector<std::uint8_t> head(data, data + std::min(size, headSize));
    fromHead(head.data(), head.size(), std::uint64_t(head.size()));
    head.resize(headSize);
    fromHead(head.data(), head.size(), std::uint64_t(headSize) + (std::uint64_t(64) << 20));
}

#define VEXLEY_READER_FUZZER_WITH_HEAD(DECODE, FROM_HEAD)                             \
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
        FROM_HEAD(data, size, options);                                               \
        DECODE(data, size, options, false);                                           \
        /* As a picture opens for editing: a transparent colour takes the paper. */   \
        options.paper = 0xFFFFFF;                                                     \
        DECODE(data, size, options, false);                                           \
        return 0;                                                                     \
    }

#define VEXLEY_READER_FUZZER(DECODE) VEXLEY_READER_FUZZER_WITH_HEAD(DECODE, NoHeadReader)
