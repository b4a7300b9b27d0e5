// The calling contract of the seven codec modules (codec_jpg, codec_bmp,
// codec_gif, codec_pcx, codec_tga, codec_png, codec_webp). Only the codec
// table in src/files calls these entry points.
//
// Every entry point takes the file's path and the option text as two
// arguments: Linux paths contain "/", so the options ("/X", "/Q:75/S:2", "/L")
// cannot ride on the end of the path as they did on the original platform.
// A null option text is the same as an empty one; options a module does not
// use are ignored.
#pragma once

#include "image/ImageBuffer.h"

#include <cstdint>

// Returns a block that begins with the 40-byte picture header (width, height,
// bits per pixel of the picture the read entry point would return), or none.
// codec_jpg's block goes on past the header with a JpegWriterEstimate.
using CodecInfoEntry = ImageBuffer (*)(const char* path, const char* options);
// Returns a complete picture (1, 4, 8, 24 or 32 bits, rows bottom-up, palette
// for 8 bits or fewer, alpha in the fourth byte of 32-bit pixels), or none.
using CodecReadEntry = ImageBuffer (*)(const char* path, const char* options);
// Writes any picture the program makes; non-zero on success. A failed write
// leaves the file that was there before untouched.
using CodecWriteEntry = std::uint16_t (*)(const char* path, const char* options, const ImageBuffer& picture);

// How a JPEG file was most likely written, in the writer's own terms, so that saving
// over the file can keep its quality: it follows the 40-byte header of the block that
// JPGGetImageInfo returns. Callers that know nothing of it read the header only.
struct JpegWriterEstimate {
    char tag[4];              // "JQSS"
    std::int32_t quality;     // 1..100 ("/Q:"); 0 when the file gives nothing to judge by
    std::int32_t subsample;   // "/S:" (0 4:4:4, 1 4:2:2, 2 4:1:1, 3 4:2:0); -1 for a grey file
};
inline constexpr char JpegWriterEstimateTag[4] = {'J', 'Q', 'S', 'S'};

ImageBuffer JPGGetImageInfo(const char* path, const char* options);
ImageBuffer JPGReadImage(const char* path, const char* options);
std::uint16_t JPGWriteImage(const char* path, const char* options, const ImageBuffer& picture);

ImageBuffer BMPGetImageInfo(const char* path, const char* options);
ImageBuffer BMPReadImage(const char* path, const char* options);
std::uint16_t BMPWriteImage(const char* path, const char* options, const ImageBuffer& picture);

ImageBuffer GIFGetImageInfo(const char* path, const char* options);
ImageBuffer GIFReadImage(const char* path, const char* options);
std::uint16_t GIFWriteImage(const char* path, const char* options, const ImageBuffer& picture);

ImageBuffer PCXGetImageInfo(const char* path, const char* options);
ImageBuffer PCXReadImage(const char* path, const char* options);
std::uint16_t PCXWriteImage(const char* path, const char* options, const ImageBuffer& picture);

ImageBuffer TGAGetImageInfo(const char* path, const char* options);
ImageBuffer TGAReadImage(const char* path, const char* options);
std::uint16_t TGAWriteImage(const char* path, const char* options, const ImageBuffer& picture);

ImageBuffer PNGGetImageInfo(const char* path, const char* options);
ImageBuffer PNGReadImage(const char* path, const char* options);
std::uint16_t PNGWriteImage(const char* path, const char* options, const ImageBuffer& picture);

ImageBuffer WEBPGetImageInfo(const char* path, const char* options);
ImageBuffer WEBPReadImage(const char* path, const char* options);
std::uint16_t WEBPWriteImage(const char* path, const char* options, const ImageBuffer& picture);
