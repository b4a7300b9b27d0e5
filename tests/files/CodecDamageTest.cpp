// Damaged, cut, hostile and foreign files give none, without crashing.
#include "CodecTestSupport.h"
#include "codecs/CodecFormats.h"
#include "files/ImageFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <jpeglib.h>

using namespace codectest;

namespace {

using Decoder = ImageBuffer (*)(const std::uint8_t*, std::size_t, const codec::CodecOptions&, bool);
// Looked up by format number, both here and as kDecoders[CodecJpg] further down, so the entries
// must stay in the same order as those numbers.
const Decoder kDecoders[CodecCount] = {codec::DecodeJpeg, codec::DecodeBmp, codec::DecodeGif, codec::DecodePcx,
                                       codec::DecodeTga,  codec::DecodePng, codec::DecodeWebp};

// The default "/X" turns on EXIF orientation, as OptionParsing checks. The trailing false asks for
// the whole picture; ProgressiveJpegCountsTheDecodersBuffer passes true for its information-only
// read.
ImageBuffer Decode(int format, const QByteArray& bytes, const char* options = "/X")
{
    return kDecoders[format](reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                             codec::ParseCodecOptions(options), false);
}

// Good files of every format, in the depths that take different paths.
std::vector<std::pair<int, QByteArray>> GoodFiles(const QString& folder)
{
    // One pair per format and sample, holding the format number and the file's bytes, so later
    // tests know which decoder made sense of them.
    std::vector<std::pair<int, QByteArray>> files;
    for (int f = 0; f < CodecCount; ++f)
        for (Sample s : {Sample::Mono, Sample::Palette16, Sample::Palette256, Sample::TrueColour, Sample::Alpha}) {
            // All five samples of a format share one path; each write overwrites the last, which
            // is harmless because the bytes are read back straight after.
            const QString path = folder + "/good." + CodecTable[std::size_t(f)].extension;
            // Only writes that return 1 are kept. CutFilesGiveNone asserts that all 5 × CodecCount
            // arrived, so a writer failure shows up there. WebP is given "/L" for the 16-colour
            // palette sample only.
            if (WriteImageFile(path, MakeSample(s), f == CodecWebp && s == Sample::Palette16 ? "/L" : "") == 1)
                files.emplace_back(f, ReadBytes(path));
        }
    return files;
}

std::uint32_t Crc32(const QByteArray& bytes)
{
    // Bitwise reflected CRC-32, the checksum PNG chunks carry: start with all bits set, fold in
    // each byte, invert at the end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

TEST(CodecDamage, CutFilesGiveNone)
{
    QTemporaryDir dir;
    const auto files = GoodFiles(dir.path());
    ASSERT_EQ(files.size(), std::size_t(CodecCount) * 5);
    for (const auto& [format, bytes] : files) {
        // The whole file must decode first, so any refusal below is caused by the cut and not by
        // the file.
        ASSERT_TRUE(Decode(format, bytes)) << format;
        // Anywhere inside the pixel data, and inside the header.
        for (int keep : {int(bytes.size()) / 2, int(bytes.size()) * 3 / 4, 30, 12, 3, 0})
            EXPECT_FALSE(Decode(format, bytes.left(keep))) << format << " cut to " << keep << " of " << bytes.size();
    }
}

TEST(CodecDamage, EveryCutSurvives)
{
    QTemporaryDir dir;
    // The step is 1 + size/97, giving about a hundred cut points per file; a 970-byte file is cut
    // at 0, 11, 22 and so on.
    for (const auto& [format, bytes] : GoodFiles(dir.path()))
        for (int keep = 0; keep < bytes.size(); keep += 1 + int(bytes.size()) / 97)
            Decode(format, bytes.left(keep));  // no crash, no leak, no read past the end
}

TEST(CodecDamage, FlippedBytesSurvive)
{
    QTemporaryDir dir;
    // A fixed seed makes every run flip the same bytes, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (const auto& [format, bytes] : GoodFiles(dir.path()))
        for (int round = 0; round < 60; ++round) {
            QByteArray damaged = bytes;
            // From 1 to 8 bytes are overwritten with random values in each of the 60 rounds.
            const int flips = 1 + int(random() % 8);
            for (int k = 0; k < flips; ++k) {
                // Mostly in the first bytes, where the headers are.
                const int span = round % 2 ? int(damaged.size()) : std::min<int>(int(damaged.size()), 64);
                // Odd rounds may hit any byte. Even rounds stay within the first 64 bytes, or the
                // whole file if it is shorter. span is never zero, because every good file has
                // bytes.
                damaged[int(random() % unsigned(span))] = char(random());
            }
            // Only survival is checked here: damaged bytes may still make a readable picture.
            Decode(format, damaged);
        }
}

TEST(CodecDamage, ForeignFilesGiveNone)
{
    QTemporaryDir dir;
    const auto files = GoodFiles(dir.path());
    // Plain text, a block of zeros and every other format's good file must all be refused by each
    // reader.
    const QByteArray text = "This is not a picture at all.\nJust some text that goes on for a while.\n";
    for (int reader = 0; reader < CodecCount; ++reader) {
        EXPECT_FALSE(Decode(reader, text)) << reader;
        EXPECT_FALSE(Decode(reader, QByteArray(4000, '\0'))) << reader;
        for (const auto& [format, bytes] : files)
            if (format != reader) {
                EXPECT_FALSE(Decode(reader, bytes)) << "reader " << reader << " on format " << format;
            }
    }
    // Through the table: a PNG file named .jpg.
    ASSERT_EQ(WriteImageFile(dir.filePath("real.png"), MakeSample(Sample::TrueColour), ""), 1);
    // ReadImageFile picks its reader from the name, so the PNG bytes go to the JPEG reader and
    // must be refused there.
    QFile::copy(dir.filePath("real.png"), dir.filePath("named.jpg"));
    EXPECT_FALSE(ReadImageFile(dir.filePath("named.jpg"), "/X"));
}

TEST(CodecDamage, HugeSizesAreRefusedAtOnce)
{
    // The header is built by hand, in little-endian fields: 10 is the pixel offset, 14 the header
    // size, 18 and 22 width and height, 26 planes, 28 bits per pixel, and 30 the compression.
    QTemporaryDir dir;
    // BMP: 100000 x 100000 at 24 bits in a file of a few bytes.
    QByteArray bmp(54 + 16, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    auto put32 = [](QByteArray& b, int at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = char(v >> (8 * k));
    };
    // The pixels would start at 54 and the 16 bytes after the header are all there is, far too few
    // for 100000 × 100000 pixels at 24 bits.
    put32(bmp, 10, 54);
    put32(bmp, 14, 40);
    put32(bmp, 18, 100000);
    put32(bmp, 22, 100000);
    bmp[26] = 1;
    bmp[28] = 24;
    EXPECT_FALSE(Decode(CodecBmp, bmp));
    bmp[30] = 1;  // RLE8 at 8 bits: no honest run codes that many pixels
    bmp[28] = 8;
    EXPECT_FALSE(Decode(CodecBmp, bmp));

    // PNG: a valid header chunk claiming 1000000 x 1000000.
    QByteArray png;
    WriteImageFile(dir.filePath("s.png"), MakeSample(Sample::TrueColour), "");
    png = ReadBytes(dir.filePath("s.png"));
    // put32 writes the low byte first, so 0x40420F00 lands as 00 0F 42 40, the big-endian 1000000.
    // Bytes 16 to 23 are the IHDR width and height.
    put32(png, 16, 0x40420F00);  // big-endian 1000000
    put32(png, 20, 0x40420F00);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12. It is stored
    // big-endian at 29 to 32, so the decoder sees a consistent header and must refuse on size
    // alone.
    const std::uint32_t crc = Crc32(png.mid(12, 17));
    png[29] = char(crc >> 24);
    png[30] = char(crc >> 16);
    png[31] = char(crc >> 8);
    png[32] = char(crc);
    EXPECT_FALSE(Decode(CodecPng, png));

    // GIF: a 65535 x 65535 screen and frame.
    WriteImageFile(dir.filePath("s.gif"), MakeSample(Sample::Palette256), "");
    QByteArray gif = ReadBytes(dir.filePath("s.gif"));
    // Bytes 6 to 9 are the logical screen width and height, little-endian, here each 0xFFFF.
    gif[6] = gif[7] = gif[8] = gif[9] = char(0xFF);
    EXPECT_FALSE(Decode(CodecGif, gif));

    // TGA and PCX: the largest sizes their headers hold.
    WriteImageFile(dir.filePath("s.tga"), MakeSample(Sample::TrueColour), "");
    QByteArray tga = ReadBytes(dir.filePath("s.tga"));
    // Bytes 12 to 15 are the TGA width and height, set to 65535 each.
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);
    EXPECT_FALSE(Decode(CodecTga, tga));
    // Image type 10 is run-length true colour, so the size has to be refused before any run is
    // read too.
    tga[2] = 10;  // run-length coded
    EXPECT_FALSE(Decode(CodecTga, tga));
    WriteImageFile(dir.filePath("s.pcx"), MakeSample(Sample::TrueColour), "");
    QByteArray pcx = ReadBytes(dir.filePath("s.pcx"));
    // Bytes 8 to 11 are the PCX Xmax and Ymax, giving 65536 on each side; 66 and 67 are the bytes
    // per line, raised to match.
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = char(0xFF);
    pcx[66] = pcx[67] = char(0xFF);
    EXPECT_FALSE(Decode(CodecPcx, pcx));

    // JPEG: a frame header claiming 65000 x 65000.
    WriteImageFile(dir.filePath("s.jpg"), MakeSample(Sample::TrueColour), "");
    QByteArray jpg = ReadBytes(dir.filePath("s.jpg"));
    // The first baseline frame marker. Its height sits at +5 and +6 and its width at +7 and +8,
    // both big-endian.
    const int sof = int(jpg.indexOf("\xFF\xC0"));
    ASSERT_GT(sof, 0);
    // The bytes 0xFD 0xE8 give 65000 for each side.
    jpg[sof + 5] = jpg[sof + 7] = char(0xFD);
    jpg[sof + 6] = jpg[sof + 8] = char(0xE8);
    EXPECT_FALSE(Decode(CodecJpg, jpg));
}

namespace {

// A 2000 x 2000 JPEG at 4:4:4, baseline or progressive.
QByteArray MakeJpeg(bool progressive)
{
    // libjpeg's standard error manager is installed before the compressor is created.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates out and grows it as it writes; size holds the length once compression is
    // finished.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = cinfo.image_height = 2000;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Sampling factors of 1 for every component keep the chroma at full resolution (4:4:4), so
    // nothing is subsampled.
    for (int c = 0; c < 3; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(2000 * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t k = 0; k < row.size(); ++k)
            row[k] = static_cast<unsigned char>((k * 7 + cinfo.next_scanline * 3) & 255);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the compressor is destroyed and out is freed.
    const QByteArray bytes(reinterpret_cast<const char*>(out), int(size));
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

} // namespace

// A progressive JPEG keeps every coefficient until its last scan: twice a 24-bit
// picture's size on top of the picture. The memory check counts it.
TEST(CodecDamage, ProgressiveJpegCountsTheDecodersBuffer)
{
    // Both files hold the same 2000 × 2000 picture; only the scan layout differs.
    const QByteArray baseline = MakeJpeg(false), progressive = MakeJpeg(true);
    // The picture takes 12 MB, the coefficients 24 MB more.
    codec::SetCodecMemoryLimit(40u << 20);
    // The results are kept in bools so the process-wide limit can be reset right after the three
    // decodes it is meant for, before any check runs.
    const bool baselineRead = bool(Decode(CodecJpg, baseline));
    const bool progressiveRead = bool(Decode(CodecJpg, progressive));
    // With the last argument true and default options, only the header is read, so the progressive
    // file still passes under the limit.
    const bool progressiveInfo = bool(kDecoders[CodecJpg](reinterpret_cast<const std::uint8_t*>(progressive.constData()),
                                                            std::size_t(progressive.size()), {}, true));
    codec::SetCodecMemoryLimit(0);
    EXPECT_TRUE(baselineRead);
    EXPECT_FALSE(progressiveRead);
    EXPECT_TRUE(progressiveInfo);
    // After the limit is reset to 0, the same progressive file is expected to decode.
    EXPECT_TRUE(Decode(CodecJpg, progressive));
}
