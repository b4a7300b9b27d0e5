/*
 * Fuzzes the BMP decoder and its head-only information reader, which is fed the bytes both as a
 * whole file and as the head of a longer file.
 */
#include "FuzzReader.h"

static void BmpFromHead(const std::uint8_t* data, std::size_t size, const codec::CodecOptions& options)
{
    const auto fromHead = [&](const std::uint8_t* head, std::size_t held, std::uint64_t fileSize) {
        bool wholeFileNeeded = false;
        codec::BmpInformationFromHead(head, held, fileSize, options, &wholeFileNeeded);
    };
    ReadAsHead(data, size, codec::kBmpInformationHead, fromHead);
}

VEXLEY_READER_FUZZER_WITH_HEAD(codec::DecodeBmp, BmpFromHead)
