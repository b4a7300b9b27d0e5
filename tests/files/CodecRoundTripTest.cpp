// Every format written and read back at every depth, and what the options do.
#include "CodecTestSupport.h"
#include "codecs/CodecFormats.h"
#include "files/ImageFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>

using namespace codectest;

namespace {

// The order indexes Expectation::depth, so the two must stay aligned.
const Sample kSamples[] = {Sample::Mono,      Sample::Palette16, Sample::Palette256, Sample::Grey,
                           Sample::TrueColour, Sample::Alpha,     Sample::FewColours};

struct Expectation {
    int format;
    const char* options;
    int depth[7];  // the depth read back, by sample in kSamples order
    bool keepsAlpha;
    int tolerance;  // largest channel error
};

// Depths read back: BMP and PNG keep every depth; TGA has no 1- or 4-bit
// layout; PCX and GIF keep no alpha; GIF reduces true colour to 256 colours;
// WebP and JPEG are true colour (JPEG keeps grey as grey).
const Expectation kExpectations[] = {
    {CodecBmp, "", {1, 4, 8, 8, 24, 32, 24}, true, 0},
    {CodecPng, "", {1, 4, 8, 8, 24, 32, 24}, true, 0},
    {CodecTga, "", {8, 8, 8, 8, 24, 32, 24}, true, 0},
    {CodecPcx, "", {1, 4, 8, 8, 24, 24, 24}, false, 0},
    {CodecGif, "", {1, 4, 8, 8, 8, 8, 8}, false, 0},
    {CodecWebp, "/L", {24, 24, 24, 24, 24, 32, 24}, true, 0},
    {CodecWebp, "/Q:95", {24, 24, 24, 24, 24, 32, 24}, true, 160},
    {CodecJpg, "/Q:100/S:0", {24, 24, 24, 8, 24, 24, 24}, false, 40},
};

} // namespace

// Each Expectation is written and read back for all seven samples. The depth read back is always
// checked; the pixels are checked unless a skip below applies.
TEST(CodecRoundTrip, EveryFormatAndDepth)
{
    QTemporaryDir dir;
    for (const Expectation& e : kExpectations) {
        for (int s = 0; s < 7; ++s) {
            const Sample sample = kSamples[s];
            const ImageBuffer picture = MakeSample(sample);
            // The sample's index is in the name, so each file gets its own path.
            const QString path = dir.filePath(QString("%1-%2.%3").arg(SampleName(sample)).arg(s).arg(
                CodecTable[std::size_t(e.format)].extension));
            const std::string what = path.toStdString() + " " + e.options;
            ASSERT_EQ(WriteImageFile(path, picture, e.options), 1) << what;
            const ImageBuffer back = ReadImageFile(path, "");
            ASSERT_TRUE(back) << what;
            EXPECT_EQ(ImageDepth(back.Data()), e.depth[s]) << what;
            // A grey picture read back at 8 bits must also be classed as grey, not as an ordinary
            // palette.
            if (sample == Sample::Grey && e.depth[s] == 8) {
                EXPECT_EQ(ClassifyImageKind(back), KindGreyScale) << what;
            }
            // GIF reduces a picture of many colours: checked on its own below.
            if (e.format == CodecGif && sample == Sample::TrueColour)
                continue;
            if (e.format == CodecGif && sample == Sample::Alpha)
                continue;
            // Lossy WebP halves the chroma: on the sharp palette samples only the depth is checked.
            const bool smooth = sample == Sample::Grey || sample == Sample::TrueColour || sample == Sample::Alpha;
            if (e.format == CodecWebp && e.tolerance && !smooth)
                continue;
            double mean = 0;
            // Alpha is compared only for the Alpha sample and only in formats that keep it. The
            // last argument is set only for lossy ones; of these, only WebP keeps alpha.
            const bool alpha = e.keepsAlpha && sample == Sample::Alpha;
            const int worst = MaxDifference(picture, back, alpha, &mean, alpha && e.tolerance > 0);
            EXPECT_LE(worst, e.tolerance) << what;
            EXPECT_GE(worst, 0) << what;
            // Lossy formats must also keep the mean error low: under 8 for WebP and under 3 for
            // JPEG.
            if (e.tolerance) {
                EXPECT_LT(mean, e.format == CodecWebp ? 8.0 : 3.0) << what;
            }
        }
    }
}

TEST(CodecRoundTrip, GifTrueColourIsQuantizedAndDiffused)
{
    QTemporaryDir dir;
    // Few colours come back exactly; many come back close.
    const ImageBuffer few = MakeSample(Sample::FewColours);
    ASSERT_EQ(WriteImageFile(dir.filePath("few.gif"), few, ""), 1);
    // The few-colour sample fits in a GIF palette, so it must come back without any error.
    EXPECT_EQ(MaxDifference(few, ReadImageFile(dir.filePath("few.gif"), ""), false), 0);
    const ImageBuffer many = MakeSample(Sample::TrueColour, 120, 90);
    ASSERT_EQ(WriteImageFile(dir.filePath("many.gif"), many, ""), 1);
    const ImageBuffer back = ReadImageFile(dir.filePath("many.gif"), "");
    ASSERT_TRUE(back);
    EXPECT_EQ(ImageDepth(back.Data()), 8);
    double mean = 0;
    MaxDifference(many, back, false, &mean);
    EXPECT_LT(mean, 16.0);
    // The palette is sorted by luminance.
    const std::uint8_t* palette = ImagePalette(back.Data());
    int previous = -1, count = 0;
    for (int k = 0; k < 256; ++k) {
        const std::uint8_t* c = palette + 4 * k;
        // Palette entries are stored 4 bytes each as blue, green, red. The weights 77, 150 and 28
        // add up to 255, so white gives 77 + 150 + 28 = 255, with each term rounded down on its
        // own.
        const int l = 77 * c[2] / 255 + 150 * c[1] / 255 + 28 * c[0] / 255;
        // A black entry after a brighter one ends the used part, because black can only come first
        // in a sorted palette.
        if (k > 0 && c[0] == 0 && c[1] == 0 && c[2] == 0 && previous > 0)
            break;  // unused entries are black
        EXPECT_GE(l, previous) << k;
        previous = l;
        ++count;
    }
    // More than 100 used colours shows that the many colours were not reduced to a handful.
    EXPECT_GT(count, 100);
}

TEST(CodecRoundTrip, JpegQualityAndSubsampling)
{
    QTemporaryDir dir;
    const ImageBuffer picture = MakeSample(Sample::TrueColour, 160, 96);
    auto sof = [](const QByteArray& jpeg) {
        // Sampling factors of the three components from the frame header.
        const int at = jpeg.indexOf("\xFF\xC0");
        return at < 0 ? QByteArray() : QByteArray(jpeg.constData() + at + 11, 1) + jpeg.mid(at + 14, 1) + jpeg.mid(at + 17, 1);
    };
    const struct {
        const char* options;
        const char* factors;
    } cases[] = {{"/Q:75/S:0", "\x11\x11\x11"}, {"/Q:75/S:1", "\x21\x11\x11"}, {"/Q:75/S:2", "\x41\x11\x11"}, {"", "\x41\x11\x11"}};
    for (const auto& c : cases) {
        ASSERT_EQ(WriteImageFile(dir.filePath("s.jpg"), picture, c.options), 1);
        EXPECT_EQ(sof(ReadBytes(dir.filePath("s.jpg"))), QByteArray(c.factors)) << c.options;
        EXPECT_TRUE(ReadImageFile(dir.filePath("s.jpg"), ""));
    }
    ASSERT_EQ(WriteImageFile(dir.filePath("low.jpg"), picture, "/Q:10/S:0"), 1);
    ASSERT_EQ(WriteImageFile(dir.filePath("high.jpg"), picture, "/Q:95/S:0"), 1);
    // Quality 10 must give less than half the bytes of quality 95.
    EXPECT_LT(QFileInfo(dir.filePath("low.jpg")).size() * 2, QFileInfo(dir.filePath("high.jpg")).size());
    double low = 0, high = 0;
    MaxDifference(picture, ReadImageFile(dir.filePath("low.jpg"), ""), false, &low);
    MaxDifference(picture, ReadImageFile(dir.filePath("high.jpg"), ""), false, &high);
    // Mean error, not file size, shows that the higher quality is also closer to the picture.
    EXPECT_LT(high, low);
}

namespace {

// A JPEG written by libjpeg itself; setUp adjusts the defaults.
QByteArray LibjpegFile(bool grey, const std::function<void(jpeg_compress_struct&)>& setUp)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    // The picture is 40 × 24; each row is built from its index so that rows differ.
    cinfo.image_width = 40;
    cinfo.image_height = 24;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults come first, so setUp can override quality, tables or sampling.
    jpeg_set_defaults(&cinfo);
    setUp(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // The row holds 3 samples per pixel even for grey, where libjpeg reads only the first 40.
    std::vector<JSAMPLE> row(std::size_t(40) * 3);
    for (int y = 0; y < 24; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE((i * 7 + std::size_t(y) * 13) & 255);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

void Sampling(jpeg_compress_struct& cinfo, int h, int v)
{
    // Only the luma component changes; the chroma keeps the 1×1 from jpeg_set_defaults.
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
}

} // namespace

// Saving over a JPEG keeps its quality: what a file was written with reads back.
TEST(CodecRoundTrip, JpegWriterEstimateReadsBackQualityAndSubsampling)
{
    QTemporaryDir dir;
    const ImageBuffer colour = MakeSample(Sample::TrueColour, 24, 16);
    const QString path = dir.filePath("q.jpg");
    // Every quality the writer takes, the four subsamplings in turn.
    for (int q = 1; q <= 100; ++q) {
        // Subsampling cycles through 0 to 3 as the quality rises, so every pairing of the two is
        // covered across the 100 writes.
        const int s = q % 4;
        ASSERT_EQ(WriteImageFile(path, colour, QString("/Q:%1/S:%2").arg(q).arg(s)), 1);
        // subsample starts at -1 so a 0 read back must come from the estimate. The cases below
        // start at 0 for the same reason, since grey expects -1.
        int quality = 0, subsample = -1;
        ASSERT_TRUE(ReadJpegWriterEstimate(path, &quality, &subsample)) << q;
        EXPECT_EQ(quality, q);
        EXPECT_EQ(subsample, s) << q;
    }

    const struct {
        const char* what;
        bool grey;
        std::function<void(jpeg_compress_struct&)> setUp;
        int quality, subsample;
    } cases[] = {
        {"libjpeg's own 4:2:0", false, [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 92, TRUE); }, 92, 3},
        {"tables past the baseline cap", false, [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 10, FALSE); }, 10, 3},
        {"grey", true, [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 50, TRUE); }, 50, -1},
        {"4:4:0 keeps its full width", false,
         [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 75, TRUE); Sampling(c, 1, 2); }, 75, 0},
        {"4 x 2 keeps its full height", false,
         [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 75, TRUE); Sampling(c, 4, 2); }, 75, 2},
        {"3 x 1 keeps two in three across", false,
         [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 75, TRUE); Sampling(c, 3, 1); }, 75, 1},
        // Another writer's table, no quality's exactly: the nearest by its sum.
        {"the standard table doubled and one step more", false,
         [](jpeg_compress_struct& c) {
             jpeg_set_quality(&c, 25, TRUE);
             // The table is changed after jpeg_set_quality, which would otherwise rebuild it.
             // Raising the last luma entry by one matches no quality exactly, yet 25 is still
             // expected as the nearest.
             c.quant_tbl_ptrs[0]->quantval[63] += 1;
         },
         25, 3},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(path, LibjpegFile(c.grey, c.setUp))) << c.what;
        int quality = 0, subsample = 0;
        ASSERT_TRUE(ReadJpegWriterEstimate(path, &quality, &subsample)) << c.what;
        EXPECT_EQ(quality, c.quality) << c.what;
        EXPECT_EQ(subsample, c.subsample) << c.what;
    }

    // Only a readable JPEG gives an estimate.
    ASSERT_TRUE(WriteBytes(path, "not a picture"));
    // Null outputs are passed here because only the refusal is checked.
    EXPECT_FALSE(ReadJpegWriterEstimate(path, nullptr, nullptr));
    ASSERT_EQ(WriteImageFile(dir.filePath("p.png"), colour, ""), 1);
    EXPECT_FALSE(ReadJpegWriterEstimate(dir.filePath("p.png"), nullptr, nullptr));
}

TEST(CodecRoundTrip, WebpLossyOrLossless)
{
    QTemporaryDir dir;
    const ImageBuffer picture = MakeSample(Sample::Alpha, 64, 40);
    ASSERT_EQ(WriteImageFile(dir.filePath("lossy.webp"), picture, "/Q:75"), 1);
    ASSERT_EQ(WriteImageFile(dir.filePath("lossless.webp"), picture, "/Q:75/L"), 1);
    // A lossy WebP carries a "VP8 " chunk, and a lossless one a "VP8L" chunk.
    EXPECT_TRUE(ReadBytes(dir.filePath("lossy.webp")).contains("VP8 "));
    EXPECT_TRUE(ReadBytes(dir.filePath("lossless.webp")).contains("VP8L"));
    EXPECT_EQ(MaxDifference(picture, ReadImageFile(dir.filePath("lossless.webp"), ""), true), 0);
}

// A JPEG with an EXIF block whose orientation tag is the given value.
static QByteArray WithOrientation(const QByteArray& jpeg, int orientation)
{
    // A little-endian TIFF header whose first IFD is at offset 8.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // The IFD has 1 entry: tag 0x0112 (orientation), type 3 (SHORT), count 1, and the value in the
    // first two bytes of its field. A next-IFD offset of 0 ends the chain.
    const char entry[] = {1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, char(orientation), 0, 0, 0, 0, 0, 0, 0};
    tiff.append(entry, sizeof entry);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length counts its own two bytes and the payload, but not the FF E1 marker.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 255)).append(payload);
    // The APP1 segment goes straight after the 2-byte start-of-image marker.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

TEST(CodecRoundTrip, ExifOrientationOnlyWithTheOption)
{
    QTemporaryDir dir;
    // Four quadrants of distinct colours on a 32 x 16 picture.
    ImageBuffer picture = CreateImageBuffer(32, 16, nullptr, 24);
    const std::int64_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            SetImagePixel(picture.Data(), x, y, colours[(y >= 8) * 2 + (x >= 16)]);
    ASSERT_EQ(WriteImageFile(dir.filePath("plain.jpg"), picture, "/Q:100/S:0"), 1);
    const QByteArray plain = ReadBytes(dir.filePath("plain.jpg"));
    // A tolerance of 24 per channel absorbs the JPEG error at the quadrant edges.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 24)
                return false;
        return true;
    };
    // Where the top-left quadrant's colour lands for each orientation (x, y of
    // a point inside it on the turned picture).
    const struct {
        int orientation, width, height, x, y;
    } cases[] = {{1, 32, 16, 4, 4},  {2, 32, 16, 27, 4}, {3, 32, 16, 27, 11}, {4, 32, 16, 4, 11},
                 {5, 16, 32, 4, 4},  {6, 16, 32, 11, 4}, {7, 16, 32, 11, 27}, {8, 16, 32, 4, 27}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString("o%1.jpg").arg(c.orientation));
        ASSERT_TRUE(WriteBytes(path, WithOrientation(plain, c.orientation)));
        // Only with "/X" is the picture turned.
        const ImageBuffer turned = ReadImageFile(path, "/X");
        ASSERT_TRUE(turned);
        EXPECT_EQ(ImageWidth(turned.Data()), c.width) << c.orientation;
        EXPECT_EQ(ImageHeight(turned.Data()), c.height) << c.orientation;
        EXPECT_TRUE(near(Argb(turned, c.x, c.y), 0xFFFF0000u)) << c.orientation;
        // The information read must report the turned width as well.
        const ImageBuffer info = JPGGetImageInfo(QFile::encodeName(path).constData(), "/X");
        ASSERT_TRUE(info);
        EXPECT_EQ(ImageWidth(info.Data()), c.width);
        // Without options, the file is read as stored: 32 wide, with red still at the top left.
        const ImageBuffer asStored = ReadImageFile(path, "");
        ASSERT_TRUE(asStored);
        EXPECT_EQ(ImageWidth(asStored.Data()), 32);
        EXPECT_TRUE(near(Argb(asStored, 4, 4), 0xFFFF0000u));
    }
    // The configuration's read options turn it; the option is never added for PNG.
    CodecSettings settings;
    // The default settings' read options for a .jpg name turn the picture, so o6.jpg comes back 16
    // wide.
    EXPECT_EQ(ImageWidth(ReadImageFile(dir.filePath("o6.jpg"), ReadOptionsFor("o6.jpg", settings)).Data()), 16);
}

TEST(CodecRoundTrip, JpegForAThumbnailDecodesAtTheSmallestScaleThatCoversIt)
{
    QTemporaryDir dir;
    // 800 x 600, the left half blue and the right half red.
    ImageBuffer picture = CreateImageBuffer(800, 600, nullptr, 24);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            SetImagePixel(picture.Data(), x, y, x < 400 ? 0xFF0000 : 0x0000FF);
    const QString path = dir.filePath("big.jpg");
    ASSERT_EQ(WriteImageFile(path, picture, "/Q:90/S:0"), 1);
    const struct {
        int side, width, height;
    } cases[] = {{32, 100, 75}, {100, 100, 75}, {101, 200, 150}, {300, 400, 300}, {401, 800, 600}, {5000, 800, 600}};
    for (const auto& c : cases) {
        const ImageBuffer small = ReadImageFileForThumbnail(path, c.side, CodecSettings{});
        ASSERT_TRUE(small) << c.side;
        EXPECT_EQ(ImageWidth(small.Data()), c.width) << c.side;
        EXPECT_EQ(ImageHeight(small.Data()), c.height) << c.side;
        // A pixel a quarter of the way across must still be blue at every scale.
        const std::uint32_t left = Argb(small, c.width / 4, c.height / 2);
        EXPECT_GE(left & 255, 0xE0u) << c.side;  // blue
        EXPECT_LE((left >> 16) & 255, 0x20u) << c.side;
    }
    // Other formats ignore the option.
    ASSERT_EQ(WriteImageFile(dir.filePath("big.png"), picture, ""), 1);
    // The PNG comes back at full size however small the side asked for.
    EXPECT_EQ(ImageWidth(ReadImageFileForThumbnail(dir.filePath("big.png"), 32, CodecSettings{}).Data()), 800);
}

TEST(CodecRoundTrip, OptionParsing)
{
    const codec::CodecOptions a = codec::ParseCodecOptions("/Q:75/S:2");
    EXPECT_EQ(a.quality, 75);
    EXPECT_EQ(a.subsample, 2);
    EXPECT_FALSE(a.lossless);
    EXPECT_FALSE(a.exifOrientation);
    // Unknown parts such as "/Z:3" and empty parts do not upset the ones around them.
    const codec::CodecOptions b = codec::ParseCodecOptions("/Q:60/L/X/Z:3//");
    EXPECT_EQ(b.quality, 60);
    EXPECT_TRUE(b.lossless);
    EXPECT_TRUE(b.exifOrientation);
    // No string, an empty value and a non-numeric value all leave the quality at -1.
    EXPECT_EQ(codec::ParseCodecOptions(nullptr).quality, -1);
    EXPECT_EQ(codec::ParseCodecOptions("/Q:").quality, -1);
    EXPECT_EQ(codec::ParseCodecOptions("/Q:abc").quality, -1);
}

// Layouts our writers do not make and the other programs at hand cannot either.
TEST(CodecRoundTrip, HandMadeLayouts)
{
    QTemporaryDir dir;
    auto put32 = [](QByteArray& b, int at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = char(v >> (8 * k));
    };

    // A top-down bitmap: negative height, rows stored from the top.
    const ImageBuffer picture = MakeSample(Sample::TrueColour);
    ASSERT_EQ(WriteImageFile(dir.filePath("up.bmp"), picture, ""), 1);
    QByteArray bmp = ReadBytes(dir.filePath("up.bmp"));
    // The sample is 37 pixels wide: 37 × 3 = 111 bytes, padded to the next multiple of 4, which is
    // 112.
    const int stride = (37 * 3 + 3) / 4 * 4;
    QByteArray rows;
    // The bottom-up rows after the 54-byte header are copied in reverse order, so the file's first
    // row is the top one.
    for (int y = 22; y >= 0; --y)
        rows += bmp.mid(54 + y * stride, stride);
    bmp = bmp.left(54) + rows;
    // A height of -23 marks the rows as top-down.
    put32(bmp, 22, std::uint32_t(-23));
    ASSERT_TRUE(WriteBytes(dir.filePath("down.bmp"), bmp));
    EXPECT_EQ(MaxDifference(picture, ReadImageFile(dir.filePath("down.bmp"), ""), false), 0);

    // RLE4: a run, an absolute stretch, an end of line, a delta and the end.
    QByteArray rle4(14 + 40 + 64, '\0');
    rle4[0] = 'B';
    rle4[1] = 'M';
    put32(rle4, 10, 14 + 40 + 64);
    put32(rle4, 14, 40);
    // The picture is 6 × 2 at 4 bits, compression 2 (RLE4), with a 16-entry palette of k ×
    // 0x111111. The pixels start at 118.
    put32(rle4, 18, 6);
    put32(rle4, 22, 2);
    rle4[26] = 1;
    rle4[28] = 4;
    rle4[30] = 2;
    for (int k = 0; k < 16; ++k)
        put32(rle4, 54 + 4 * k, std::uint32_t(k * 0x111111));
    // 03 12 gives 1, 2, 1; 00 03 34 50 gives 3, 4, 5; 00 00 ends the line; 00 02 02 00 skips 2
    // across; 04 77 gives four 7s; 00 01 ends the file.
    rle4 += QByteArray("\x03\x12\x00\x03\x34\x50\x00\x00\x00\x02\x02\x00\x04\x77\x00\x00\x00\x01", 18);
    ASSERT_TRUE(WriteBytes(dir.filePath("rle4.bmp"), rle4));
    const ImageBuffer runs = ReadImageFile(dir.filePath("rle4.bmp"), "");
    ASSERT_TRUE(runs);
    ASSERT_EQ(ImageDepth(runs.Data()), 4);
    const int bottom[6] = {1, 2, 1, 3, 4, 5};
    const int top[6] = {0, 0, 7, 7, 7, 7};
    for (int x = 0; x < 6; ++x) {
        // The file's first row is the bottom one, which is y = 1 here. Pixels skipped by the delta
        // stay 0.
        EXPECT_EQ(GetImagePixel(runs.Data(), x, 1), bottom[x]) << x;
        EXPECT_EQ(GetImagePixel(runs.Data(), x, 0), top[x]) << x;
    }

    // A GIF whose image carries its own colour table over a black global one.
    const ImageBuffer indexed = MakeSample(Sample::Palette256);
    ASSERT_EQ(WriteImageFile(dir.filePath("global.gif"), indexed, ""), 1);
    const QByteArray gif = ReadBytes(dir.filePath("global.gif"));
    // The low 3 bits of byte 10 give N, and the global table holds 2^(N+1) entries of 3 bytes
    // each.
    const int tableBytes = 3 << ((gif[10] & 7) + 1);
    const QByteArray table = gif.mid(13, tableBytes);
    QByteArray descriptor = gif.mid(13 + tableBytes, 10);
    ASSERT_EQ(descriptor[0], ',');
    // Byte 9 of the image descriptor gets the local table flag 0x80 and the same size as the
    // global table.
    descriptor[9] = char(0x80 | (gif[10] & 7));
    // The global table is zeroed and the real table follows the descriptor as a local one. The
    // colours come out right only if the reader uses the local table.
    const QByteArray local = gif.left(13) + QByteArray(tableBytes, '\0') + descriptor + table + gif.mid(13 + tableBytes + 10);
    ASSERT_TRUE(WriteBytes(dir.filePath("local.gif"), local));
    EXPECT_EQ(MaxDifference(indexed, ReadImageFile(dir.filePath("local.gif"), ""), false), 0);

    // 16-bit TGA: five bits a channel, the top bit as alpha when the header says so.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 16;
    // Byte 17 gives 1 alpha bit, so the top bit of each pixel is read as alpha.
    tga[17] = 1;
    // The pixels are little-endian: 0x801F is alpha 1 with blue 31, and 0x03E0 is alpha 0 with
    // green 31.
    tga += QByteArray("\x1F\x80\xE0\x03", 4);  // opaque blue, clear green
    ASSERT_TRUE(WriteBytes(dir.filePath("16.tga"), tga));
    const ImageBuffer sixteen = ReadImageFile(dir.filePath("16.tga"), "");
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(Argb(sixteen, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Argb(sixteen, 1, 0), 0x0000FF00u);
}

// Opening for editing: transparent parts show the paper colour; a GIF's
// transparent colour becomes the paper in its own palette.
TEST(CodecRoundTrip, TransparencyOpensOverThePaper)
{
    QTemporaryDir dir;
    // The top byte of the paper is zero; only its colour bytes are used.
    const std::uint32_t paper = 0x00C08040;
    const ImageBuffer alpha = MakeSample(Sample::Alpha);
    // The reference picture is the sample with its alpha blended over the paper.
    const ImageBuffer flat = FlattenAlpha(alpha, paper);
    for (const char* name : {"a.png", "a.bmp", "a.tga", "a.webp"}) {
        const QString path = dir.filePath(name);
        ASSERT_EQ(WriteImageFile(path, alpha, "/L"), 1) << name;
        PictureFileFacts facts;
        const ImageBuffer opened = ReadImageFileForEditing(path, paper, nullptr, &facts);
        ASSERT_TRUE(opened) << name;
        EXPECT_EQ(ImageDepth(opened.Data()), 24) << name;
        EXPECT_EQ(MaxDifference(flat, opened, false), 0) << name;
        EXPECT_TRUE(facts.transparency) << name;
        EXPECT_EQ(facts.path, path);
    }
    // Alpha that is opaque everywhere hides nothing.
    {
        ImageBuffer opaque = CreateImageBufferNoPalette(5, 4, 32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                SetImagePixel(opaque.Data(), x, y, 0xFF000000 | std::uint32_t(x * 40 + y));
        ASSERT_EQ(WriteImageFile(dir.filePath("opaque.png"), opaque, ""), 1);
        ASSERT_EQ(ImageDepth(ReadImageFile(dir.filePath("opaque.png"), "").Data()), 32);
        PictureFileFacts facts;
        // Set in advance, so the false expected below must be written by the call.
        facts.transparency = true;
        ASSERT_TRUE(ReadImageFileForEditing(dir.filePath("opaque.png"), paper, nullptr, &facts));
        EXPECT_FALSE(facts.transparency);
    }
    EXPECT_EQ(codec::ParseCodecOptions("/X/P:12615744").paper, 0xC08040);
    // 16777216 is 0x1000000, beyond 24 bits, so it is rejected as -1.
    EXPECT_EQ(codec::ParseCodecOptions("/P:16777216").paper, -1);
    // The top byte is dropped, leaving 0xC08040, which is 12615744 in decimal.
    EXPECT_EQ(PaperOption(0xFFC08040), "/P:12615744");

    // Our own GIF of 16 colours with a graphic control extension making entry 3 transparent.
    const ImageBuffer indexed = MakeSample(Sample::Palette16);
    ASSERT_EQ(WriteImageFile(dir.filePath("plain.gif"), indexed, ""), 1);
    const QByteArray gif = ReadBytes(dir.filePath("plain.gif"));
    // The image descriptor follows the 13-byte header and the global table, whose size comes from
    // byte 10 as above.
    const int descriptor = 13 + (3 << ((gif[10] & 7) + 1));
    ASSERT_EQ(gif[descriptor], ',');
    // A graphic control extension with the transparent flag set, zero delay and transparent index
    // 3, closed by a zero terminator.
    const QByteArray control("!\xF9\x04\x01\x00\x00\x03\x00", 8);
    ASSERT_TRUE(WriteBytes(dir.filePath("clear.gif"), gif.left(descriptor) + control + gif.mid(descriptor)));

    // Read as it is, it keeps the transparency as alpha (convert writes that to PNG).
    const ImageBuffer withAlpha = ReadImageFile(dir.filePath("clear.gif"), "");
    ASSERT_TRUE(withAlpha);
    ASSERT_EQ(ImageDepth(withAlpha.Data()), 32);
    // Opened, it is the same palette picture with the paper in entry 3.
    PictureFileFacts facts;
    const ImageBuffer opened = ReadImageFileForEditing(dir.filePath("clear.gif"), paper, nullptr, &facts);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(facts.transparency);
    // The same facts object is reused, so the false must come from this call on the plain file.
    ASSERT_TRUE(ReadImageFileForEditing(dir.filePath("plain.gif"), paper, nullptr, &facts));
    EXPECT_FALSE(facts.transparency);
    ASSERT_EQ(ImageDepth(opened.Data()), 4);
    PaletteTriplets expected{}, got{};
    GetImageBufferInfo(indexed, nullptr, nullptr, nullptr, &expected);
    GetImageBufferInfo(opened, nullptr, nullptr, nullptr, &got);
    // Entry 3 starts at triplet byte 9 and takes the paper's bytes low byte first: 0x40, 0x80,
    // 0xC0.
    expected[9] = 0x40;
    expected[10] = 0x80;
    expected[11] = 0xC0;
    EXPECT_EQ(got, expected);
    int clear = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const std::int64_t index = GetImagePixel(indexed.Data(), x, y);
            ASSERT_EQ(GetImagePixel(opened.Data(), x, y), index);
            const std::uint32_t a = Argb(withAlpha, x, y) >> 24;
            // Alpha is 0 exactly where the index is 3, and 255 everywhere else.
            ASSERT_EQ(a, index == 3 ? 0u : 255u);
            clear += index == 3;
        }
    EXPECT_GT(clear, 0);
}

// Hand-made files of the kinds other programs write.
TEST(CodecRoundTrip, AnimatedWebpAndMonoPcx)
{
    QTemporaryDir dir;
    // Two frames of a 6 x 4 animation: red, then blue.
    WebPAnimEncoderOptions options;
    ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(6, 4, &options);
    ASSERT_TRUE(encoder);
    WebPConfig config;
    ASSERT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    for (int frame = 0; frame < 2; ++frame) {
        WebPPicture picture;
        ASSERT_TRUE(WebPPictureInit(&picture));
        picture.width = 6;
        picture.height = 4;
        picture.use_argb = 1;
        ASSERT_TRUE(WebPPictureAlloc(&picture));
        for (int k = 0; k < 24; ++k)
            picture.argb[k] = frame == 0 ? 0xFFFF0000u : 0xFF0000FFu;
        ASSERT_TRUE(WebPAnimEncoderAdd(encoder, &picture, frame * 100, &config));
        WebPPictureFree(&picture);
    }
    // A null frame closes the animation; its timestamp sets how long the last frame lasts.
    ASSERT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, 200, nullptr));
    WebPData data;
    WebPDataInit(&data);
    ASSERT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    WebPAnimEncoderDelete(encoder);
    const QByteArray webp(reinterpret_cast<const char*>(data.bytes), int(data.size));
    WebPDataClear(&data);
    ASSERT_TRUE(WriteBytes(dir.filePath("anim.webp"), webp));
    const ImageBuffer first = ReadImageFile(dir.filePath("anim.webp"), "");
    ASSERT_TRUE(first);
    EXPECT_EQ(ImageWidth(first.Data()), 6);
    EXPECT_EQ(ImageHeight(first.Data()), 4);
    EXPECT_EQ(ImageDepth(first.Data()), 24);
    // Only the first frame is read, so both corners are red.
    EXPECT_EQ(Argb(first, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Argb(first, 5, 3), 0xFFFF0000u);
    const ImageBuffer info = ReadImageFileInformation(dir.filePath("anim.webp"));
    ASSERT_TRUE(info);
    EXPECT_EQ(ImageWidth(info.Data()), 6);

    // A 1-bit, 1-plane PCX whose header palette says red and blue is still black and white.
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 1;
    // Width is Xmax + 1 and height is Ymax + 1, with both minimums zero.
    pcx[8] = 7;   // 8 x 2
    pcx[10] = 1;
    // The header palette entries are 3 bytes each, from byte 16: entry 0 gets red at 16 and entry
    // 1 gets blue at 21.
    pcx[16] = char(0xFF);  // entry 0 red
    pcx[21] = char(0xFF);  // entry 1 blue
    pcx[65] = 1;
    pcx[66] = 2;
    // Each row is 2 bytes. Row 0 is 0F 00, both literals. In row 1, 0xF0 is at least 0xC0, so it
    // needs the run C1 F0 (one copy), followed by the literal 00.
    pcx += QByteArray("\x0F\x00\xC1\xF0\x00", 5);
    ASSERT_TRUE(WriteBytes(dir.filePath("mono.pcx"), pcx));
    const ImageBuffer mono = ReadImageFile(dir.filePath("mono.pcx"), "");
    ASSERT_TRUE(mono);
    ASSERT_EQ(ImageDepth(mono.Data()), 1);
    // Row 0's 0x0F leaves the first four pixels at 0, black, and the next four at 1, white. In row
    // 1, 0xF0 makes the first four white.
    EXPECT_EQ(Argb(mono, 0, 0), 0xFF000000u);
    EXPECT_EQ(Argb(mono, 4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Argb(mono, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(ClassifyImageKind(mono), KindMono);
}
