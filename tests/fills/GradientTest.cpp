// Gradient colour tables, the fountain record, the four gradient renderers, and the
// tasks and tools that paint with them.
#include "document/TaskData.h"
#include "fills/FillStyle.h"
#include "fills/Gradient.h"
#include "support/TestSupport.h"
#include "tools/FloodFill.h"
#include "tools/ShapeRender.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Colour words keep red in the low byte and blue in the high byte, the order ToQColor below
// unpacks, so Red is 0x0000FF and Blue is 0xFF0000.
constexpr std::uint32_t Black = 0x000000, White = 0xFFFFFF, Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

// Reads one pixel straight from the image data as a colour word, so the checks compare it directly
// with table entries and the named colours.
std::uint32_t Pixel(const ImageBuffer& image, int x, int y)
{
    return static_cast<std::uint32_t>(GetImagePixel(image.Data(), x, y));
}

// True only when both buffers exist, hold the same number of bytes and match byte for byte, so any
// difference in size or content counts as a mismatch.
bool SamePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    return a && b && a.Size() == b.Size() && std::equal(a.Data(), a.Data() + a.Size(), b.Data());
}

int Width(const ImageBuffer& image) { return ImageWidth(image.Data()); }
int Height(const ImageBuffer& image) { return ImageHeight(image.Data()); }

// Only the two end colours change, so type, angle, midpoint and pad keep the settings' defaults.
GradientSettings TwoColour(std::uint32_t start, std::uint32_t end)
{
    GradientSettings g;
    g.startColour = start;
    g.endColour = end;
    return g;
}

// Unused marker slots are zeroed first, so two records built from the same lists compare equal
// field by field.
FountainRecord Fountain(std::uint32_t first, std::uint32_t last, std::initializer_list<std::uint32_t> markers)
{
    FountainRecord f;
    f.firstColour = first;
    f.lastColour = last;
    f.markerCount = static_cast<std::uint32_t>(markers.size());
    f.markers.fill(0);
    std::copy(markers.begin(), markers.end(), f.markers.begin());
    return f;
}

// Share of pixels where the picture and a drawing by a polygon filler use the same
// table entry or a neighbouring one: the two rasterisers part ways only on pixels the
// edges pass through.
double Agreement(const ImageBuffer& image, const QImage& drawn, const std::vector<std::uint32_t>& table)
{
    // The table position of a colour; a colour the table does not hold gets the table's size.
    auto index = [&table](std::uint32_t c) {
        return static_cast<int>(std::find(table.begin(), table.end(), c) - table.begin());
    };
    int near = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb c = drawn.pixel(x, y);
            // QRgb keeps red in its high bits; this repacks it with red in the low byte so it can
            // be looked up in the table.
            const std::uint32_t v = static_cast<std::uint32_t>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
            // A pixel counts when its two table positions are at most one apart.
            near += std::abs(index(Pixel(image, x, y)) - index(v)) <= 1;
        }
    return double(near) / (drawn.width() * drawn.height());
}

QColor ToQColor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// ---- colour tables

TEST(GradientColourTable, EdgePadLeavesTheMiddleSpanForTheRamp)
{
    GradientSettings g = TwoColour(Black, White);
    // The two pads take 115 entries each, leaving 26 entries, indexes 115 to 140, for the ramp.
    g.edgePad = 45;
    const std::vector<std::uint32_t> table = GradientColourTable(g, 256);
    ASSERT_EQ(table.size(), 256u);
    // 115 pad entries each side; the ramp's own first entry is the start colour too.
    EXPECT_EQ(std::count(table.begin(), table.end(), Black), 116);
    EXPECT_EQ(std::count(table.begin(), table.begin() + 115, Black), 115);
    EXPECT_EQ(std::count(table.end() - 115, table.end(), White), 115);
    // Each ramp entry must be redder than the one before, a strictly rising ramp between the pads.
    for (int i = 116; i < 141; ++i)
        EXPECT_GT(table[i] & 0xFF, table[i - 1] & 0xFF) << i;
    // The ramp stays below white, because the white pad starts at 141, right after the ramp's last
    // step.
    EXPECT_LT(table[140] & 0xFF, 255u);
}

TEST(GradientColourTable, MidpointFiftyIsThePlainRampAndOthersGoThroughAFountain)
{
    GradientSettings g = TwoColour(Black, White);
    const std::vector<std::uint32_t> plain = GradientColourTable(g, 256);
    // At the default midpoint of 50 the table is a plain integer ramp: entry 128 is 255 * 128 /
    // 256 = 127, the grey 0x7F7F7F.
    for (int i = 1; i < 255; ++i)
        EXPECT_EQ(plain[i], (255 * i / 256) * 0x010101u) << i;
    // The formula would give 254 here; the last entry is the end colour itself.
    EXPECT_EQ(plain[255], White);

    // The mean colour sits at the midpoint's share of the table.
    for (int midpoint : {25, 49, 75}) {
        g.midpoint = midpoint;
        const std::vector<std::uint32_t> table = GradientColourTable(g, 256);
        // The expected crossing index. For midpoint 25, 255 * 25 / 100 is 63 in integer
        // arithmetic, and 63 / 255.0 * 256 = 63.2 truncates to 63; midpoint 75 gives 191.
        const int at = static_cast<int>(255 * midpoint / 100 / 255.0 * 256);
        EXPECT_NE(table, plain) << midpoint;
        // The red channel must cross 127 at exactly that index: below it one entry earlier, at or
        // above it there.
        EXPECT_LT(table[at - 1] & 0xFF, 127u) << midpoint;
        EXPECT_GE(table[at] & 0xFF, 127u) << midpoint;
        // Even with the fountain shaping the middle, both ends stay exactly the start and end
        // colours.
        EXPECT_EQ(table.front(), Black);
        EXPECT_EQ(table.back(), White);
    }
}

TEST(GradientColourTable, EndsAreForcedForTwoColoursOnly)
{
    // Off-centre, the fountain alone would not reach the colours at the ends.
    GradientSettings g = TwoColour(Red, Blue);
    g.midpoint = 30;
    const std::vector<std::uint32_t> table = GradientColourTable(g, 40);
    EXPECT_EQ(table.front(), Red);
    EXPECT_EQ(table.back(), Blue);

    // Multi-colour: pads of the start and end colour around the fountain's own row.
    g.twoColour = 0;
    // With twoColour off, a 100-entry table with pad 10 holds 10 start-colour entries on each side
    // and an 80-entry fountain row between them. The fountain's own end colours, Green and Black,
    // only ever appear inside that row.
    g.edgePad = 10;
    g.fountain = Fountain(Green, Black, {MarkerWord(128, White)});
    const std::vector<std::uint32_t> multi = GradientColourTable(g, 100);
    const std::vector<std::uint32_t> row = FountainRow(g.fountain, 80);
    EXPECT_TRUE(std::all_of(multi.begin(), multi.begin() + 10, [](std::uint32_t c) { return c == Red; }));
    EXPECT_TRUE(std::all_of(multi.end() - 10, multi.end(), [](std::uint32_t c) { return c == Blue; }));
    EXPECT_TRUE(std::equal(row.begin(), row.end(), multi.begin() + 10));
    EXPECT_NE(row.front(), Green);  // not forced
}

TEST(GradientColourTable, TinyTablesAndOutOfRangeValues)
{
    GradientSettings g = TwoColour(Red, Blue);
    g.edgePad = 400;  // taken as 45
    g.midpoint = -3;  // taken as 1
    // A zero-sized table comes back empty rather than failing.
    EXPECT_TRUE(GradientColourTable(g, 0).empty());
    const std::vector<std::uint32_t> one = GradientColourTable(g, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], Blue);  // the last forced entry wins
    GradientSettings clamped = g;
    clamped.edgePad = 45;
    clamped.midpoint = 1;
    // Out-of-range pad and midpoint must produce exactly the table of their clamped values.
    EXPECT_EQ(GradientColourTable(g, 256), GradientColourTable(clamped, 256));
}

// ---- fountain

TEST(RenderFountain, EveryRowRunsThroughTheMarkers)
{
    const FountainRecord f = Fountain(Black, White, {MarkerWord(64, Red), MarkerWord(192, Blue)});
    const ImageBuffer image = RenderFountain(f, 200, 7);
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageDepth(image.Data()), 24);
    // Every row must be a copy of row 0, so the checks below only read row 0.
    for (int y = 1; y < 7; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(Pixel(image, x, y), Pixel(image, x, 0)) << x << "," << y;
    // Each marker's column starts the segment that leaves its colour.
    const int red = 64 * 200 / 255, blue = 192 * 200 / 255;
    // Near the left edge the row is still close to the first colour, black.
    EXPECT_LT(Pixel(image, 2, 0) & 0xFF, 0x20u);
    EXPECT_GT(Pixel(image, red, 0) & 0xFF, 0xF0u);
    // The column before red still has almost no blue.
    EXPECT_LT(Pixel(image, red - 1, 0) >> 16, 0x10u);
    EXPECT_GT(Pixel(image, blue, 0) >> 16, 0xF0u);
    // At the blue column red has dropped away, so red's segment ends where blue's begins.
    EXPECT_LT(Pixel(image, blue, 0) & 0xFF, 0x10u);
    // The last column approaches the last colour, white.
    EXPECT_GT(Pixel(image, 199, 0) & 0xFF, 0xE0u);
}

TEST(RenderFountain, LoopedRecordsReturnToTheFirstColour)
{
    FountainRecord f = Fountain(Red, Blue, {MarkerWord(128, Green)});
    // Without the looped flag the row ends near the last colour, Blue.
    EXPECT_GT(FountainRow(f, 100).back() >> 16, 0xE0u);
    f.flags = FountainFlagLooped;
    // With the looped flag set, the row ends near the first colour, Red, with no blue left.
    const std::uint32_t last = FountainRow(f, 100).back();
    EXPECT_GT(last & 0xFF, 0xE0u);
    EXPECT_EQ(last >> 16, 0u);
}

TEST(RenderFountain, NewTaskRecordIsBlackGreyWhite)
{
    // The default record is the one a new task starts with.
    const FountainRecord f;
    EXPECT_EQ(f.markerCount, 1u);
    EXPECT_EQ(f.markers[0], 0x80808080u);
    const std::vector<std::uint32_t> row = FountainRow(f, 256);
    // The row runs from near black, through about 0x80 at the middle, to near white.
    EXPECT_LT(row[0] & 0xFF, 0x10u);
    EXPECT_NEAR(int(row[128] & 0xFF), 0x80, 2);
    EXPECT_GT(row[255] & 0xFF, 0xF0u);
    // A zero width gives a null image.
    EXPECT_FALSE(RenderFountain(f, 0, 4));
}

TEST(FountainRecordBytes, ExactLayoutAndRoundTrip)
{
    FountainRecord f = Fountain(0x123456, 0xABCDEF, {MarkerWord(10, Red), MarkerWord(200, 0x010203)});
    f.flags = FountainFlagLooped;
    const QByteArray bytes = FountainRecordBytes(f);
    // With two markers the record is 585 bytes.
    ASSERT_EQ(bytes.size(), 585);
    EXPECT_EQ(bytes.left(8), QByteArray("TMSKFOUN"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x02\x00\x00\x04", 4));
    // Read little-endian, these bytes give 0x249, which is 585, the record's own size.
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("\x49\x02\x00\x00", 4));
    EXPECT_EQ(bytes.mid(16, 4), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_EQ(bytes.mid(20, 269), QByteArray(269, '\0'));  // reserved and the preview handle
    // Offset 289 holds the marker count, here 2.
    EXPECT_EQ(bytes.mid(289, 4), QByteArray("\x02\x00\x00\x00", 4));
    // The first colour 0x123456 is stored little-endian with a zero top byte; the last colour
    // follows the same way at 297.
    EXPECT_EQ(bytes.mid(293, 4), QByteArray("\x56\x34\x12\x00", 4));
    EXPECT_EQ(bytes.mid(297, 4), QByteArray("\xEF\xCD\xAB\x00", 4));
    // Marker words are stored little-endian. MarkerWord(10, Red) appears as FF 00 00 0A and
    // MarkerWord(200, 0x010203) as 03 02 01 C8: the colour in the low three bytes, the position in
    // the top byte.
    EXPECT_EQ(bytes.mid(301, 8), QByteArray("\xFF\x00\x00\x0A\x03\x02\x01\xC8", 8));
    // The first unused marker slot is zero.
    EXPECT_EQ(bytes.mid(309, 4), QByteArray(4, '\0'));
    FountainRecord back;
    ASSERT_TRUE(ParseFountainRecord(bytes, &back));
    // Parsing returns the same record, flags included.
    EXPECT_EQ(back, f);

    QByteArray many = bytes;
    // A stored count of 100 is more than the marker array holds; it is cut to 64 instead of being
    // rejected.
    many[289] = char(100);
    ASSERT_TRUE(ParseFountainRecord(many, &back));
    EXPECT_EQ(back.markerCount, 64u);
    QByteArray wrong = bytes;
    // Changing a single byte of the eight-byte tag makes parsing fail.
    wrong[7] = 'X';
    EXPECT_FALSE(ParseFountainRecord(wrong, &back));
    // A record one byte short also fails to parse.
    EXPECT_FALSE(ParseFountainRecord(bytes.left(584), &back));
}

// ---- markers

TEST(FountainMarkers, AddSortsAndMovesOffTakenPositions)
{
    FountainRecord f = Fountain(Black, White, {MarkerWord(100, Red)});
    int index = -1;
    // Position 50 sorts ahead of the marker at 100, so the new marker lands at index 0.
    EXPECT_EQ(AddFountainMarker(f, 50, Green, &index), MarkerResult::Done);
    EXPECT_EQ(index, 0);
    // Position 100 is taken. Both 99 and 101 are one step away, and the lower one is chosen.
    EXPECT_EQ(AddFountainMarker(f, 100, Blue, &index), MarkerResult::Done);
    EXPECT_EQ(f.markers[index], MarkerWord(99, Blue));  // the nearest free, the lower on a tie
    // With 99 and 100 taken, the nearest free place to 100 is 101, which is fourth in the sorted
    // order 50, 99, 100, 101.
    EXPECT_EQ(AddFountainMarker(f, 100, Blue), MarkerResult::Done);
    EXPECT_EQ(f.markers[3], MarkerWord(101, Blue));
    EXPECT_EQ(f.markerCount, 4u);
    EXPECT_TRUE(std::is_sorted(f.markers.begin(), f.markers.begin() + 4));

    // Moving keeps the index on the marker; moving onto a neighbour hops over it.
    index = 0;
    // Moving Green from 50 to 100: 99, 100 and 101 are all taken, so 98 and 102 tie at two steps
    // and the lower wins. Green stays first, so the index stays 0.
    EXPECT_EQ(MoveFountainMarker(f, &index, 100), MarkerResult::Done);
    EXPECT_EQ(f.markers[index], MarkerWord(98, Green));
    index = 3;
    // Moving the Blue at 101 to position 0 makes it first in order, and the index follows it from
    // 3 to 0.
    EXPECT_EQ(MoveFountainMarker(f, &index, 0), MarkerResult::Done);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(f.markers[0], MarkerWord(0, Blue));

    FountainRecord full;
    // Empties the default one-marker record.
    full.markerCount = 0;
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(AddFountainMarker(full, 7, Red), MarkerResult::Done);
    // The sixty-fifth add returns Full and leaves the count at 64.
    EXPECT_EQ(AddFountainMarker(full, 7, Red), MarkerResult::Full);
    EXPECT_EQ(full.markerCount, 64u);
}

TEST(FountainMarkers, DeleteAndRecolourReportTheirFailures)
{
    FountainRecord f = Fountain(Black, White, {MarkerWord(10, Red), MarkerWord(20, Green)});
    // With two markers, index 2 is past the end.
    EXPECT_EQ(DeleteFountainMarker(f, 2), MarkerResult::BadIndex);
    EXPECT_EQ(RecolourFountainMarker(f, -1, Blue), MarkerResult::BadIndex);
    EXPECT_EQ(RecolourFountainMarker(f, 1, Blue), MarkerResult::Done);
    EXPECT_EQ(f.markers[1], MarkerWord(20, Blue));
    // Deleting index 0 shifts the remaining marker down into slot 0.
    EXPECT_EQ(DeleteFountainMarker(f, 0), MarkerResult::Done);
    EXPECT_EQ(f.markerCount, 1u);
    EXPECT_EQ(f.markers[0], MarkerWord(20, Blue));
    EXPECT_EQ(DeleteFountainMarker(f, 0), MarkerResult::Done);
    // An empty record reports NoMarkers rather than BadIndex.
    EXPECT_EQ(DeleteFountainMarker(f, 0), MarkerResult::NoMarkers);
}

// ---- renderers

TEST(RenderGradient, LinearBandZeroLiesTowardsSinMinusCos)
{
    GradientSettings g = TwoColour(Black, White);
    // At angle 0 every row is one colour, with the start colour at the top. The start band is
    // where x * sin - y * cos is largest, and with sin 0 and cos 1 that is the smallest y.
    const ImageBuffer down = RenderGradient(40, 30, g);
    ASSERT_TRUE(down);
    EXPECT_EQ(Width(down), 40);
    EXPECT_EQ(Height(down), 30);
    for (int x = 1; x < 40; ++x)
        EXPECT_EQ(Pixel(down, x, 5), Pixel(down, 0, 5));
    EXPECT_LT(Pixel(down, 0, 0) & 0xFF, 0x20u);
    EXPECT_GT(Pixel(down, 0, 29) & 0xFF, 0xE0u);

    g.angle = 90;  // band 0 at the right
    const ImageBuffer across = RenderGradient(40, 30, g);
    EXPECT_LT(Pixel(across, 39, 3) & 0xFF, 0x20u);
    EXPECT_GT(Pixel(across, 0, 3) & 0xFF, 0xE0u);
    for (int y = 1; y < 30; ++y)
        EXPECT_EQ(Pixel(across, 7, y), Pixel(across, 7, 0));

    g.angle = 45;  // band 0 at the top right
    const ImageBuffer diagonal = RenderGradient(40, 40, g);
    // At 45 degrees, x - y is largest at the top-right corner, so that corner is darkest and the
    // bottom-left corner lightest.
    EXPECT_LT(Pixel(diagonal, 39, 0) & 0xFF, 0x10u);
    EXPECT_GE(Pixel(diagonal, 0, 39) & 0xFF, 0xF0u);
}

TEST(RenderGradient, RotationsThatNameTheSameDirectionDrawTheSame)
{
    struct Case {
        int a, b;
    };
    // Each pair names the same direction modulo 360, and the two renders must match byte for byte.
    // The centre X of 13 moves the conical case off-centre.
    for (int type : {GradientLinear, GradientConical}) {
        for (const Case c : {Case{360, 0}, Case{-90, 270}, Case{-360, 0}, Case{-330, 30}, Case{-180, 180}}) {
            GradientSettings g = TwoColour(Red, Blue);
            g.type = type;
            g.centerX = 13;
            g.angle = c.a;
            const ImageBuffer one = RenderGradient(37, 23, g);
            g.angle = c.b;
            const ImageBuffer other = RenderGradient(37, 23, g);
            EXPECT_TRUE(SamePixels(one, other)) << type << ": " << c.a << " and " << c.b;
        }
    }
}

TEST(RenderGradient, LinearBandsMatchFilledPolygons)
{
    // The bands as a polygon filler draws them, one over the other.
    for (int angle : {0, 30, 90, 135, 200, 300}) {
        GradientSettings g = TwoColour(Red, Blue);
        g.angle = angle;
        const int w = 61, h = 43;
        const ImageBuffer image = RenderGradient(w, h, g);
        const std::vector<std::uint32_t> table = GradientColourTable(g, 256);
        // 0.01745328 turns degrees into radians. Each point is then measured by its projection x *
        // s - y * c.
        const double a = angle * 0.01745328, s = std::sin(a), c = std::cos(a);
        double high = -1e9, low = 1e9;
        // The projection range is taken over corners widened by two pixels, so the outer bands
        // reach past the picture.
        for (double x : {-2.0, w + 2.0})
            for (double y : {-2.0, h + 2.0}) {
                high = std::max(high, x * s - y * c);
                low = std::min(low, x * s - y * c);
            }
        // 256 equal bands span that range; span is longer than the picture in any direction, so
        // each band polygon crosses the whole picture.
        const double band = (high - low) / 256, span = w + h + 10;
        // at(d, t) lies where the projection equals high - d; the t terms cancel in x * s - y * c,
        // so t only slides the point along the band.
        auto at = [&](double d, double t) { return QPointF(s * (high - d) + c * t, -c * (high - d) + s * t); };
        QImage drawn(w, h, QImage::Format_RGB32);
        QPainter p(&drawn);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 256; ++k) {
            // Each band's far edge is rounded up, so it overlaps the next band. The next band,
            // drawn later, paints over the overlap, so no gap is left between bands.
            const double d0 = k * band, d1 = std::ceil((k + 1) * band);
            p.setBrush(ToQColor(table[k]));
            p.drawPolygon(QPolygonF({at(d0, -span), at(d0, span), at(d1, span), at(d1, -span)}));
        }
        p.end();
        // More than 99 percent of pixels must fall in the same band or a neighbouring one.
        EXPECT_GT(Agreement(image, drawn, table), 0.99) << angle;
    }
}

TEST(RenderGradient, ConicalIsSymmetricAboutItsRotatedAxis)
{
    struct Case {
        int rotation;
        int mx[2], my[2];  // the mirror image of (dx, dy): (mx . d, my . d)
    };
    // Rotations 0 and 180 mirror across the horizontal line through the centre, 90 and -90 across
    // the vertical line. Rotation 45 swaps dx and dy, and 135 swaps them with both signs flipped.
    const Case cases[] = {
        {0, {1, 0}, {0, -1}},   {180, {1, 0}, {0, -1}},  {90, {-1, 0}, {0, 1}},
        {-90, {-1, 0}, {0, 1}}, {45, {0, 1}, {1, 0}},    {135, {0, -1}, {-1, 0}},
    };
    for (const Case& c : cases) {
        GradientSettings g = TwoColour(Red, Blue);
        g.type = GradientConical;
        g.angle = c.rotation;
        const ImageBuffer image = RenderGradient(41, 41, g);  // centre (20, 20)
        int compared = 0;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x) {
                const int dx = x - 20, dy = y - 20;
                const int x2 = 20 + c.mx[0] * dx + c.mx[1] * dy, y2 = 20 + c.my[0] * dx + c.my[1] * dy;
                ASSERT_EQ(Pixel(image, x, y), Pixel(image, x2, y2)) << c.rotation << ": " << x << "," << y;
                // Counts pixels whose mirror is a different pixel. For rotation 0, the 41 pixels
                // on the axis are their own mirrors, leaving 1640 of 1681; the floor of 1500
                // ensures real pairs were compared.
                compared += dx != x2 - 20 || dy != y2 - 20;
            }
        EXPECT_GT(compared, 1500);
    }
}

TEST(RenderGradient, ConicalRunsFromTheAxisToItsOppositeAndMovesWithTheCentre)
{
    GradientSettings g = TwoColour(Red, Blue);
    g.type = GradientConical;
    const ImageBuffer image = RenderGradient(41, 41, g);
    // Rotation 0: the start colour to the left of the centre, the end colour to the right.
    EXPECT_EQ(Pixel(image, 0, 20), Red);
    EXPECT_EQ(Pixel(image, 40, 20), Blue);
    g.angle = 90;
    const ImageBuffer up = RenderGradient(41, 41, g);
    // At rotation 90 the start colour moves to the top and the end colour to the bottom.
    EXPECT_EQ(Pixel(up, 20, 0), Red);
    EXPECT_EQ(Pixel(up, 20, 40), Blue);
    // Positive centre Y moves the centre up.
    g.angle = 0;
    // At height 40 the middle row is 20. Centre Y 25 lifts the axis to row 10, so the start colour
    // now reaches the left edge there and no longer at row 20.
    g.centerY = 25;
    const ImageBuffer raised = RenderGradient(41, 40, g);
    EXPECT_EQ(Pixel(raised, 0, 10), Red);
    EXPECT_NE(Pixel(raised, 0, 20), Red);
}

// The rings drawn one by one: the whole picture in entry 0, then each
// ring over the last, pixel centres inside the ring's integer bounds.
ImageBuffer RingsOneByOne(int w, int h, const GradientSettings& g)
{
    // The ring count is the rounded half-diagonal. A 30 x 20 picture has halves 15 and 10;
    // sqrt(325) is about 18.03, giving 18 rings and an 18-entry table. A 1 x 1 picture gives 0,
    // raised to one ring.
    const std::int64_t hw = w / 2, hh = h / 2;
    const int n = std::max(1, static_cast<int>(std::lround(std::sqrt(double(hw * hw + hh * hh)))));
    const std::vector<std::uint32_t> table = GradientColourTable(g, n);
    // Every pixel starts as entry 0, so pixels that no later ring covers keep the start colour.
    ImageBuffer image = CreateImageBuffer(w, h, nullptr, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(image.Data(), x, y, table[0]);
    // The first ring's box is the picture scaled by sqrt 2 about its centre, so the ellipse
    // inscribed in it passes through the picture's corners.
    const double sw = w * std::sqrt(2.0), sh = h * std::sqrt(2.0);
    double l = w / 2.0 - sw / 2, r = w / 2.0 + sw / 2, t = h / 2.0 - sh / 2, b = h / 2.0 + sh / 2;
    for (int i = 0; i < n; ++i) {
        // int() truncates toward zero, so negative left and top edges are rounded up; the fast
        // renderer has to match this rounding exactly.
        const int L = int(l), T = int(t), R = int(r), B = int(b);
        const double cx = (L + R) / 2.0, cy = (T + B) / 2.0, rx = (R - L) / 2.0, ry = (B - T) / 2.0;
        for (int y = std::max(T, 0); y < std::min(B, h); ++y)
            for (int x = std::max(L, 0); x < std::min(R, w); ++x) {
                // For the elliptical type, a pixel joins the ring when its centre, x + 0.5, lies
                // inside the ellipse inscribed in the integer bounds. The rectangular type takes
                // the whole box.
                const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                if (g.type == GradientRectangular || u * u + v * v <= 1)
                    SetImagePixel(image.Data(), x, y, table[i]);
            }
        // Each step moves both sides in by sw / (2n), so after n steps the box has shrunk to
        // nothing.
        l += sw / (2.0 * n), r -= sw / (2.0 * n);
        // Each step also shifts the box by sw / n times centreX percent. At centre 50, the left
        // edge moves sw / n per step while the right edge stays put.
        l += sw / n * g.centerX / 100.0, r += sw / n * g.centerX / 100.0;
        t += sh / (2.0 * n), b -= sh / (2.0 * n);
        // The same rule applies vertically; since y grows downward, a positive centre Y moves the
        // rings down.
        t += sh / n * g.centerY / 100.0, b += sh / n * g.centerY / 100.0;
    }
    return image;
}

TEST(RenderGradient, RingsMatchDrawingEachRingOverTheLast)
{
    struct Case {
        int w, h, type, cx, cy, pad;
    };
    // The cases mix odd sizes, a 1 x 1 picture, thin strips, pads and off-centre rings; the fast
    // renderer must agree with the reference on every pixel of each.
    const Case cases[] = {
        {30, 20, GradientElliptical, 0, 0, 0},   {31, 47, GradientElliptical, 50, 50, 10},
        {64, 9, GradientElliptical, -50, 20, 0}, {1, 1, GradientElliptical, 0, 0, 0},
        {30, 20, GradientRectangular, 0, 0, 0},  {45, 33, GradientRectangular, -37, 50, 30},
        {2, 70, GradientRectangular, 50, -50, 0},
    };
    for (const Case& c : cases) {
        GradientSettings g = TwoColour(Red, Blue);
        g.type = c.type;
        g.centerX = c.cx;
        g.centerY = c.cy;
        g.edgePad = c.pad;
        const ImageBuffer fast = RenderGradient(c.w, c.h, g);
        const ImageBuffer reference = RingsOneByOne(c.w, c.h, g);
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                differing += Pixel(fast, x, y) != Pixel(reference, x, y);
        EXPECT_EQ(differing, 0) << c.w << "x" << c.h << " type " << c.type << " centre " << c.cx << "," << c.cy;
    }
}

TEST(RenderGradient, RingsMatchFilledEllipsesAndRectangles)
{
    for (int type : {GradientElliptical, GradientRectangular}) {
        GradientSettings g = TwoColour(Red, Blue);
        g.type = type;
        g.centerX = 30;
        g.centerY = -20;
        const int w = 70, h = 50;
        const ImageBuffer image = RenderGradient(w, h, g);
        // Same ring count as RingsOneByOne: sqrt(35 * 35 + 25 * 25) is about 43.01, so 43.
        const int n = static_cast<int>(std::lround(std::sqrt(35.0 * 35 + 25 * 25)));
        const std::vector<std::uint32_t> table = GradientColourTable(g, n);
        QImage drawn(w, h, QImage::Format_RGB32);
        drawn.fill(ToQColor(table[0]));
        QPainter p(&drawn);
        p.setPen(Qt::NoPen);
        const double sw = w * std::sqrt(2.0), sh = h * std::sqrt(2.0);
        QRectF r(w / 2.0 - sw / 2, h / 2.0 - sh / 2, sw, sh);
        for (int i = 0; i < n; ++i) {
            // Truncates the ring bounds the same way as RingsOneByOne, so only the painter's own
            // edge rules can make the two drawings differ.
            const QRectF bounds(QPointF(int(r.left()), int(r.top())), QPointF(int(r.right()), int(r.bottom())));
            QPainterPath path;
            if (type == GradientElliptical)
                path.addEllipse(bounds);
            else
                path.addRect(bounds);
            p.fillPath(path, ToQColor(table[i]));
            r.adjust(sw / (2.0 * n), sh / (2.0 * n), -sw / (2.0 * n), -sh / (2.0 * n));
            // The rings drift 30 percent right and 20 percent up per step, so the last rings sit
            // right of and above the middle.
            r.translate(sw / n * g.centerX / 100.0, sh / n * g.centerY / 100.0);
        }
        p.end();
        EXPECT_GT(Agreement(image, drawn, table), 0.99) << type;
        // Positive centres move the middle right and down: the bluest pixel lies there.
        int endX = -1, endY = -1;
        std::uint32_t bluest = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((Pixel(image, x, y) >> 16) > bluest)
                    bluest = Pixel(image, x, y) >> 16, endX = x, endY = y;
        EXPECT_GT(endX, w / 2 + 5) << type;
        // Because centre Y is -20, the drift is upward, so the bluest pixel must lie above the
        // middle row.
        EXPECT_LT(endY, h / 2 - 3) << type;
    }
}

// ---- fill style

TEST(RenderFillStyle, GradientFillsTheRectangleAndSolidGivesNone)
{
    FillStyle style;
    // A default, solid fill style renders nothing.
    EXPECT_FALSE(RenderFillStyle(style, PixelRect{5, 5, 30, 20}));
    style.fillType = FillGradient;
    style.gradient = TwoColour(Red, Blue);
    const ImageBuffer image = RenderFillStyle(style, PixelRect{5, 5, 30, 20});
    ASSERT_TRUE(image);
    // The rectangle {5, 5, 30, 20} yields a 25 x 15 image, the differences of its corner
    // coordinates.
    EXPECT_EQ(Width(image), 25);
    EXPECT_EQ(Height(image), 15);
    EXPECT_TRUE(SamePixels(image, RenderGradient(25, 15, style.gradient)));
    // A rectangle with zero width yields no image.
    EXPECT_FALSE(RenderFillStyle(style, PixelRect{5, 5, 5, 20}));
}

TEST(FillTypeForKind, GreyKeepsGradientsPaletteAndMonoOnlySolid)
{
    const int kinds[] = {KindTrueColour, KindGreyScale, KindPaletteColour, KindMono};
    // Rows follow the kinds in order. True colour keeps every type from 0 to 4; grey scale keeps 0
    // and 1 and turns the rest into 0; palette colour and mono turn every type into 0.
    const std::uint32_t kept[4][5] = {
        {0, 1, 2, 3, 4},
        {0, 1, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
    };
    for (int k = 0; k < 4; ++k)
        for (std::uint32_t type = 0; type < 5; ++type) {
            EXPECT_EQ(FillTypeForKind(type, kinds[k]), kept[k][type]) << kinds[k] << " " << type;
            // A type is available exactly when the kind keeps it unchanged.
            EXPECT_EQ(FillTypeAvailable(int(type), kinds[k]), kept[k][type] == type);
        }
}

} // namespace

// ---- tasks and the tools that paint with the fill style

namespace {

class GradientTaskTest : public PrivateHomeTest {
protected:
    // A white true-colour picture with a black frame around the region (10..29, 5..19).
    static ImageBuffer FramedPicture()
    {
        // Frame columns 9 and 30 over rows 4 to 20, and frame rows 4 and 20 over columns 9 to 30,
        // close a 20 x 15 white interior.
        ImageBuffer picture = CreateImageBuffer(40, 30, nullptr, 24);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool frame = (x == 9 || x == 30) && y >= 4 && y <= 20 ? true
                                   : (y == 4 || y == 20) && x >= 9 && x <= 30;
                SetImagePixel(picture.Data(), x, y, frame ? Black : White);
            }
        return picture;
    }
};

TEST_F(GradientTaskTest, NewTasksTakeTheKeysAndPicturesDemoteTheFillType)
{
    Config.GradientType = GradientConical;
    // The key holds -90 as an unsigned bit pattern; the task's angle must read back as -90.
    Config.GradientAngle = static_cast<std::uint32_t>(-90);
    Config.GradientEdgePad = 12;
    Config.GradientTwocolor = 0;
    TaskData task;
    ASSERT_TRUE(InitTaskData(task, "a.png"));
    EXPECT_EQ(task.gradient.type, GradientConical);
    EXPECT_EQ(task.gradient.angle, -90);
    EXPECT_EQ(task.gradient.edgePad, 12);
    EXPECT_EQ(task.gradient.twoColour, 0);
    // A new task's fountain is the default record.
    EXPECT_EQ(task.gradient.fountain, FountainRecord{});

    struct Case {
        std::uint32_t fillType;
        int depth;
        bool greyPalette;
        std::uint32_t kept;
        int kind;
    };
    PaletteTriplets grey{};
    for (int i = 0; i < 256; ++i)
        grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = std::uint8_t(i);
    // Each case gives a starting fill type, a depth and a palette. The attached picture sets the
    // task's kind and may demote the fill type: on an 8-bit grey picture type 1 is kept, while
    // types 2 and 4 become 0.
    const Case cases[] = {
        {2, 24, false, 2, KindTrueColour}, {1, 8, true, 1, KindGreyScale}, {2, 8, true, 0, KindGreyScale},
        {4, 8, true, 0, KindGreyScale},    {1, 8, false, 0, KindPaletteColour}, {1, 1, false, 0, KindMono},
    };
    for (const Case& c : cases) {
        Config.DefaultFillType = c.fillType;
        ASSERT_TRUE(InitTaskData(task, "a.png"));
        PaletteTriplets colours{};
        // Entry 1's first component is 200 and its others are zero, so this palette is not all
        // grey and the 8-bit picture counts as palette colour.
        colours[3] = 200;
        AttachPicture(task, CreateImageBuffer(8, 8, c.greyPalette ? &grey : &colours, c.depth));
        EXPECT_EQ(task.imageKind, c.kind);
        // The gradient's kind must track the task's kind.
        EXPECT_EQ(task.gradient.imageKind, c.kind);
        EXPECT_EQ(task.fillType, c.kept) << c.fillType << " on kind " << c.kind;
    }
}

TEST_F(GradientTaskTest, FloodFillLaysTheGradientOverTheRegionsBox)
{
    Config.DefaultFillType = FillGradient;
    // Antialiasing is off so the filled pixels can be compared exactly.
    Config.DefaultAntialias = 0;
    Config.GradientStartColour = Red;
    Config.GradientEndColour = Blue;
    TaskData task;
    ASSERT_TRUE(InitTaskData(task, "a.png"));
    AttachPicture(task, FramedPicture());
    // The fill starts at (15, 10) and replaces white inside the frame; one region is filled.
    ASSERT_EQ(FloodFillAt(task.picture, FillSettingsFromTask(task), task.paintColour, White, 15, 10), 1);
    // The fill's box is the frame's 20 x 15 interior, so a gradient rendered at that size must
    // match the filled pixels from (10, 5) onward.
    const ImageBuffer gradient = RenderGradient(20, 15, task.gradient);
    for (int y = 5; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            ASSERT_EQ(Pixel(task.picture, x, y), Pixel(gradient, x - 10, y - 5)) << x << "," << y;
    // The white outside the frame is left untouched.
    EXPECT_EQ(Pixel(task.picture, 2, 2), White);
}

TEST_F(GradientTaskTest, FilledShapesTakeTheGradientOfTheirBox)
{
    Config.DefaultFillType = FillGradient;
    Config.DefaultAntialias = 0;
    // With no outline, every pixel in the box comes from the gradient.
    Config.DefaultLineThickness = 0;
    Config.GradientType = GradientElliptical;
    Config.GradientStartColour = Green;
    Config.GradientEndColour = Red;
    TaskData task;
    ASSERT_TRUE(InitTaskData(task, "a.png"));
    AttachPicture(task, CreateImageBuffer(40, 30, nullptr, 24));
    // The box spans 30 x 24 pixels, the size the gradient below is rendered at.
    const PixelRect box{6, 3, 36, 27};
    ASSERT_EQ(RenderRectangle(task.picture, ShapeSettingsFromTask(task), box), 1);
    const ImageBuffer gradient = RenderGradient(30, 24, task.gradient);
    for (int y = 3; y < 27; ++y)
        for (int x = 6; x < 36; ++x)
            ASSERT_EQ(Pixel(task.picture, x, y), Pixel(gradient, x - 6, y - 3)) << x << "," << y;
    // The column just left of the box must stay black, as in the new picture.
    EXPECT_EQ(Pixel(task.picture, 5, 3), Black);
}

} // namespace
