// The external texture library through the program's loader: every material renders
// the same pixels at any size and on any number of threads, parameters clamp, bad
// options are refused, the settings file is read as an initialisation file, and a
// missing library leaves fill type 4 unavailable.
#include "fills/ExternalTexture.h"
#include "fills/FillStyle.h"

#include "support/TestSupport.h"

#include <QFile>

#include <set>

namespace {

// Pixel returns the value GetImagePixel gives at x, y as an unsigned 32-bit word, so it can be
// compared with the colour constants and stored in a set.
std::uint32_t Pixel(const ImageBuffer& image, int x, int y)
{
    return std::uint32_t(GetImagePixel(image.Data(), x, y));
}

// The status pointer is optional, and only the refusal checks pass one.
ImageBuffer Render(int width, int height, const QString& options, ExternalTextureStatus* status = nullptr)
{
    return RenderExternalTexture(width, height, options, status);
}

// The sizes are compared first, so memcmp never reads past the shorter buffer. Matching sizes and
// bytes mean matching dimensions, depth and pixels.
bool SamePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    return a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

// PrivateHomeTest::SetUp runs first, so the settings path lies in a private home. The library is
// then loaded again for every test, so the failed loads in MissingLibraryLeavesFillTypeFourOff
// cannot affect another test.
class ExternalTextureTest : public PrivateHomeTest {
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        ASSERT_TRUE(LoadExternalTextureLibrary({VEXLEY_TEXTURE_MODULE}));
    }
};

TEST_F(ExternalTextureTest, MaterialsRenderTheSamePixelsAtAnySize)
{
    const QStringList materials = ExternalTextureMaterials();
    // These seven materials must be listed, and any others the library offers are rendered and
    // checked too.
    for (const char* expected : {"Wood", "Marble", "Brick", "Checkerboard", "Canvas", "Stripes", "Dots"})
        EXPECT_TRUE(materials.contains(expected)) << expected;
    for (const QString& material : materials) {
        SCOPED_TRACE(material.toStdString());
        const QString options = "Material=" + material;
        // An odd width pads the rows; the large area is split between threads.
        const ImageBuffer small = Render(37, 23, options);
        // A second render of the same area must match byte for byte, so the output never varies
        // from run to run.
        const ImageBuffer again = Render(37, 23, options);
        const ImageBuffer large = Render(701, 400, options);
        ASSERT_TRUE(small && large);
        std::int32_t w = 0, h = 0;
        int depth = 0;
        // The last pointer is null because only width, height and depth are checked.
        ASSERT_TRUE(GetImageBufferInfo(small, &w, &h, &depth, nullptr));
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 23);
        EXPECT_EQ(depth, 24);
        EXPECT_TRUE(IsWellFormedImage(large));
        EXPECT_TRUE(SamePixels(small, again));
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 701; ++x) {
                // The large render's top-left 37×23 must equal the small render. This means each
                // pixel depends only on its position, and not on the area's size or on how rows
                // were shared among threads.
                if (x < 37 && y < 23 && Pixel(large, x, y) != Pixel(small, x, y))
                    FAIL() << "pixel " << x << "," << y << " depends on the area's size";
                colours.insert(Pixel(large, x, y));
            }
        // At least two distinct colours over 701×400 pixels are required.
        EXPECT_GT(colours.size(), 1u) << "a texture, not a plain colour";
    }
}

TEST_F(ExternalTextureTest, ParametersClampAndBadOptionsAreRefused)
{
    // The checkerboard is exact: squares of Size from the corner, Colour1 first.
    const ImageBuffer board = Render(12, 12, "Material=checkerboard\nsize=4\nColour1=0x0000FF\nColour2=0xFF0000");
    // The lowercase material name and key are accepted, so names match without regard to case.
    // With Size=4, square indices are x/4 and y/4, and an even sum gives Colour1. At (4,4) the sum
    // is 1+1=2, which is Colour1, and at (11,4) it is 2+1=3, which is Colour2.
    ASSERT_TRUE(board);
    EXPECT_EQ(Pixel(board, 0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(board, 3, 3), 0x0000FFu);
    EXPECT_EQ(Pixel(board, 4, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(board, 4, 4), 0x0000FFu);
    EXPECT_EQ(Pixel(board, 11, 4), 0xFF0000u);

    struct Clamped {
        const char* given;
        const char* limit;
    };
    // Each given value must render exactly as its limit does. Size clamps to the range 1 to 1000,
    // Colour1 clamps to 0xFFFFFF, the Dots size has a lower limit of 1, and the Wood ring width
    // has a lower limit of 2.
    for (const Clamped& c : {Clamped{"Material=Checkerboard\nSize=100000", "Material=Checkerboard\nSize=1000"},
                             Clamped{"Material=Checkerboard\nSize=-5", "Material=Checkerboard\nSize=1"},
                             Clamped{"Material=Checkerboard\nColour1=0x1FFFFFF", "Material=Checkerboard\nColour1=0xFFFFFF"},
                             Clamped{"Material=Dots\nSize=0", "Material=Dots\nSize=1"},
                             Clamped{"Material=Wood\nRingWidth=1", "Material=Wood\nRingWidth=2"}}) {
        SCOPED_TRACE(c.given);
        const ImageBuffer given = Render(64, 48, c.given);
        ASSERT_TRUE(given);
        EXPECT_TRUE(SamePixels(given, Render(64, 48, c.limit)));
    }

    // The four refusals are an unknown material, a key the material does not have (Size for Wood),
    // a non-numeric value, and a line with no '='.
    for (const char* bad : {"Material=Plaid", "Material=Wood\nSize=3", "Material=Wood\nRingWidth=abc", "Seed"}) {
        SCOPED_TRACE(bad);
        // The status starts as Rendered, so the later check proves the call overwrote it.
        ExternalTextureStatus status = ExternalTextureStatus::Rendered;
        EXPECT_FALSE(Render(8, 8, bad, &status));
        EXPECT_EQ(status, ExternalTextureStatus::BadOption);
    }
}

TEST_F(ExternalTextureTest, SettingsFileIsReadLikeAnInitialisationFile)
{
    // Without a file the library starts on its first material with its defaults.
    EXPECT_TRUE(SamePixels(Render(40, 30, {}), Render(40, 30, "Material=Wood")));

    // The file below holds a comment line, a lowercase section name, padded and uppercase keys,
    // mixed LF and CRLF endings, an unknown key, an out-of-range Ratio and a section for no
    // material. Only the [Stripes] values may take effect, with Ratio 500 clamped to 99.
    QFile file(ExternalTextureSettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(";a comment\n[cgi]\n  MATERIAL = stripes \n[Stripes]\nwidth=9\r\nRatio = 500\nUnknown=1\n"
               "Colour1=0x00FF00\n[Nowhere]\nWidth=3\n");
    file.close();
    const ImageBuffer stored = Render(40, 30, {});
    ASSERT_TRUE(stored);
    EXPECT_TRUE(SamePixels(stored, Render(40, 30, "Material=Stripes\nWidth=9\nRatio=99\nColour1=0x00FF00")));
    // Options apply over the stored settings for one render only.
    EXPECT_FALSE(SamePixels(Render(40, 30, "Width=30"), stored));
    // Rendering with empty options again still gives the stored result, so the Width=30 override
    // was not written back.
    EXPECT_TRUE(SamePixels(Render(40, 30, {}), stored));
}

TEST_F(ExternalTextureTest, MissingLibraryLeavesFillTypeFourOff)
{
    // RenderFillStyle with the rect 5,5,45,35 yields 40×30 pixels identical to a render of 40×30
    // from the origin. The texture does not shift with the rect's left and top.
    FillStyle style;
    style.fillType = FillExternal;
    const ImageBuffer withLibrary = RenderFillStyle(style, {5, 5, 45, 35});
    ASSERT_TRUE(withLibrary);
    EXPECT_TRUE(SamePixels(withLibrary, Render(40, 30, {})));
    // The external fill is offered for true-colour images only.
    EXPECT_TRUE(FillTypeAvailable(FillExternal, KindTrueColour));
    EXPECT_FALSE(FillTypeAvailable(FillExternal, KindGreyScale));

    // A file that is missing and a library without the entry points are both no library;
    // the user is told once.
    testing::internal::CaptureStderr();
    // A path that does not exist and a real library without the texture entry points both count as
    // no library.
    EXPECT_FALSE(LoadExternalTextureLibrary({"/nonexistent/vexleytxtr", "libm.so.6"}));
    EXPECT_FALSE(LoadExternalTextureLibrary({"/nonexistent/vexleytxtr"}));
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string message = ExternalTextureMissingMessage().toStdString();
    EXPECT_NE(told.find(message), std::string::npos);
    // The first and last positions of the message are the same, so it was printed exactly once
    // across both failed loads.
    EXPECT_EQ(told.find(message), told.rfind(message));

    EXPECT_FALSE(ExternalTextureAvailable());
    EXPECT_FALSE(FillTypeAvailable(FillExternal, KindTrueColour));
    // Asking for the external fill without a library falls back to the solid fill.
    EXPECT_EQ(FillTypeForKind(FillExternal, KindTrueColour), std::uint32_t(FillSolid));
    EXPECT_FALSE(RenderFillStyle(style, {0, 0, 10, 10}));
    ExternalTextureStatus status = ExternalTextureStatus::Rendered;
    EXPECT_FALSE(Render(10, 10, {}, &status));
    EXPECT_EQ(status, ExternalTextureStatus::Unavailable);
    EXPECT_TRUE(ExternalTextureMaterials().isEmpty());
}

} // namespace
