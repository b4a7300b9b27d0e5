// The filter library as the program loads it: its catalogue, the window-free entry
// point, pictures of every kind, and results held against vips run directly.
#include "filters/FilterLibraryLoader.h"
#include "tools/TestPictures.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>

namespace {

// When the loader returns null its error text is recorded as a test failure.
const FilterLibraryEntries& Library()
{
    QString error;
    const FilterLibraryEntries* library = FilterLibrary(&error);
    if (!library)
        ADD_FAILURE() << error.toStdString();
    return *library;
}

int RunFilter(const char* name, const char* params, ImageBuffer& picture, std::string* message = nullptr)
{
    // The buffer is zeroed, so a run that writes no message leaves an empty string.
    char text[1024] = {};
    const int result = Library().runNamed(name, params, &picture, text, sizeof text);
    if (message)
        *message = text;
    return result;
}

// A 24-bit picture with a different colour at every pixel; an odd width gives its
// rows padding, so the library cannot wrap them as they are.
ImageBuffer Varied(int width, int height, int depth = 24)
{
    ImageBuffer picture = CreateImageBufferNoPalette(width, height, depth);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each channel is a different formula, so neighbouring pixels differ; pixel (2, 1),
            // for example, gives r 85, g 11, b 35, the value 0x230B55.
            const std::uint32_t r = (x * 37 + y * 11) & 255, g = (x * x + y * 7) & 255, b = (y * 29 + 3 * x) & 255;
            std::uint32_t value = r | (g << 8) | (b << 16);
            // At depth 32 the alpha is x * 5 per column, for example 15 at x = 3.
            if (depth == 32)
                value |= std::uint32_t((x * 5) & 255) << 24;
            SetImagePixel(picture.Data(), x, y, value);
        }
    return picture;
}

// The same pixels as a top-down RGB vips image.
vips::VImage AsVips(const ImageBuffer& picture, std::vector<std::uint8_t>& bytes)
{
    std::int32_t w = 0, h = 0;
    GetImageBufferInfo(picture, &w, &h, nullptr, nullptr);
    // Three bytes per pixel with no row padding, red first, the byte order the vips image is
    // declared with.
    bytes.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto v = std::uint32_t(Pixel(picture, x, y));
            std::uint8_t* p = &bytes[(std::size_t(y) * w + x) * 3];
            p[0] = v & 255;
            p[1] = (v >> 8) & 255;
            p[2] = (v >> 16) & 255;
        }
    // The vips image reads the caller's vector rather than owning a copy, which is why the bytes
    // are held by the caller for as long as the image is used.
    return vips::VImage::new_from_memory(bytes.data(), bytes.size(), w, h, 3, VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The RGB pixels of a vips image as 0x00BBGGRR values, row by row.
std::vector<std::uint32_t> VipsPixels(const vips::VImage& image)
{
    std::size_t size = 0;
    // write_to_memory hands back a buffer the caller must release with g_free; each group of 3
    // bytes becomes one pixel, so the image must be 3-band uchar.
    auto* bytes = static_cast<std::uint8_t*>(image.write_to_memory(&size));
    std::vector<std::uint32_t> pixels(size / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = bytes[3 * i] | (bytes[3 * i + 1] << 8) | (bytes[3 * i + 2] << 16);
    g_free(bytes);
    return pixels;
}

} // namespace

TEST(FilterLibrary, CatalogueGivesNameGroupAndRanges)
{
    // Each line has tab-separated fields: the name, the group, then the parameters, each written
    // as name=default[low..high].
    const QStringList lines = QString::fromUtf8(Library().catalogue()).split('\n', Qt::SkipEmptyParts);
    // The filters, then Adjust and the Darkroom.
    ASSERT_EQ(lines.size(), Library().getCount() + 2);
    const QStringList blur = lines.filter(QRegularExpression("^gaussian-blur\t"));
    ASSERT_EQ(blur.size(), 1);
    EXPECT_EQ(blur.front(), "gaussian-blur\tBlur\tsigma=2[0.3..100]");
    for (const char* name : {"box-blur", "motion-blur", "zoom-blur", "sharpen", "unsharp-mask", "sobel", "canny",
                             "emboss", "median", "reduce-noise", "add-noise", "pixelate", "posterize", "solarize",
                             "threshold", "invert", "equalize", "auto-levels", "oil-paint", "vignette", "adjust",
                             "darkroom"})
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^%1\t").arg(name))).size(), 1) << name;
}

TEST(FilterLibrary, ResultsAreThoseOfVips)
{
    // vips must be initialised before any VImage call.
    vips_init("filter-test");
    struct Case {
        const char* name;
        const char* params;
        vips::VImage (*direct)(const vips::VImage&);
    };
    const Case cases[] = {
        {"gaussian-blur", "sigma=3", [](const vips::VImage& in) { return in.gaussblur(3); }},
        {"invert", "", [](const vips::VImage& in) { return in.invert(); }},
        {"sobel", "", [](const vips::VImage& in) { return in.sobel(); }},
        {"median", "size=5", [](const vips::VImage& in) { return in.median(5); }},
    };
    // Width 61 gives padded rows, so the library must copy them out instead of wrapping the buffer
    // as it is.
    for (int width : {64, 61}) {
        for (const Case& c : cases) {
            ImageBuffer picture = Varied(width, 23);
            std::vector<std::uint8_t> bytes;
            // The expected result is computed before RunFilter because the filter overwrites the
            // picture in place; the cast to uchar makes filters with wider output comparable byte
            // for byte.
            const std::vector<std::uint32_t> expected = VipsPixels(c.direct(AsVips(picture, bytes)).cast(VIPS_FORMAT_UCHAR));
            ASSERT_EQ(RunFilter(c.name, c.params, picture), FilterRunDone) << c.name;
            int differing = 0;
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < width; ++x)
                    differing += std::uint32_t(Pixel(picture, x, y)) != expected[std::size_t(y) * width + x];
            EXPECT_EQ(differing, 0) << c.name << " at width " << width;
        }
    }
}

TEST(FilterLibrary, EveryKindKeepsItsKind)
{
    struct Case {
        int depth;
        bool grey;
        ImageKind kind;
    };
    const Case cases[] = {{24, false, KindTrueColour}, {32, false, KindTrueColour}, {8, true, KindGreyScale},
                          {8, false, KindPaletteColour}, {4, false, KindPaletteColour}, {1, false, KindMono}};
    for (const Case& c : cases) {
        // Left half one value, right half another, so every filter has an edge to act on.
        ImageBuffer picture = FilledPicture(31, 17, c.depth, c.depth > 8 ? 0x203040 : 1, c.grey);
        for (int y = 0; y < 17; ++y)
            for (int x = 16; x < 31; ++x)
                Put(picture, x, y, c.depth > 8 ? 0x80E0F0u : c.grey ? 200u : 0u);
        // Only row 0 gets alpha 0x7F; the other rows keep alpha 0, which the checks at (3, 0) and
        // (3, 5) tell apart.
        if (c.depth == 32)
            for (int x = 0; x < 31; ++x)
                Put(picture, x, 0, 0x7F112233);
        PaletteTriplets before{}, after{};
        GetImageBufferInfo(picture, nullptr, nullptr, nullptr, &before);
        for (const char* name : {"gaussian-blur", "sepia", "emboss", "adjust", "darkroom"}) {
            ImageBuffer work = DuplicateBlock(picture);
            // Adjust and the Darkroom get a value that changes something; the other filters run
            // with their defaults.
            const char* params = std::string(name) == "adjust" ? "brightness=30" : std::string(name) == "darkroom" ? "exposure=1" : "";
            ASSERT_EQ(RunFilter(name, params, work), FilterRunDone) << name << " on depth " << c.depth;
            int depth = 0;
            std::int32_t w = 0, h = 0;
            GetImageBufferInfo(work, &w, &h, &depth, &after);
            EXPECT_EQ(depth, c.depth) << name;
            EXPECT_EQ(w, 31);
            EXPECT_EQ(h, 17);
            EXPECT_EQ(ClassifyImageKind(work), c.kind) << name << " on depth " << c.depth;
            if (c.depth <= 8) {
                EXPECT_EQ(before, after) << "the palette stays";
            }
            if (c.depth == 32) {
                // The alpha is the picture's own, whatever the colours do.
                EXPECT_EQ(std::uint32_t(Pixel(work, 3, 0)) >> 24, 0x7Fu) << name;
                EXPECT_EQ(std::uint32_t(Pixel(work, 3, 5)) >> 24, 0u) << name;
            }
        }
    }
}

TEST(FilterLibrary, BrightnessMovesGreyLevels)
{
    ImageBuffer grey = FilledPicture(9, 9, 8, 100, true);
    ASSERT_EQ(RunFilter("adjust", "brightness=20", grey), FilterRunDone);
    // brightness=20 must move grey level 100 to exactly 126.
    EXPECT_EQ(Pixel(grey, 4, 4), 100 + 26);
    ImageBuffer colour = FilledPicture(9, 9, 24, 0x000080);
    ASSERT_EQ(RunFilter("invert", "", colour), FilterRunDone);
    // Each channel of 0x000080 is inverted to 255 minus its value: 0x00 becomes 0xFF and 0x80
    // becomes 0x7F.
    EXPECT_EQ(Pixel(colour, 0, 8), 0xFFFF7F);
}

TEST(FilterLibrary, BadNamesAndValues)
{
    ImageBuffer picture = Varied(8, 8);
    ImageBuffer untouched = DuplicateBlock(picture);
    std::string message;
    // An unknown name is a usage error whose message points to the command that lists the filters.
    EXPECT_EQ(RunFilter("no-such-filter", "", picture, &message), FilterRunBadUsage);
    EXPECT_NE(message.find("vexley-cli filters"), std::string::npos);
    EXPECT_EQ(RunFilter("gaussian-blur", "radius=3", picture, &message), FilterRunBadUsage);
    EXPECT_NE(message.find("sigma=2[0.3..100]"), std::string::npos) << "the hint names the parameters";
    EXPECT_EQ(RunFilter("gaussian-blur", "sigma=wide", picture, &message), FilterRunBadUsage);
    // None of the three rejected calls changed any pixel.
    EXPECT_TRUE(SamePixels(picture, untouched));

    // Out of range is clamped and said.
    ImageBuffer clamped = Varied(8, 8);
    ImageBuffer atTop = Varied(8, 8);
    EXPECT_EQ(RunFilter("posterize", "levels=1000", clamped, &message), FilterRunDone);
    EXPECT_NE(message.find("levels=1000 is out of range, 64 used"), std::string::npos) << message;
    EXPECT_EQ(RunFilter("posterize", "levels=64", atTop), FilterRunDone);
    // A clamped value gives the same pixels as asking for the top of the range directly.
    EXPECT_TRUE(SamePixels(clamped, atTop));

    ImageBuffer none;
    // An empty picture gives a failure, not a usage error.
    EXPECT_EQ(RunFilter("invert", "", none), FilterRunFailed);
}

int main(int argc, char** argv)
{
    // A Qt application object exists before any test loads the library and lives for the whole
    // run.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
