// The scrapbook without windows: scrap names, thumbnails and their files, renames.
#include "collections/Scrapbook.h"

#include "app/Configuration.h"
#include "files/ImageFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The thumbnail tests count a pixel as picture unless it equals this colour, so the pictures they
// use are drawn in other colours.
constexpr std::uint32_t Matt = 0x606060;

// A 24-bit picture of one colour (0x00BBGGRR).
ImageBuffer Plain(int width, int height, std::uint32_t colour)
{
    // A null palette and depth 24 give a true-colour picture that SetImagePixel fills with
    // 0x00BBGGRR values.
    ImageBuffer picture = CreateImageBuffer(width, height, nullptr, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(picture.Data(), x, y, colour);
    return picture;
}

class ScrapbookTest : public PrivateHomeTest {
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        folder = ScrapbookFolder();
        ASSERT_FALSE(folder.isEmpty());
    }
    QString folder;
};

TEST_F(ScrapbookTest, FolderLiesUnderTheToolsFolder)
{
    // The streamed folder is printed when the check fails.
    EXPECT_TRUE(folder.endsWith("/" + Config.ToolsFolder + "/scrapbook/")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(ScrapbookExtension(), ".png");
    Config.ScrapbookExtension = "bmp";
    // A name given without its dot gets one.
    EXPECT_EQ(ScrapbookExtension(), ".bmp");
    Config.ScrapbookExtension = ".doc";
    // A value given with its own dot, here ".doc", yields an empty extension.
    EXPECT_EQ(ScrapbookExtension(), "");
}

TEST_F(ScrapbookTest, SecondScrapOfTheSameNameIsNumbered)
{
    const ImageBuffer picture = Plain(20, 10, 0x0000FF);
    // The first scrap takes the bare name; each later one appends " [n]" before the extension,
    // counting from 1.
    const QString first = SaveScrap(folder, "Untitled", ".png", picture, Matt);
    const QString second = SaveScrap(folder, "Untitled", ".png", picture, Matt);
    const QString third = SaveScrap(folder, "Untitled", ".png", picture, Matt);
    EXPECT_EQ(first, folder + "Untitled.png");
    EXPECT_EQ(second, folder + "Untitled [1].png");
    EXPECT_EQ(third, folder + "Untitled [2].png");
    for (const QString& path : {first, second, third})
        EXPECT_EQ(QFileInfo(ThumbnailPath(path)).size(), ThumbnailFileSize) << path.toStdString();
    EXPECT_EQ(ThumbnailPath(second), folder + "Untitled [1].THN");
    // Names come back without the extension.
    EXPECT_EQ(ScrapNames(folder, ".png"), (QStringList{"Untitled", "Untitled [1]", "Untitled [2]"}));
    // The scrap file holds the full 20 x 10 picture, not the thumbnail.
    const ImageBuffer back = ReadImageFile(second);
    ASSERT_TRUE(back);
    EXPECT_EQ(ImageWidth(back.Data()), 20);
    EXPECT_EQ(GetImagePixel(back.Data(), 19, 9), 0x0000FF);
}

// Where the picture lands on the 96 x 96 matt for pictures of several shapes.
TEST_F(ScrapbookTest, ThumbnailIsScaledToFitAndCentred)
{
    struct Case {
        int width, height;
        int left, top, right, bottom;  // the picture's rectangle, exclusive
    };
    // The p in the notes matches the smaller of 9600 / width and 9600 / height. For 7 x 3: 9600 /
    // 7 = 1371 against 3200. That gives 7 * 1371 / 100 = 95 by 3 * 1371 / 100 = 41, truncated, and
    // a top of (96 - 41) / 2 = 27.
    const Case cases[] = {
        {200, 50, 0, 36, 96, 60},   // p = 48: 96 x 24, centred vertically
        {50, 200, 36, 0, 60, 96},   // and horizontally
        {10, 10, 0, 0, 96, 96},     // small pictures are enlarged (p = 960)
        {7, 3, 0, 27, 95, 68},      // p = 1371: 95 x 41, the spare pixel right
        {20000, 10, 0, 47, 96, 48}, // p would be 0: at 1 percent, cut at the sides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const ImageBuffer thumbnail = ThumbnailPicture(Plain(c.width, c.height, 0x00FF00), Matt);
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(ImageWidth(thumbnail.Data()), ThumbnailSide);
        ASSERT_EQ(ImageHeight(thumbnail.Data()), ThumbnailSide);
        int wrong = 0;
        for (int y = 0; y < ThumbnailSide; ++y)
            for (int x = 0; x < ThumbnailSide; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                // A pixel counts as wrong when it is matt inside the rectangle or picture outside
                // it; the green picture is never the matt colour.
                wrong += (GetImagePixel(thumbnail.Data(), x, y) == Matt) == inside;
            }
        EXPECT_EQ(wrong, 0);
    }
    // Reduced by box averages, a plain picture keeps its colour exactly.
    const ImageBuffer wide = ThumbnailPicture(Plain(200, 50, 0x00FF00), Matt);
    // These are the corners of the 96 x 24 block and the centre.
    for (const auto& [x, y] : {std::pair{0, 36}, {95, 59}, {48, 48}})
        EXPECT_EQ(GetImagePixel(wide.Data(), x, y), 0x00FF00);
}

TEST_F(ScrapbookTest, TransparentPicturesMixOverTheMatt)
{
    // The picture is already 96 x 96, so no scaling blurs the three alpha bands. Columns 0-31 have
    // alpha 0, 32-63 have 128 and 64-95 have 255, all over red.
    ImageBuffer picture = CreateImageBufferNoPalette(96, 96, 32);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            SetImagePixel(picture.Data(), x, y, (std::int64_t(x < 32 ? 0 : x < 64 ? 128 : 255) << 24) | 0x0000FF);
    const ImageBuffer thumbnail = ThumbnailPicture(picture, 0x204060);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(GetImagePixel(thumbnail.Data(), 10, 50), 0x204060);
    // Each channel: matt * (255 - a) / 255 + colour * a / 255, each product divided.
    const auto mix = [](int matt, int colour) { return matt * 127 / 255 + colour * 128 / 255; };
    // The red channel works out as 0x60 * 127 / 255 = 47, plus 255 * 128 / 255 = 128, giving 175.
    // Green and blue keep only the matt's share.
    EXPECT_EQ(GetImagePixel(thumbnail.Data(), 40, 50), mix(0x60, 0xFF) | mix(0x40, 0) << 8 | mix(0x20, 0) << 16);
    EXPECT_EQ(GetImagePixel(thumbnail.Data(), 80, 50), 0x0000FF);
}

TEST_F(ScrapbookTest, ThumbnailFileLayout)
{
    const QString path = folder + "wide.png";
    ASSERT_TRUE(MakeThumbnail(path, Plain(200, 50, 0x0000FF), 0x00AABBCC));
    const QByteArray bytes = ReadAll(folder + "wide.THN");
    // The size is a 264-byte header plus 96 * 96 * 3 = 27648 pixel bytes.
    ASSERT_EQ(bytes.size(), 27912);
    EXPECT_EQ(bytes.left(4), "THNL");
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\x00\x02\x00\x00", 4));
    EXPECT_EQ(bytes.mid(8, 256), QByteArray(256, '\0'));
    // Rows run from the bottom of the thumbnail up, three bytes blue, green, red each.
    const auto pixelAt = [&](int x, int y) { return bytes.mid(264 + ((95 - y) * 96 + x) * 3, 3); };
    // Matt 0x00AABBCC, with blue AA, green BB and red CC, is stored as AA BB CC.
    EXPECT_EQ(pixelAt(0, 0), "\xAA\xBB\xCC");
    // These are the top-left and bottom-right pixels of the 96 x 24 picture band at rows 36 to 59
    // (see the 200 x 50 case above).
    EXPECT_EQ(pixelAt(0, 36), QByteArray("\x00\x00\xFF", 3));
    EXPECT_EQ(pixelAt(95, 59), QByteArray("\x00\x00\xFF", 3));
    EXPECT_EQ(pixelAt(95, 60), "\xAA\xBB\xCC");

    ImageBuffer read;
    // ReadThumbnail returns 1 when the file is taken and fills read with the thumbnail picture.
    ASSERT_EQ(ReadThumbnail(path, &read), 1);
    EXPECT_EQ(GetImagePixel(read.Data(), 50, 40), 0x0000FF);
    EXPECT_EQ(GetImagePixel(read.Data(), 50, 70), 0xAABBCC);
}

// Only a file of exactly 27912 bytes that begins "THNL" is taken; the rest are rebuilt.
TEST_F(ScrapbookTest, DamagedOrForeignThumbnailsAreRebuilt)
{
    const QString path = folder + "scrap.png";
    ASSERT_TRUE(WriteImageFile(path, Plain(30, 30, 0xFF0000)));
    // A zeroed file of the right size with the magic bytes passes the check, so each variant below
    // differs from an accepted file in one respect.
    QByteArray good(ThumbnailFileSize, '\0');
    good.replace(0, 4, "THNL");
    const std::pair<const char*, QByteArray> files[] = {
        {"one byte short", good.left(ThumbnailFileSize - 1)},
        {"one byte long", good + '\0'},
        {"foreign magic", QByteArray("THNX") + good.mid(4)},
        {"empty", QByteArray()},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        WriteAll(folder + "scrap.THN", bytes);
        ImageBuffer read;
        // A rejected file reads as 0.
        EXPECT_EQ(ReadThumbnail(path, &read), 0);
        // ScrapThumbnail falls back to rebuilding from the 30 x 30 red picture, which fills the
        // whole thumbnail. It also rewrites the file, so the next ReadThumbnail accepts it.
        const ImageBuffer shown = ScrapThumbnail(path, Matt);
        ASSERT_TRUE(shown);
        EXPECT_EQ(GetImagePixel(shown.Data(), 48, 48), 0xFF0000);
        EXPECT_EQ(ReadThumbnail(path, &read), 1);
        EXPECT_EQ(GetImagePixel(read.Data(), 48, 48), 0xFF0000);
    }
    QFile::remove(folder + "scrap.THN");
    // A missing thumbnail file is rebuilt and written the same way.
    EXPECT_TRUE(ScrapThumbnail(path, Matt));
    EXPECT_TRUE(QFileInfo::exists(folder + "scrap.THN"));
    // A scrap whose picture is unreadable has no thumbnail at all.
    WriteAll(folder + "broken.png", "not a picture");
    EXPECT_FALSE(ScrapThumbnail(folder + "broken.png", Matt));
}

TEST_F(ScrapbookTest, TypedNamesThatCannotBeFileNamesAreRefused)
{
    // A refused name gets a non-empty message. Blank names, slashes of either kind, dot names
    // including " .. ", names starting with a dot, and tabs are all refused.
    for (const char* bad : {"", "   ", "a/b", "/etc", "a\\b", ".", "..", " .. ", ".hidden", "tab\there"})
        EXPECT_FALSE(CheckUserFileName(QString::fromUtf8(bad)).isEmpty()) << bad;
    // " padded " passes while "   " and " .. " fail, which fits the name being trimmed before the
    // check; the rename below turns " signature " into signature.png.
    for (const char* good : {"Logo", " padded ", "Untitled [1]", "two words", "dots.in.middle", "Ünïcode"})
        EXPECT_TRUE(CheckUserFileName(QString::fromUtf8(good)).isEmpty()) << good;
}

TEST_F(ScrapbookTest, RenameAndDeleteCarryTheThumbnail)
{
    ASSERT_FALSE(SaveScrap(folder, "logo", ".png", Plain(8, 8, 0xFF), Matt).isEmpty());
    ASSERT_FALSE(SaveScrap(folder, "other", ".png", Plain(8, 8, 0xFF), Matt).isEmpty());
    // Names starting with a dot and files with another extension do not count as scraps.
    WriteAll(folder + ".hidden.png", "x");
    WriteAll(folder + "notes.txt", "x");
    EXPECT_EQ(ScrapNames(folder, ".png"), (QStringList{"logo", "other"}));

    // Callers get these messages verbatim; an empty string means success.
    EXPECT_EQ(RenameScrap(folder, "logo", "other", ".png"), "The new file name you have selected already exists.");
    EXPECT_FALSE(RenameScrap(folder, "logo", "../escape", ".png").isEmpty());
    // The refused rename created nothing outside the scrapbook folder.
    EXPECT_FALSE(QFileInfo::exists(folder + "../escape.png"));
    EXPECT_EQ(RenameScrap(folder, "missing", "new", ".png"), "The selected file could not be renamed");
    EXPECT_EQ(RenameScrap(folder, "logo", " signature ", ".png"), "");
    EXPECT_TRUE(QFileInfo::exists(folder + "signature.png"));
    EXPECT_TRUE(QFileInfo::exists(folder + "signature.THN"));
    EXPECT_FALSE(QFileInfo::exists(folder + "logo.png"));
    EXPECT_FALSE(QFileInfo::exists(folder + "logo.THN"));

    // Deleting a scrap takes its thumbnail file with it.
    EXPECT_TRUE(DeleteScrap(folder, "signature", ".png"));
    EXPECT_FALSE(QFileInfo::exists(folder + "signature.png"));
    EXPECT_FALSE(QFileInfo::exists(folder + "signature.THN"));
    EXPECT_EQ(ScrapNames(folder, ".png"), QStringList{"other"});
}

} // namespace
