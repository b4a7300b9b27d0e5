/*
 * Turns GradientSettings into 24-bit pictures, and keeps the fountain record, a list of up to
 * FountainMarkerMaximum colour markers, together with its byte form. Each render first builds a
 * colour table with GradientColourTable: edge padding at both ends, then a plain two-colour blend,
 * a two-marker fountain for an off-centre midpoint, or the user's fountain row. RenderGradient
 * then maps each pixel to a table entry by linear bands, by angle around a centre, or by nested
 * rectangles or ellipses. The public functions clamp records and settings before they use them.
 */
#include "fills/Gradient.h"

#include "app/Configuration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

constexpr char FountainMagic[] = "TMSKFOUN";
constexpr double RadiansPerDegree = 0.01745328;
constexpr double DegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr int LinearBandCount = 256;
constexpr int ConicalTableSize = 360;

// Colours are packed with red in the low byte and blue in bits 16 to 23.
int Red(std::uint32_t c) { return static_cast<int>(c & 0xFF); }
int Green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// Writes a little-endian 4-byte word at offset, whatever the host's byte order.
void PutWord(QByteArray& bytes, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads the little-endian 4-byte word PutWord writes.
std::uint32_t GetWord(const QByteArray& bytes, int offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

// Whole degrees into 0..359, so that 360 draws as 0 and -90 as 270 to the last bit.
int NormalisedDegrees(int degrees)
{
    // C++ % keeps the sign, so -90 % 360 is -90; adding 360 gives 270 and the second % 360 keeps
    // it, while 360 becomes 0.
    return ((degrees % 360) + 360) % 360;
}

// The band layout of a linear gradient over a w x h rectangle. The rectangle grown by
// 2 pixels on every side spans E along the axis; band k covers the distances
// k * E / 256 up to the next band's start (the last band to the far corner), measured
// from the side the direction (sin a, -cos a) points to. Pixels are sampled at their
// centres.
struct LinearBands {
    double sinA = 0, cosA = 1;
    double nearSide = 0;  // largest projection of a grown corner on (sin a, -cos a)
    // Used for a first guess at a band, which Band then corrects against edges; 0 for an empty
    // span, so every guess is band 0.
    double inverseWidth = 0;
    // edges[k] is where band k starts along the axis; edges[256] is the far end.
    std::array<double, LinearBandCount + 1> edges{};

    LinearBands(int width, int height, int degrees)
    {
        const int d = NormalisedDegrees(degrees);
        // Quarter turns exactly: the sine of 90 * 0.01745328 is not quite 1, and the
        // bands would lean by a millionth of a pixel per row.
        switch (d) {
        case 0: sinA = 0, cosA = 1; break;
        case 90: sinA = 1, cosA = 0; break;
        case 180: sinA = 0, cosA = -1; break;
        case 270: sinA = -1, cosA = 0; break;
        default:
            sinA = std::sin(d * RadiansPerDegree);
            cosA = std::cos(d * RadiansPerDegree);
            break;
        }
        // The four corners of the grown rectangle; projecting them on the direction gives the span
        // from low to high.
        const double xs[2] = {-2.0, width + 2.0}, ys[2] = {-2.0, height + 2.0};
        double high = -1e300, low = 1e300;
        for (double x : xs)
            for (double y : ys) {
                const double p = x * sinA - y * cosA;
                high = std::max(high, p);
                low = std::min(low, p);
            }
        nearSide = high;
        // The band width is rounded to float and every edge is a whole multiple of it; e.g. a 100
        // x 1 strip at 90 degrees spans 104, so the width is 0.40625 and the edges run 0, 0.40625,
        // 0.8125 and so on.
        const float bandWidth = static_cast<float>((high - low) / LinearBandCount);
        for (int k = 0; k <= LinearBandCount; ++k)
            edges[static_cast<std::size_t>(k)] = k * static_cast<double>(bandWidth);
        inverseWidth = bandWidth > 0 ? 1.0 / bandWidth : 0.0;
    }

    // Distance of the centre of pixel (0, y) from the near side; each step right
    // subtracts sinA.
    double RowStart(int y) const { return nearSide - 0.5 * sinA + (y + 0.5) * cosA; }

    // The division may land one band off through rounding; the two loops move k until edges[k] <=
    // s < edges[k+1], so distances below 0 fall in band 0 and past the far end in band 255.
    int Band(double s) const
    {
        int k = static_cast<int>(s * inverseWidth);
        k = std::clamp(k, 0, LinearBandCount - 1);
        while (k < LinearBandCount - 1 && edges[static_cast<std::size_t>(k) + 1] <= s)
            ++k;
        while (k > 0 && edges[static_cast<std::size_t>(k)] > s)
            --k;
        return k;
    }
};

// The colour of band k of a linear gradient drawn without a table (inside the
// fountain): start * t + end * (1 - t), t = k / 256, per channel.
std::uint32_t TwoColourBand(std::uint32_t start, std::uint32_t end, int k)
{
    // k = 0 gives the end colour exactly; k = 255, the last band, is 255/256 of the way to the
    // start colour.
    const double t = k / 256.0;
    auto mix = [t](int s, int e) { return static_cast<int>(s * t + e * (1.0 - t)); };
    return Rgb(mix(Red(start), Red(end)), mix(Green(start), Green(end)), mix(Blue(start), Blue(end)));
}

// Columns [x0, x1) of a fountain row: a linear gradient at 90 degrees over that
// strip alone, the left colour on the left.
void PaintFountainSegment(std::vector<std::uint32_t>& row, int x0, int x1, std::uint32_t left, std::uint32_t right)
{
    const int width = x1 - x0;
    // At 90 degrees the distance falls from left to right, so column 0 sits in a high band, mostly
    // the left colour, and the last column near band 0, the right colour.
    const LinearBands bands(width, 1, 90);
    std::array<std::uint32_t, LinearBandCount> colours{};
    for (int k = 0; k < LinearBandCount; ++k)
        colours[static_cast<std::size_t>(k)] = TwoColourBand(left, right, k);
    const double start = bands.RowStart(0);
    for (int x = 0; x < width; ++x)
        row[static_cast<std::size_t>(x0 + x)] = colours[static_cast<std::size_t>(bands.Band(start - x))];
}

// The byte order of a 24-bit pixel in the picture: blue, green, red.
struct Bgr {
    std::uint8_t b, g, r;
};

Bgr ToBgr(std::uint32_t c)
{
    return Bgr{static_cast<std::uint8_t>(Blue(c)), static_cast<std::uint8_t>(Green(c)), static_cast<std::uint8_t>(Red(c))};
}

std::vector<Bgr> ToBgr(const std::vector<std::uint32_t>& colours)
{
    std::vector<Bgr> out(colours.size());
    std::transform(colours.begin(), colours.end(), out.begin(), [](std::uint32_t c) { return ToBgr(c); });
    return out;
}

inline void Store(std::uint8_t* p, const Bgr& c)
{
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

void RenderLinear(std::uint8_t* dib, int width, int height, int degrees, const std::vector<Bgr>& table)
{
    const LinearBands bands(width, height, degrees);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = ImageRowAddress(dib, y);
        const double start = bands.RowStart(y);
        // At 0 and 180 degrees sinA is 0, so the distance does not change along a row and its band
        // is looked up once.
        if (bands.sinA == 0) {
            // Horizontal bands: one colour per row.
            const Bgr c = table[static_cast<std::size_t>(bands.Band(start))];
            for (int x = 0; x < width; ++x, p += 3)
                Store(p, c);
            continue;
        }
        for (int x = 0; x < width; ++x, p += 3)
            Store(p, table[static_cast<std::size_t>(bands.Band(start - x * bands.sinA))]);
    }
}

void RenderConical(std::uint8_t* dib, int width, int height, const GradientSettings& g, const std::vector<Bgr>& table)
{
    // centerX -50 to 50 runs left to right and centerY bottom to top; e.g. centerX 0 on a 200-wide
    // picture gives cx 100, and centerY 50 gives cy 0, the top row.
    const int cx = static_cast<int>((g.centerX / 100.0 + 0.5) * width);
    const int cy = static_cast<int>((0.5 - g.centerY / 100.0) * height);
    const int r = 360 - NormalisedDegrees(g.angle);  // 1..360
    // t takes the 257 values k / 256: one colour for each.
    std::array<Bgr, 257> byStep{};
    for (int k = 0; k <= 256; ++k)
        byStep[static_cast<std::size_t>(k)] = table[static_cast<std::size_t>(static_cast<int>(k / 256.0 * 359.0))];
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = ImageRowAddress(dib, y);
        const int dy = y - cy;
        for (int x = 0; x < width; ++x, p += 3) {
            const int dx = x - cx;
            double angle;
            if (dx != 0) {
                // atan gives -90 to 90; adding 180 right of the centre and wrapping negatives
                // gives 0 to 360 from the left, e.g. a pixel straight left is 0 and straight right
                // is 180.
                angle = std::atan(static_cast<double>(dy) / dx) * DegreesPerRadian;
                if (dx > 0)
                    angle += 180;
                while (angle < 0)
                    angle += 360;
            } else {
                angle = dy <= 0 ? 90 : 270;
            }
            // Adding r turns the axis; folding angles above 180 gives both sides the same run from
            // 0 on the axis to 180 opposite it.
            angle += r;
            while (angle > 360)
                angle -= 360;
            if (angle > 180)
                angle = 360 - angle;  // mirrored about the rotated axis
            // Rounding noise below a billionth of a degree would tip pixels that lie
            // exactly on a step (the diagonals) to either side of the axis.
            angle = std::round(angle * 1e9) / 1e9;
            // 0 to 180 degrees maps to steps 0 to 256, e.g. 90 degrees is step 128.
            const int k = std::clamp(static_cast<int>(angle / 180 * 256), 0, 256);
            Store(p, byStep[static_cast<std::size_t>(k)]);
        }
    }
}

struct RingBounds {
    int left, top, right, bottom;
};

// Ring i's rectangle: the first is w*sqrt2 x h*sqrt2 about the centre; each next one
// is a step in from every side and shifted by the centre settings.
std::vector<RingBounds> GradientRings(int width, int height, int count, const GradientSettings& g)
{
    std::vector<RingBounds> rings(static_cast<std::size_t>(count));
    const double sw = width * std::sqrt(2.0), sh = height * std::sqrt(2.0);
    double left = width / 2.0 - sw / 2, right = width / 2.0 + sw / 2;
    double top = height / 2.0 - sh / 2, bottom = height / 2.0 + sh / 2;
    const double stepX = sw / (2.0 * count), stepY = sh / (2.0 * count);
    // The shift adds up ring by ring; with centerX 50, shiftX equals stepX, so each ring's right
    // edge stays put while its left edge moves in two steps, pulling the rings toward the right
    // side.
    const double shiftX = sw / count * g.centerX / 100.0, shiftY = sh / count * g.centerY / 100.0;
    for (RingBounds& ring : rings) {
        // Bounds are stored before this ring's step and truncated toward zero, so ring 0 is the
        // whole sqrt2-scaled rectangle.
        ring = RingBounds{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                          static_cast<int>(bottom)};
        left += stepX;
        right -= stepX;
        left += shiftX;
        right += shiftX;
        top += stepY;
        bottom -= stepY;
        top += shiftY;
        bottom += shiftY;
    }
    return rings;
}

// The columns [x0, x1) of row y that a filled ring covers: pixel centres inside the
// rectangle, or inside (or on) the ellipse inscribed in it.
bool RingRowSpan(const RingBounds& r, bool ellipse, int y, int* x0, int* x1)
{
    // Empty rectangles and rows outside top to bottom give no span.
    if (r.right <= r.left || r.bottom <= r.top || y < r.top || y >= r.bottom)
        return false;
    if (!ellipse) {
        *x0 = r.left;
        *x1 = r.right;
        return true;
    }
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
    // v is the row centre's offset from the ellipse centre in radii; q below 0 means the row
    // misses the ellipse.
    const double v = (y + 0.5 - cy) / ry;
    const double q = 1 - v * v;
    if (q < 0)
        return false;
    const double half = rx * std::sqrt(q);
    *x0 = static_cast<int>(std::ceil(cx - half - 0.5));
    *x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
    return *x1 > *x0;
}

// Rings are drawn outside in, each over the last. Drawn as they are, a big picture
// would be painted over thousands of times; instead every row takes the rings from
// the innermost out and paints only the pixels no later ring has claimed.
void RenderRings(std::uint8_t* dib, int width, int height, bool ellipse, const std::vector<RingBounds>& rings,
                 const std::vector<Bgr>& table)
{
    std::vector<int> next(static_cast<std::size_t>(width) + 1);  // the first unclaimed column at or after x
    // Follows next to the first unclaimed column at or after x, pointing each entry it visits two
    // steps on (path halving), so runs of claimed columns are skipped quickly.
    auto find = [&next](int x) {
        while (next[static_cast<std::size_t>(x)] != x) {
            int& n = next[static_cast<std::size_t>(x)];
            n = next[static_cast<std::size_t>(n)];
            x = n;
        }
        return x;
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImageRowAddress(dib, y);
        // Each row starts with every column unclaimed; next[width] is never written and ends the
        // search.
        std::iota(next.begin(), next.end(), 0);
        int left = width;  // columns still unclaimed
        // The innermost ring is last, so walking backwards lets inner rings claim pixels first,
        // which matches painting outer rings first and inner ones over them; the walk stops once
        // no column is left.
        for (std::size_t i = rings.size(); i-- > 0 && left > 0;) {
            int x0, x1;
            if (!RingRowSpan(rings[i], ellipse, y, &x0, &x1))
                continue;
            x0 = std::max(x0, 0);
            x1 = std::min(x1, width);
            if (x0 >= x1)
                continue;
            // Ring i takes table entry i; the table was built with one entry per ring.
            const Bgr c = table[i];
            for (int x = find(x0); x < x1; x = find(x + 1)) {
                Store(row + std::size_t(x) * 3, c);
                // Points a claimed column at the next one, so find skips it from now on.
                next[static_cast<std::size_t>(x)] = x + 1;
                --left;
            }
        }
        if (left > 0) {
            // The picture starts filled with the first entry.
            for (int x = find(0); x < width; x = find(x + 1)) {
                Store(row + std::size_t(x) * 3, table[0]);
                next[static_cast<std::size_t>(x)] = x + 1;
            }
        }
    }
}

} // namespace

// Caps the marker count at FountainMarkerMaximum and clears the top byte of the two end colours;
// marker words are left as they are.
FountainRecord ClampFountainRecord(FountainRecord record)
{
    record.markerCount = std::min<std::uint32_t>(record.markerCount, FountainMarkerMaximum);
    record.firstColour &= 0xFFFFFF;
    record.lastColour &= 0xFFFFFF;
    return record;
}

// Bounds every setting the renderers index with; e.g. edgePad 60 becomes 45, so the two pads cover
// at most 90% of a table, and twoColour becomes 0 or 1.
GradientSettings ClampGradientSettings(GradientSettings g)
{
    g.type = std::clamp(g.type, 0, 3);
    g.startColour &= 0xFFFFFF;
    g.endColour &= 0xFFFFFF;
    g.edgePad = std::clamp(g.edgePad, 0, 45);
    g.centerX = std::clamp(g.centerX, -50, 50);
    g.centerY = std::clamp(g.centerY, -50, 50);
    g.midpoint = std::clamp(g.midpoint, 1, 99);
    g.angle = std::clamp(g.angle, -360, 360);
    g.twoColour = g.twoColour != 0 ? 1 : 0;
    g.fountain = ClampFountainRecord(g.fountain);
    return g;
}

GradientSettings GradientSettingsFromConfig()
{
    GradientSettings g;
    g.type = static_cast<std::int32_t>(Config.GradientType);
    g.startColour = Config.GradientStartColour;
    g.endColour = Config.GradientEndColour;
    g.edgePad = static_cast<std::int32_t>(Config.GradientEdgePad);
    g.centerX = static_cast<std::int32_t>(Config.GradientCenterX);
    g.centerY = static_cast<std::int32_t>(Config.GradientCenterY);
    g.midpoint = static_cast<std::int32_t>(Config.GradientMidpoint);
    g.angle = static_cast<std::int32_t>(Config.GradientAngle);
    g.twoColour = static_cast<std::int32_t>(Config.GradientTwocolor);
    // Clamping bounds whatever the configuration holds.
    return ClampGradientSettings(g);
}

void StoreGradientDefaults(const GradientSettings& settings)
{
    const GradientSettings g = ClampGradientSettings(settings);
    Config.GradientType = static_cast<std::uint32_t>(g.type);
    Config.GradientStartColour = g.startColour;
    Config.GradientEndColour = g.endColour;
    Config.GradientEdgePad = static_cast<std::uint32_t>(g.edgePad);
    Config.GradientCenterX = static_cast<std::uint32_t>(g.centerX);
    Config.GradientCenterY = static_cast<std::uint32_t>(g.centerY);
    Config.GradientMidpoint = static_cast<std::uint32_t>(g.midpoint);
    Config.GradientAngle = static_cast<std::uint32_t>(g.angle);
    Config.GradientTwocolor = static_cast<std::uint32_t>(g.twoColour);
}

QByteArray FountainRecordBytes(const FountainRecord& record)
{
    // 8 magic bytes, then little-endian words: version, size, flags at 16, then the count, end
    // colours and markers at their offsets; bytes not written stay zero.
    QByteArray bytes(FountainRecordSize, '\0');
    std::memcpy(bytes.data(), FountainMagic, 8);
    PutWord(bytes, 8, FountainVersion);
    PutWord(bytes, 12, FountainRecordSize);
    PutWord(bytes, 16, record.flags);
    const FountainRecord r = ClampFountainRecord(record);
    PutWord(bytes, FountainCountOffset, r.markerCount);
    PutWord(bytes, FountainFirstOffset, r.firstColour);
    PutWord(bytes, FountainLastOffset, r.lastColour);
    for (int i = 0; i < FountainMarkerMaximum; ++i)
        PutWord(bytes, FountainMarkersOffset + 4 * i, r.markers[static_cast<std::size_t>(i)]);
    return bytes;
}

bool ParseFountainRecord(const QByteArray& bytes, FountainRecord* record)
{
    // Only the length and the magic are checked; the parsed record is clamped before it is stored.
    if (bytes.size() < FountainRecordSize || std::memcmp(bytes.constData(), FountainMagic, 8) != 0)
        return false;
    FountainRecord r;
    r.flags = GetWord(bytes, 16);
    r.markerCount = GetWord(bytes, FountainCountOffset);
    r.firstColour = GetWord(bytes, FountainFirstOffset);
    r.lastColour = GetWord(bytes, FountainLastOffset);
    for (int i = 0; i < FountainMarkerMaximum; ++i)
        r.markers[static_cast<std::size_t>(i)] = GetWord(bytes, FountainMarkersOffset + 4 * i);
    *record = ClampFountainRecord(r);
    return true;
}

std::vector<std::uint32_t> FountainRow(const FountainRecord& record, int width)
{
    // One colour per column; a non-positive width gives an empty row.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(std::max(width, 0)), 0);
    if (width <= 0)
        return row;
    const FountainRecord r = ClampFountainRecord(record);
    int x = 0;
    std::uint32_t current = r.firstColour;
    for (std::uint32_t i = 0; i < r.markerCount; ++i) {
        const std::uint32_t word = r.markers[i];
        // Positions 0 to 255 scale to columns, e.g. 128 in a 100-wide row is column 50; each
        // segment blends from the current colour to the marker's, and a marker at the same or an
        // earlier column only changes the current colour.
        const int xi = static_cast<int>(MarkerPosition(word) / 255.0 * width);
        if (xi - x > 0)
            PaintFountainSegment(row, x, xi, current, MarkerColour(word));
        x = xi;
        current = MarkerColour(word);
    }
    if (x < width)
        PaintFountainSegment(row, x, width, current, (r.flags & FountainFlagLooped) ? r.firstColour : r.lastColour);
    return row;
}

ImageBuffer RenderFountain(const FountainRecord& record, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // Every row is the same, so the first is filled and copied to the others.
    ImageBuffer image = CreateImageBuffer(width, height, nullptr, 24);
    if (!image)
        return {};
    const std::vector<Bgr> row = ToBgr(FountainRow(record, width));
    std::uint8_t* dib = image.Data();
    std::uint8_t* first = ImageRowAddress(dib, 0);
    for (int x = 0; x < width; ++x)
        Store(first + std::size_t(x) * 3, row[static_cast<std::size_t>(x)]);
    for (int y = 1; y < height; ++y)
        std::memcpy(ImageRowAddress(dib, y), first, std::size_t(width) * 3);
    return image;
}

std::vector<std::uint32_t> GradientColourTable(const GradientSettings& settings, int count)
{
    std::vector<std::uint32_t> table(static_cast<std::size_t>(std::max(count, 0)), 0);
    if (count <= 0)
        return table;
    const GradientSettings g = ClampGradientSettings(settings);
    const int n = count;
    // The pad is edgePad percent of the table; e.g. edgePad 10 on 256 entries gives 25
    // start-colour entries in front and 25 end-colour ones at the back, leaving 206 for the
    // middle.
    const int pad = static_cast<int>(g.edgePad / 100.0 * n);
    const int middle = n - 2 * pad;
    for (int i = 0; i < pad; ++i) {
        table[static_cast<std::size_t>(i)] = g.startColour;
        table[static_cast<std::size_t>(n - 1 - i)] = g.endColour;
    }
    if (!g.twoColour) {
        // The user's fountain fills only the middle, and this path returns before the end entries
        // are forced below.
        const std::vector<std::uint32_t> row = FountainRow(g.fountain, middle);
        std::copy(row.begin(), row.end(), table.begin() + pad);
        return table;
    }
    if (g.midpoint == 50) {
        for (int i = 0; i < middle; ++i) {
            // ratio runs from 0 to just under 1; e.g. i = 103 of 206 gives 0.5, the average
            // colour, truncated per channel.
            const float ratio = static_cast<float>(i) / static_cast<float>(middle);
            auto mix = [ratio](int s, int e) { return static_cast<int>(e * double(ratio) + s * (1.0 - double(ratio))); };
            table[static_cast<std::size_t>(pad + i)] =
                Rgb(mix(Red(g.startColour), Red(g.endColour)), mix(Green(g.startColour), Green(g.endColour)),
                    mix(Blue(g.startColour), Blue(g.endColour)));
        }
    } else {
        // Off-centre midpoint: a two-marker fountain over the whole table.
        FountainRecord f;
        f.firstColour = g.startColour;
        f.lastColour = g.endColour;
        f.markerCount = 2;
        // This fountain spans all n entries, replacing the padded table; e.g. edgePad 10, midpoint
        // 25 gives padPosition 25 and the mean colour at 205 * 25 / 100 = 51.
        const int padPosition = static_cast<int>(g.edgePad / 100.0 * 255);
        const std::uint32_t mean = Rgb((Red(g.startColour) + Red(g.endColour)) / 2,
                                       (Green(g.startColour) + Green(g.endColour)) / 2,
                                       (Blue(g.startColour) + Blue(g.endColour)) / 2);
        f.markers[0] = MarkerWord(padPosition, g.startColour);
        f.markers[1] = MarkerWord((255 - 2 * padPosition) * g.midpoint / 100, mean);
        table = FountainRow(f, n);
    }
    // In both two-colour cases the first and last entries are forced to the exact start and end
    // colours.
    table.front() = g.startColour;
    table.back() = g.endColour;
    return table;
}

ImageBuffer RenderGradient(int width, int height, const GradientSettings& settings)
{
    if (width <= 0 || height <= 0)
        return {};
    ImageBuffer image = CreateImageBuffer(width, height, nullptr, 24);
    if (!image)
        return {};
    const GradientSettings g = ClampGradientSettings(settings);
    std::uint8_t* dib = image.Data();
    switch (g.type) {
    case GradientLinear:
        // Linear uses 256 entries, one per band; conical uses 360, which RenderConical cuts down
        // to 257 steps.
        RenderLinear(dib, width, height, g.angle, ToBgr(GradientColourTable(g, LinearBandCount)));
        break;
    case GradientConical:
        RenderConical(dib, width, height, g, ToBgr(GradientColourTable(g, ConicalTableSize)));
        break;
    default: {
        // The rest draw one ring per pixel of the half-diagonal, ellipses for GradientElliptical
        // and rectangles otherwise; e.g. 200 x 100 gives sqrt(100² + 50²), about 111.8, so 112
        // rings and a 112-entry table.
        const std::int64_t hw = width / 2, hh = height / 2;
        // A picture of one pixel has no rings at all; it still gets the first entry.
        const int count = std::max(1, static_cast<int>(std::lround(std::sqrt(double(hw * hw + hh * hh)))));
        RenderRings(dib, width, height, g.type == GradientElliptical, GradientRings(width, height, count, g),
                    ToBgr(GradientColourTable(g, count)));
        break;
    }
    }
    return image;
}

void SortFountainMarkers(FountainRecord& record)
{
    record = ClampFountainRecord(record);
    // Only the first markerCount words are sorted; spare slots are left as they are.
    std::sort(record.markers.begin(), record.markers.begin() + record.markerCount);
}

int NearestFreeMarkerPosition(const FountainRecord& record, int position, int ignore)
{
    const FountainRecord r = ClampFountainRecord(record);
    // Marks the other markers' positions taken, then searches outward, lower side first at each
    // distance; e.g. 100 with 100 and 99 taken gives 101, and -1 when every position is taken.
    std::array<bool, 256> taken{};
    for (int i = 0; i < static_cast<int>(r.markerCount); ++i)
        if (i != ignore)
            taken[static_cast<std::size_t>(MarkerPosition(r.markers[static_cast<std::size_t>(i)]))] = true;
    position = std::clamp(position, 0, 255);
    for (int d = 0; d < 256; ++d) {
        for (int p : {position - d, position + d})
            if (p >= 0 && p <= 255 && !taken[static_cast<std::size_t>(p)])
                return p;
    }
    return -1;
}

MarkerResult AddFountainMarker(FountainRecord& record, int position, std::uint32_t colour, int* index)
{
    record = ClampFountainRecord(record);
    // When full, or when no position is free, Full is returned and only the clamping has touched
    // the record.
    if (record.markerCount >= FountainMarkerMaximum)
        return MarkerResult::Full;
    const int free = NearestFreeMarkerPosition(record, position);
    if (free < 0)
        return MarkerResult::Full;
    const std::uint32_t word = MarkerWord(free, colour);
    record.markers[record.markerCount++] = word;
    SortFountainMarkers(record);
    // The new word is looked up after the sort to report where it landed.
    if (index)
        *index = static_cast<int>(std::find(record.markers.begin(), record.markers.end(), word) - record.markers.begin());
    return MarkerResult::Done;
}

MarkerResult DeleteFountainMarker(FountainRecord& record, int index)
{
    record = ClampFountainRecord(record);
    if (record.markerCount == 0)
        return MarkerResult::NoMarkers;
    if (index < 0 || index >= static_cast<int>(record.markerCount))
        return MarkerResult::BadIndex;
    // Later markers shift down one and the freed last slot is zeroed, so the order is kept.
    std::copy(record.markers.begin() + index + 1, record.markers.begin() + record.markerCount,
              record.markers.begin() + index);
    record.markers[--record.markerCount] = 0;
    return MarkerResult::Done;
}

MarkerResult RecolourFountainMarker(FountainRecord& record, int index, std::uint32_t colour)
{
    record = ClampFountainRecord(record);
    if (index < 0 || index >= static_cast<int>(record.markerCount))
        return MarkerResult::BadIndex;
    std::uint32_t& word = record.markers[static_cast<std::size_t>(index)];
    // Only the colour changes; the position, and so the order, stays.
    word = MarkerWord(MarkerPosition(word), colour);
    return MarkerResult::Done;
}

MarkerResult MoveFountainMarker(FountainRecord& record, int* index, int position)
{
    record = ClampFountainRecord(record);
    const int i = *index;
    if (i < 0 || i >= static_cast<int>(record.markerCount))
        return MarkerResult::BadIndex;
    // The moved marker's own slot is ignored, so it may stay put; with no free position the record
    // is kept and Done is still returned.
    const int free = NearestFreeMarkerPosition(record, position, i);
    if (free < 0)
        return MarkerResult::Done;
    std::uint32_t& word = record.markers[static_cast<std::size_t>(i)];
    word = MarkerWord(free, MarkerColour(word));
    const std::uint32_t moved = word;
    SortFountainMarkers(record);
    *index = static_cast<int>(std::find(record.markers.begin(), record.markers.end(), moved) - record.markers.begin());
    return MarkerResult::Done;
}
