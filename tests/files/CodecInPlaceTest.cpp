// Readers that land rows straight in the picture (large uncompressed BMP and TGA
// files) and readers that skip clearing rows they write in full: the picture read
// is byte for byte the one written, even when its memory held other bytes before.
// The BMP and TGA information entries, which read only the head of the file.
#include "CodecTestSupport.h"
#include "codecs/CodecFormats.h"
#include "files/ImageFiles.h"
#include "image/BlockAllocator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace codectest;

namespace {

// Varied pixels at any depth, on a picture cleared the ordinary way; 8 bits are
// grey levels, as TGA and PNG store them.
ImageBuffer Expected(std::int32_t width, std::int32_t height, int depth)
{
    PaletteTriplets palette{};
    for (int k = 0; k < 256; ++k) {
        palette[std::size_t(3 * k)] = std::uint8_t(k);
        palette[std::size_t(3 * k + 1)] = std::uint8_t(depth == 8 ? k : 255 - k);
        palette[std::size_t(3 * k + 2)] = std::uint8_t(depth == 8 ? k : k * 7);
    }
    ImageBuffer b = CreateImageBuffer(width, height, depth <= 8 ? &palette : nullptr, depth);
    const std::int64_t mask = depth >= 24 ? 0xFFFFFF : (1 << depth) - 1;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            SetImagePixel(b.Data(), x, y, (std::int64_t(x) * 2654435761u ^ std::int64_t(y) * 40503u) & mask);
    return b;
}

// Our rows are a bitmap's rows: the file is a file header, our header (the height
// negated for top-down rows), the palette and the rows in the order stored.
QByteArray BmpFile(const ImageBuffer& picture, bool topDown)
{
    const std::uint8_t* dib = picture.Data();
    const std::uint32_t offset = PixelDataOffset(ImageDepth(dib));
    const std::uint32_t stride = ImageStride(dib);
    const std::int32_t height = ImageHeight(dib);
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    const std::uint32_t pixelsAt = 14 + offset;
    std::memcpy(file.data() + 10, &pixelsAt, 4);
    QByteArray header(reinterpret_cast<const char*>(dib), int(offset));
    if (topDown) {
        const std::int32_t negative = -height;
        std::memcpy(header.data() + 8, &negative, 4);
    }
    file += header;
    for (std::int32_t y = 0; y < height; ++y)
        file.append(reinterpret_cast<const char*>(ImageRowAddress(dib, topDown ? y : height - 1 - y)), int(stride));
    return file;
}

// Uncompressed true colour (24 bits) or grey (8 bits), rows unpadded.
QByteArray TgaFile(const ImageBuffer& picture, bool topDown)
{
    const std::uint8_t* dib = picture.Data();
    const int depth = ImageDepth(dib);
    const std::int32_t width = ImageWidth(dib), height = ImageHeight(dib);
    QByteArray file(18, '\0');
    file[2] = char(depth == 8 ? 3 : 2);
    file[12] = char(width & 255);
    file[13] = char(width >> 8);
    file[14] = char(height & 255);
    file[15] = char(height >> 8);
    file[16] = char(depth);
    file[17] = char(topDown ? 0x20 : 0);
    const int rowBytes = width * depth / 8;
    for (std::int32_t i = 0; i < height; ++i)
        file.append(reinterpret_cast<const char*>(ImageRowAddress(dib, topDown ? i : height - 1 - i)), rowBytes);
    return file;
}

// A freed block of this size full of other bytes, which the next picture of the
// same size takes over.
void LeaveDirtyBlock(std::uint64_t bytes)
{
    ImageBuffer dirty = ImageBuffer::AllocateUnfilled(bytes);
    ASSERT_TRUE(dirty);
    std::memset(dirty.Data(), 0xA5, bytes);
}

void ExpectSameBlock(const ImageBuffer& expected, const ImageBuffer& actual)
{
    ASSERT_TRUE(actual);
    ASSERT_EQ(actual.Size(), expected.Size());
    EXPECT_EQ(std::memcmp(actual.Data(), expected.Data(), expected.Size()), 0);
}

} // namespace

TEST(CodecInPlace, ReadPicturesAreTheWrittenOnesByteForByte)
{
    struct Case {
        const char* extension;
        std::int32_t width, height;
        int depth;
        bool topDown;
    };
    // Files of a megabyte or more are read in place; the small ones in memory.
    const Case cases[] = {
        {"bmp", 1001, 400, 24, false}, {"bmp", 1001, 400, 24, true}, {"bmp", 1203, 900, 8, false},
        {"bmp", 2999, 3000, 1, false}, {"bmp", 1501, 1400, 4, true}, {"bmp", 37, 20, 24, false},
        {"tga", 1001, 400, 24, false}, {"tga", 1001, 400, 24, true}, {"tga", 1203, 900, 8, false},
        {"tga", 37, 20, 24, false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.width << "x" << c.height << "x" << c.depth
                                        << (c.topDown ? " top-down" : ""));
        const ImageBuffer expected = Expected(c.width, c.height, c.depth);
        const QString path = dir.filePath(QString("in-place.%1").arg(c.extension));
        const bool bmp = std::strcmp(c.extension, "bmp") == 0;
        ASSERT_TRUE(WriteBytes(path, bmp ? BmpFile(expected, c.topDown) : TgaFile(expected, c.topDown)));
        LeaveDirtyBlock(expected.Size());
        ExpectSameBlock(expected, ReadImageFile(path, ""));
    }
}

TEST(CodecInPlace, AFileCutShortIsRefused)
{
    QTemporaryDir dir;
    const ImageBuffer picture = Expected(1001, 400, 24);
    for (const char* extension : {"bmp", "tga"}) {
        const QString path = dir.filePath(QString("short.%1").arg(extension));
        const QByteArray whole = std::strcmp(extension, "bmp") == 0 ? BmpFile(picture, false) : TgaFile(picture, false);
        ASSERT_TRUE(WriteBytes(path, whole.left(whole.size() - 5)));
        EXPECT_FALSE(ReadImageFile(path, "")) << extension;
    }
}

TEST(CodecInPlace, InformationFromTheHeadOfTheFileIsTheWholeFilesAnswer)
{
    // The BMP and TGA information entries read only the first kilobytes; their
    // answer must be the one the header-only reader gives on the whole file,
    // refusals included.
    struct Case {
        const char* what;
        bool bmp;
        std::int32_t width, height;
        int depth;
        bool topDown;
        int cut;                  // bytes taken off the end
        int at, value;            // a byte of the file set to a value (at < 0: none)
    };
    const Case cases[] = {
        {"small", true, 37, 20, 24, false, 0, -1, 0},
        {"large palette", true, 1203, 900, 8, false, 0, -1, 0},
        {"large top-down", true, 1001, 400, 24, true, 0, -1, 0},
        {"large mono", true, 2999, 300, 1, false, 0, -1, 0},
        {"rows cut short", true, 1001, 400, 24, false, 5, -1, 0},
        {"no such depth", true, 1001, 400, 24, false, 0, 28, 7},
        {"header longer than the head", true, 1001, 400, 24, false, 0, 15, 0x10},
        {"pixels beyond the end", true, 1001, 400, 24, false, 0, 13, 0x7F},
        {"TGA small", false, 37, 20, 24, false, 0, -1, 0},
        {"TGA large grey", false, 1203, 900, 8, true, 0, -1, 0},
        {"TGA rows cut short", false, 1001, 400, 24, false, 5, -1, 0},
        {"TGA long identification", false, 1001, 400, 24, false, 0, 0, 255},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageBuffer picture = Expected(c.width, c.height, c.depth);
        QByteArray bytes = c.bmp ? BmpFile(picture, c.topDown) : TgaFile(picture, c.topDown);
        bytes.chop(c.cut);
        if (c.at >= 0)
            bytes[c.at] = char(c.value);
        const QString path = dir.filePath(c.bmp ? "info.bmp" : "info.tga");
        ASSERT_TRUE(WriteBytes(path, bytes));
        const ImageBuffer fromFile = ReadImageFileInformation(path);
        const auto decode = c.bmp ? codec::DecodeBmp : codec::DecodeTga;
        const ImageBuffer fromBytes =
            decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), {}, true);
        ASSERT_EQ(bool(fromFile), bool(fromBytes));
        if (fromBytes)
            ExpectSameBlock(fromBytes, fromFile);
    }
}

TEST(CodecInPlace, DecodersThatWriteEveryRowLeaveNoStrayBytes)
{
    // JPEG and PNG land their rows in unfilled pictures: a reused block must not
    // show through in the padding, the palette or the header.
    QTemporaryDir dir;
    const ImageBuffer picture = Expected(1001, 700, 24);
    const ImageBuffer grey = Expected(1001, 700, 8);
    // libpng keeps the bits past the last pixel of a 1-bit row as it finds them.
    const ImageBuffer mono = Expected(9999, 2000, 1);
    for (const ImageBuffer* source : {&picture, &grey, &mono}) {
        const QString path = dir.filePath("lossless.png");
        ASSERT_EQ(WriteImageFile(path, *source, ""), 1);
        LeaveDirtyBlock(source->Size());
        ExpectSameBlock(*source, ReadImageFile(path, ""));
    }
    const QString jpeg = dir.filePath("photo.jpg");
    ASSERT_EQ(WriteImageFile(jpeg, picture, "/Q:90"), 1);
    const ImageBuffer clean = ReadImageFile(jpeg, "");
    ASSERT_TRUE(clean);
    LeaveDirtyBlock(clean.Size());
    ExpectSameBlock(clean, ReadImageFile(jpeg, ""));
}
