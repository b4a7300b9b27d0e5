/*
 * Fuzzes the TGA decoder and its head-only information reader, feeding the bytes both as a whole
 * file and as a longer file's head.
 */
#include "FuzzReader.h"

static void TgaFromHead(const std::uint8_t* data, std::size_t size, const codec::CodecOptions& options)
{
    const auto fromHead = [&](const std::uint8_t* head, std::size_t held, std::uint64_t fileSize) {
        codec::TgaInformationFromHead(head, held, fileSize, options);
    };
    ReadAsHead(data, size, codec::kTgaInformationHead, fromHead);
}

VEXLEY_READER_FUZZER_WITH_HEAD(codec::DecodeTga, TgaFromHead)
