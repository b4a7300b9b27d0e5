// Files made by other programs open with their pixels, and other programs see
// the pixels of the files we write. Pillow and ImageMagick do the other side;
// without them the tests are skipped.
#include "CodecTestSupport.h"
#include "files/ImageFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace codectest;

namespace {

bool HaveOtherPrograms()
{
    // Both Python with PIL and the convert command must be present; otherwise the tests skip.
    return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1 && convert -version >/dev/null 2>&1") == 0;
}

bool RunScript(const QString& arguments)
{
    // The script path comes in through VEXLEY_INTEROP_SCRIPT, and the arguments are passed through
    // the shell unquoted.
    const QString command = QStringLiteral("/usr/bin/python3 %1 %2").arg(VEXLEY_INTEROP_SCRIPT, arguments);
    return std::system(command.toLocal8Bit().constData()) == 0;
}

// A .rgba file as a 32-bit picture.
ImageBuffer ReadRgba(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    // The header is 8 bytes: width in bytes 0 and 1 and height in bytes 4 and 5, little-endian, so
    // each side is at most 65535.
    if (bytes.size() < 8)
        return {};
    const std::int32_t w = std::int32_t(std::uint8_t(bytes[0]) | std::uint8_t(bytes[1]) << 8);
    const std::int32_t h = std::int32_t(std::uint8_t(bytes[4]) | std::uint8_t(bytes[5]) << 8);
    // The pixel bytes must be exactly width × height × 4, so a short or padded file is rejected.
    if (bytes.size() != 8 + qsizetype(w) * h * 4)
        return {};
    // Each pixel is packed with the file's first byte, red, lowest and alpha highest, the order
    // SetImagePixel takes here. WriteRgba reverses that packing through Argb.
    ImageBuffer picture = CreateImageBufferNoPalette(w, h, 32);
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 8;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x, p += 4)
            SetImagePixel(picture.Data(), x, y,
                          std::int64_t(p[0]) | (std::int64_t(p[1]) << 8) | (std::int64_t(p[2]) << 16) |
                              (std::int64_t(p[3]) << 24));
    return picture;
}

bool WriteRgba(const QString& path, const ImageBuffer& picture)
{
    const std::int32_t w = ImageWidth(picture.Data()), h = ImageHeight(picture.Data());
    QByteArray bytes(8 + qsizetype(w) * h * 4, '\0');
    // Bytes 2, 3, 6 and 7 stay zero, which matches what ReadRgba ignores.
    bytes[0] = char(w & 255);
    bytes[1] = char(w >> 8);
    bytes[4] = char(h & 255);
    bytes[5] = char(h >> 8);
    char* p = bytes.data() + 8;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x, p += 4) {
            const std::uint32_t c = Argb(picture, x, y);
            // Argb gives 0xAARRGGBB, so the file gets R, G, B, A in that order.
            p[0] = char(c >> 16);
            p[1] = char(c >> 8);
            p[2] = char(c);
            p[3] = char(c >> 24);
        }
    return WriteBytes(path, bytes);
}

} // namespace

TEST(CodecInterop, FilesFromOtherProgramsOpenWithTheirPixels)
{
    if (!HaveOtherPrograms())
        GTEST_SKIP() << "Pillow or ImageMagick missing";
    QTemporaryDir dir;
    // Gives the script a 45 × 29 picture with alpha as the source of every file it makes.
    ASSERT_TRUE(WriteRgba(dir.filePath("source.rgba"), MakeSample(Sample::Alpha, 45, 29)));
    // "make" fills the folder with files in each format, each with a .rgba file holding the pixels
    // the other program reads from it.
    ASSERT_TRUE(RunScript("make " + dir.path()));
    // Depths the files must keep (others: any depth with the right pixels).
    const QMap<QString, int> depths = {
        {"png-p4.png", 4}, {"png-p2.png", 4}, {"png-p1.png", 1}, {"png-l.png", 8}, {"png-grey4.png", 4},
        {"png-rgba.png", 32}, {"png-ptrns.png", 32}, {"bmp-p8.bmp", 8}, {"bmp-1.bmp", 1}, {"bmp-p4.bmp", 4},
        {"bmp-rle8.bmp", 8}, {"bmp-v5alpha.bmp", 32}, {"gif-trns.gif", 32}, {"pcx-1.pcx", 1},
        {"tga-rgba.tga", 32}, {"tga-l.tga", 8}, {"jpg-l.jpg", 8}, {"webp-lossless.webp", 32}};
    int checked = 0;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        // Skips the pixel files and the source, leaving only the pictures the script made.
        if (name.endsWith(".rgba") || name.startsWith("source"))
            continue;
        const std::string what = name.toStdString();
        const ImageBuffer ours = ReadImageFile(dir.filePath(name), "");
        const ImageBuffer theirs = ReadRgba(dir.filePath(name + ".rgba"));
        ASSERT_TRUE(ours) << what;
        ASSERT_TRUE(theirs) << what;
        // Only the names listed must come back at that depth; any other file may use any depth, as
        // long as its pixels match.
        if (depths.contains(name)) {
            EXPECT_EQ(ImageDepth(ours.Data()), depths[name]) << what;
        }
        if (name == "png-l.png" || name == "jpg-l.jpg" || name == "png-grey16.png") {
            EXPECT_EQ(ClassifyImageKind(ours), KindGreyScale) << what;
        }
        // The same libjpeg decodes both sides; CMYK is converted by each on its
        // own; 5- and 6-bit channels may be widened by scaling or by repeating bits.
        const int tolerance = name == "jpg-cmyk.jpg" ? 3 : name.startsWith("jpg") || name == "bmp-565.bmp" ? 1 : 0;
        // Alpha is compared only when this reader keeps it as 32 bits.
        const bool alpha = ImageDepth(ours.Data()) == 32;
        EXPECT_LE(MaxDifference(theirs, ours, alpha, nullptr, alpha), tolerance) << what;
        // A negative result would still pass the LE check, so it must also be at least zero.
        EXPECT_GE(MaxDifference(theirs, ours, alpha, nullptr, alpha), 0) << what;
        ++checked;
    }
    // Guards against the script making fewer files than expected, which would otherwise pass with
    // little checked.
    EXPECT_GE(checked, 45);
}

TEST(CodecInterop, OtherProgramsSeeThePixelsWeWrite)
{
    if (!HaveOtherPrograms())
        GTEST_SKIP() << "Pillow or ImageMagick missing";
    QTemporaryDir dir;
    QStringList files;
    const Sample samples[] = {Sample::Mono, Sample::Palette16, Sample::Palette256, Sample::Grey, Sample::TrueColour,
                              Sample::Alpha};
    for (int f = 0; f < CodecCount; ++f)
        for (Sample s : samples) {
            const QString path =
                dir.filePath(QString("%1.%2").arg(SampleName(s), CodecTable[std::size_t(f)].extension));
            // Every format gets all six samples. WebP is written lossless; the others take quality
            // 90 and subsampling 1, which only the JPEG writer is shown to use.
            ASSERT_EQ(WriteImageFile(path, MakeSample(s), f == CodecWebp ? "/L" : "/Q:90/S:1"), 1);
            files << path;
        }
    // "decode" has the other programs write path + ".rgba" beside each file.
    ASSERT_TRUE(RunScript("decode " + files.join(' ')));
    for (const QString& path : files) {
        // Our own reading is held to the picture by the round trips; here the
        // other program must see what we see.
        const ImageBuffer ours = ReadImageFile(path, "");
        const ImageBuffer theirs = ReadRgba(path + ".rgba");
        ASSERT_TRUE(ours && theirs) << path.toStdString();
        const bool alpha = ImageDepth(ours.Data()) == 32;
        // JPEG allows one step of error for each decoder's rounding; everything else must match
        // exactly.
        const int tolerance = path.endsWith(".jpg") ? 1 : 0;
        EXPECT_LE(MaxDifference(ours, theirs, alpha, nullptr, alpha), tolerance) << path.toStdString();
        EXPECT_GE(MaxDifference(ours, theirs, alpha, nullptr, alpha), 0) << path.toStdString();
    }
}
