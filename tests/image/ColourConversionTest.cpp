/*
 * Checks the colour conversions byte for byte against reference versions written in this file: an
 * octree palette rebuilt pass by pass, Floyd–Steinberg error diffusion to a palette, and diffusion
 * to black and white. Helpers build test pictures: random noise, a smooth pattern, and paletted
 * pictures at 1, 4 or 8 bits. ColourAt reads any of them back as RGB, going through the palette
 * for depths of 8 or less, so a test can be written once for every source depth. SameBytes then
 * compares whole buffers, headers included.
 */
#include "image/ColourConversion.h"
#include "image/PixelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

// Red goes in the low byte, green in the next, blue in the third, the 24-bit layout ColourAt
// unpacks; Pack(1, 2, 3) is 0x030201.
std::int64_t Pack(int r, int g, int b)
{
    return r | g << 8 | b << 16;
}

// Calls colour once per pixel in row-major order; the order matters for Noise, whose lambda draws
// from a stateful generator.
ImageBuffer TrueColour(int w, int h, const std::function<Rgb(int, int)>& colour)
{
    ImageBuffer b = CreateImageBuffer(w, h, nullptr, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            SetImagePixel(b.Data(), x, y, Pack(c.r, c.g, c.b));
        }
    return b;
}

ImageBuffer Noise(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    // Three draws per pixel in a fixed order, so a given seed always yields the same picture.
    return TrueColour(w, h, [&](int, int) { return Rgb{int(rng() & 255), int(rng() & 255), int(rng() & 255)}; });
}

// A smooth picture with runs and repeated colours, like a photograph's sky.
ImageBuffer Smooth(int w, int h)
{
    // Red changes only every third column; & 255 wraps each channel into 0..255.
    return TrueColour(w, h, [](int x, int y) { return Rgb{(x / 3 * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255}; });
}

ImageBuffer Paletted(int w, int h, int depth, unsigned seed)
{
    std::mt19937 rng(seed);
    // All 768 palette bytes come from the generator before any pixel does, and each pixel index
    // drawn below is reduced to 0..(1 << depth) - 1.
    PaletteTriplets t{};
    for (auto& v : t)
        v = std::uint8_t(rng());
    ImageBuffer b = CreateImageBuffer(w, h, &t, depth);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(b.Data(), x, y, rng() % (1u << depth));
    return b;
}

Rgb ColourAt(const ImageBuffer& b, int x, int y)
{
    const std::int64_t v = GetImagePixel(b.Data(), x, y);
    // Above 8 bits the value is a packed colour; otherwise it is an index whose palette entry
    // starts at byte v * 3.
    if (ImageDepth(b.Data()) > 8)
        return {int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255)};
    PaletteTriplets t{};
    GetImagePalette(b.Data(), &t);
    return {t[v * 3], t[v * 3 + 1], t[v * 3 + 2]};
}

bool SameBytes(const ImageBuffer& a, const ImageBuffer& b)
{
    // False when either buffer is empty, when the sizes differ, or when any byte differs.
    return a && b && a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

// ---------------------------------------------------------------------------
// The colour octree, pass by pass and pixel by pixel, as the reference.

struct RefNode {
    // id is the node's slot in its parent. pixels and r, g, b are the count and channel sums of
    // the pixels merged into the node. error is the count-weighted squared distance of those
    // pixels from the node's cell centre.
    RefNode* parent = nullptr;
    std::unique_ptr<RefNode> child[8];
    int id = 0;
    std::uint64_t pixels = 0, r = 0, g = 0, b = 0;
    double error = 0;
};

struct RefOctree {
    RefNode root;
    // depth is the number of levels below the root; colours counts nodes holding pixels; threshold
    // and next are error levels for Reduce's passes.
    int depth;
    std::uint64_t colours = 0;
    double threshold = 0, next = 0;

    // Walks down one level per bit, taking the most significant bits first, to child br * 4 + bg *
    // 2 + bb. Each visited node adds c times the squared distance from its centre, and root.error
    // gains each node's running total. Only a newly made node at full depth counts as a colour,
    // and only the leaf receives the pixel sums.
    void Add(int r, int g, int b, std::uint64_t c)
    {
        RefNode* n = &root;
        double cr = 127.5, cg = 127.5, cb = 127.5;
        for (int l = 1; l <= depth; ++l) {
            const int br = r >> (8 - l) & 1, bg = g >> (8 - l) & 1, bb = b >> (8 - l) & 1;
            // The centre starts at 127.5 and moves by half the previous step: a red bit of 1 at
            // level 1 gives 127.5 + 64 = 191.5, and a 0 at level 2 then gives 159.5.
            const double s = 128.0 / (1 << l);
            cr += br ? s : -s;
            cg += bg ? s : -s;
            cb += bb ? s : -s;
            const int id = br * 4 + bg * 2 + bb;
            if (!n->child[id]) {
                n->child[id] = std::make_unique<RefNode>();
                n->child[id]->parent = n;
                n->child[id]->id = id;
                if (l == depth)
                    ++colours;
            }
            n = n->child[id].get();
            n->error += c * ((r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb));
            root.error += n->error;
        }
        n->pixels += c;
        n->r += c * r;
        n->g += c * g;
        n->b += c * b;
    }

    // Merges bottom-up: the children fold into n first, then n folds into its parent and its slot
    // is reset, which destroys n. The root must never be passed, because its parent is null.
    static void Prune(RefNode* n)
    {
        for (auto& c : n->child)
            if (c)
                Prune(c.get());
        RefNode* p = n->parent;
        p->pixels += n->pixels;
        p->r += n->r;
        p->g += n->g;
        p->b += n->b;
        p->child[n->id].reset();
    }

    // Post-order, so a pruned child's sums reach its parent before the parent is judged. Non-root
    // nodes at or below the threshold merge upward; the others that hold pixels are counted as
    // colours.
    void Visit(RefNode* n)
    {
        for (int i = 0; i < 8; ++i)
            if (n->child[i])
                Visit(n->child[i].get());
        // The error is copied before Prune, because Prune destroys n.
        const double error = n->error;
        if (n != &root && error <= threshold)
            Prune(n);
        else if (n->pixels > 0)
            ++colours;
        // next collects the smallest error seen in this pass; Reduce uses it as the following
        // pass's threshold.
        next = std::min(next, error);
    }

    // Repeats full passes until at most n nodes hold pixels. The first pass runs with threshold 0,
    // so it merges only nodes with zero error; colours is recounted from zero each time.
    void Reduce(std::uint64_t n)
    {
        next = 0;
        while (colours > n) {
            threshold = next;
            next = root.error - 1;
            colours = 0;
            Visit(&root);
        }
    }

    // Post-order again, so palette entries follow the tree from children to parents. Each entry is
    // the rounded mean of a node's pixels: three pixels with a red sum of 10 give int((10 + 1.5) /
    // 3) = 3.
    void Assign(RefNode* n, std::vector<Rgb>& out)
    {
        for (auto& c : n->child)
            if (c)
                Assign(c.get(), out);
        if (n->pixels > 0) {
            const double p = double(n->pixels);
            out.push_back({int((n->r + p / 2) / p), int((n->g + p / 2) / p), int((n->b + p / 2) / p)});
        }
    }
};

// A picture with at most n distinct colours gets them back in the order first met, row by row.
// Otherwise each row's runs of equal pixel values are added to the octree as one weighted colour,
// and the reduced tree is read out.
std::vector<Rgb> ReferenceOctreePalette(const ImageBuffer& picture, int n)
{
    std::vector<Rgb> own;
    const int w = ImageWidth(picture.Data()), h = ImageHeight(picture.Data());
    // Scanning stops as soon as n + 1 distinct colours are known, which is enough to choose the
    // octree path.
    for (int y = 0; y < h && int(own.size()) <= n; ++y)
        for (int x = 0; x < w && int(own.size()) <= n; ++x) {
            const Rgb c = ColourAt(picture, x, y);
            if (std::none_of(own.begin(), own.end(), [&](const Rgb& o) { return o.r == c.r && o.g == c.g && o.b == c.b; }))
                own.push_back(c);
        }
    if (int(own.size()) <= n)
        return own;
    RefOctree tree;
    // Five levels when 256 colours are wanted, four for any other count.
    tree.depth = n == 256 ? 5 : 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            const std::int64_t v = GetImagePixel(picture.Data(), x, y);
            int run = 1;
            // Runs compare raw pixel values, so in a paletted picture two indices with the same
            // colour still break a run.
            while (x + run < w && GetImagePixel(picture.Data(), x + run, y) == v)
                ++run;
            const Rgb c = ColourAt(picture, x, y);
            tree.Add(c.r, c.g, c.b, std::uint64_t(run));
            x += run;
        }
    tree.Reduce(std::uint64_t(n));
    std::vector<Rgb> out;
    tree.Assign(&tree.root, out);
    return out;
}

// Each channel is clamped to 0..255 before the nearest entry is chosen, and the error is measured
// from the clamped value. The error is then spread as 7, 3, 5 and 1 sixteenths using arithmetic
// right shifts, which round down: an error of -3 gives (7 * -3) >> 4 = -2. cur carries error into
// this row, nxt collects it for the next, and v lets rightward error be added in place.
ImageBuffer ReferenceErrorDiffuse(const ImageBuffer& picture, const PaletteTriplets& pal, int depth)
{
    const int w = ImageWidth(picture.Data()), h = ImageHeight(picture.Data());
    ImageBuffer out = CreateImageBuffer(w, h, &pal, depth);
    std::vector<int> cur(w * 3), nxt(w * 3), v(w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = ColourAt(picture, x, y);
            v[x * 3] = c.r + cur[x * 3];
            v[x * 3 + 1] = c.g + cur[x * 3 + 1];
            v[x * 3 + 2] = c.b + cur[x * 3 + 2];
        }
        // The next-row accumulator must start at zero, because after the swap it holds the row
        // just finished.
        std::fill(nxt.begin(), nxt.end(), 0);
        for (int x = 0; x < w; ++x) {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::clamp(v[x * 3 + k], 0, 255);
            const int i = NearestPaletteColour(c[0], c[1], c[2], pal, 1 << depth);
            SetImagePixel(out.Data(), x, y, i);
            for (int k = 0; k < 3; ++k) {
                const int e = c[k] - pal[i * 3 + k];
                if (x + 1 < w)
                    v[(x + 1) * 3 + k] += (7 * e) >> 4;
                if (y + 1 < h) {
                    if (x >= 1)
                        nxt[(x - 1) * 3 + k] += (3 * e) >> 4;
                    nxt[x * 3 + k] += (5 * e) >> 4;
                    if (x + 1 < w)
                        nxt[(x + 1) * 3 + k] += e >> 4;
                }
            }
        }
        std::swap(cur, nxt);
    }
    return out;
}

// Grey levels are diffused in place in g. The black/white threshold is the midpoint of the
// picture's darkest and brightest original luminance, for example (200 + 20) / 2 = 110. Each value
// is mapped through the transfer table before the comparison. The error is measured from gmax or
// gmin rather than from 255 or 0, divided by 16 with a shift, and spread in 7, 5, 3 and 1 parts,
// each clamped to 0..255.
ImageBuffer ReferenceMonoDiffuse(const ImageBuffer& picture, int brightness, int contrast)
{
    const int w = ImageWidth(picture.Data()), h = ImageHeight(picture.Data());
    std::vector<int> g(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = ColourAt(picture, x, y);
            g[y * w + x] = Luminance(c.r, c.g, c.b);
        }
    const int gmin = *std::min_element(g.begin(), g.end()), gmax = *std::max_element(g.begin(), g.end());
    const int t = (gmax + gmin) / 2;
    const auto table = MonoTransferTable(brightness, contrast);
    PaletteTriplets bw{};
    MakeStandardPalette(&bw, 0);
    ImageBuffer out = CreateImageBuffer(w, h, &bw, 1);
    auto add = [&](int x, int y, int a) {
        // Drops error that would fall outside the left or right edge or below the last row; y is
        // never negative here.
        if (x >= 0 && x < w && y < h)
            g[y * w + x] = std::clamp(g[y * w + x] + a, 0, 255);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = table[g[y * w + x]];
            const bool white = v > t;
            // Index 1 is the white entry and index 0 the black one.
            SetImagePixel(out.Data(), x, y, white ? 1 : 0);
            const int q = (white ? v - gmax : v - gmin) >> 4;
            add(x + 1, y, 7 * q);
            add(x, y + 1, 5 * q);
            add(x - 1, y + 1, 3 * q);
            add(x + 1, y + 1, q);
        }
    return out;
}

} // namespace

TEST(ColourConversion, LuminanceAndGrey)
{
    EXPECT_EQ(Luminance(128, 128, 128), 127);
    EXPECT_EQ(Luminance(255, 255, 255), 255);
    EXPECT_EQ(Luminance(255, 0, 0), 77);
    EXPECT_EQ(Luminance(10, 20, 30), 3 + 11 + 3);

    // One 24-bit source and three paletted sources at 4, 8 and 1 bits, so ColourAt takes both of
    // its paths.
    for (const ImageBuffer& src : {Noise(9, 5, 1), Paletted(9, 5, 4, 2), Paletted(9, 5, 8, 3), Paletted(9, 5, 1, 4)}) {
        ImageBuffer grey = ConvertToGrey(src);
        ASSERT_TRUE(grey);
        EXPECT_EQ(ClassifyImageKind(grey), KindGreyScale);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                const Rgb c = ColourAt(src, x, y);
                ASSERT_EQ(GetImagePixel(grey.Data(), x, y), Luminance(c.r, c.g, c.b));
            }
        // Back to true colour every pixel is its grey level three times.
        ImageBuffer back = ExpandToTrueColour(grey);
        const std::int64_t g = GetImagePixel(grey.Data(), 3, 2);
        // Spot-checks a single pixel, (3, 2), after expansion.
        EXPECT_EQ(GetImagePixel(back.Data(), 3, 2), Pack(int(g), int(g), int(g)));
    }
}

// The search is checked against the brute-force NearestPaletteColour for five standard palettes
// and four random ones, each limited to 2, 16 and 256 entries.
TEST(ColourConversion, PaletteSearchMatchesNearestPaletteColour)
{
    std::mt19937 rng(7);
    std::vector<PaletteTriplets> palettes;
    PaletteTriplets t{};
    for (int code : {0, 2, 3, 9, 10}) {
        MakeStandardPalette(&t, code);
        palettes.push_back(t);
    }
    for (int k = 0; k < 4; ++k) {
        for (auto& v : t)
            v = std::uint8_t(rng());
        // Repeated entries and a zeroed tail, as quantised palettes have.
        std::memcpy(t.data() + 30, t.data() + 3, 6);
        std::fill(t.begin() + 600, t.end(), 0);
        palettes.push_back(t);
    }
    for (const PaletteTriplets& pal : palettes)
        for (int count : {2, 16, 256}) {
            PaletteSearch search;
            ASSERT_TRUE(search.Build(pal, count));
            for (int i = 0; i < 600; ++i) {
                const int r = int(rng() & 255), g = int(rng() & 255), b = int(rng() & 255);
                ASSERT_EQ(search.Lookup(r, g, b), NearestPaletteColour(r, g, b, pal, count)) << r << " " << g << " " << b;
            }
            // Every colour of a few cells, asked again once they are kept.
            for (int pass = 0; pass < 2; ++pass)
                for (int r = 120; r < 136; ++r)
                    for (int g = 0; g < 16; ++g)
                        for (int b = 248; b < 256; ++b)
                            ASSERT_EQ(search.Lookup(r, g, b), NearestPaletteColour(r, g, b, pal, count));
        }
}

TEST(ColourConversion, FewColoursKeepTheirOwnPalette)
{
    // 200 distinct colours in a 20 x 20 picture, each twice.
    auto colourOf = [](int i) { return Rgb{(i * 37) & 255, (i * 91 + 7) & 255, (i * 13 + 100) & 255}; };
    ImageBuffer pic = TrueColour(20, 20, [&](int x, int y) { return colourOf((y * 20 + x) % 200); });
    PaletteTriplets pal{};
    // Colour i first appears at pixel i, because the index is (y * 20 + x) % 200, so the palette
    // must list them in exactly that order.
    ASSERT_EQ(QuantizePalette(pic, 256, &pal), 200);
    for (int i = 0; i < 200; ++i) {
        const Rgb c = colourOf(i);
        ASSERT_EQ(pal[i * 3], c.r);
        ASSERT_EQ(pal[i * 3 + 1], c.g);
        ASSERT_EQ(pal[i * 3 + 2], c.b);
    }
    for (int i = 600; i < 768; ++i)
        ASSERT_EQ(pal[i], 0);

    // The converted picture's palette comes out sorted by non-decreasing luminance, and every
    // pixel must still show its exact original colour.
    ImageBuffer out = ConvertToPaletted(pic, Palette256Dithered);
    ASSERT_TRUE(out);
    EXPECT_EQ(ImageDepth(out.Data()), 8);
    PaletteTriplets sorted{};
    GetImagePalette(out.Data(), &sorted);
    for (int i = 1; i < 200; ++i)
        EXPECT_LE(Luminance(sorted[i * 3 - 3], sorted[i * 3 - 2], sorted[i * 3 - 1]),
                  Luminance(sorted[i * 3], sorted[i * 3 + 1], sorted[i * 3 + 2]));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const Rgb a = ColourAt(pic, x, y), b = ColourAt(out, x, y);
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b);
        }

    // Exactly 256 distinct colours make the whole palette.
    ImageBuffer full = TrueColour(16, 16, [](int x, int y) { return Rgb{x * 16, y * 16, 255 - x * 16}; });
    EXPECT_EQ(QuantizePalette(full, 256, &pal), 256);
    ImageBuffer fullOut = ConvertToPaletted(full, Palette256Dithered);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(ColourAt(fullOut, x, y).r, x * 16);
}

TEST(ColourConversion, OctreeMatchesPassByPassReference)
{
    struct Case {
        const char* name;
        ImageBuffer picture;
    };
    std::vector<Case> cases;
    cases.push_back({"noise", Noise(48, 40, 11)});
    cases.push_back({"smooth", Smooth(90, 60)});
    cases.push_back({"palette", Paletted(40, 40, 8, 12)});
    cases.push_back({"palette and noise", TrueColour(50, 20, [](int x, int y) {
                         return x < 25 ? Rgb{x * 10, y * 12, 77} : Rgb{(x * 7919 + y * 104729) & 255, (x * y * 31) & 255, (x ^ y) * 5};
                     })});
    // More than 256 colours that fall into few octree leaves.
    cases.push_back({"clustered", TrueColour(30, 30, [](int x, int y) { return Rgb{x, y, (x + y) % 3}; })});
    // The reference must match both the returned count and every entry in order, for 256 (five
    // tree levels) and 240 (four levels).
    for (const Case& c : cases)
        for (int n : {256, 240}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n));
            const std::vector<Rgb> want = ReferenceOctreePalette(c.picture, n);
            PaletteTriplets got{};
            ASSERT_EQ(QuantizePalette(c.picture, n, &got), int(want.size()));
            ASSERT_LE(int(want.size()), n);
            for (std::size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(got[i * 3], want[i].r) << i;
                ASSERT_EQ(got[i * 3 + 1], want[i].g) << i;
                ASSERT_EQ(got[i * 3 + 2], want[i].b) << i;
            }
        }
}

TEST(ColourConversion, SortIsStableByLuminance)
{
    PaletteTriplets t{};
    const std::uint8_t entries[] = {255, 255, 255, 0, 0, 0, 0, 0, 255, 128, 128, 128, 0, 0, 0, 9, 9, 9};
    std::memcpy(t.data(), entries, sizeof entries);
    t[3 * 4 + 2] = 1;  // entry 4 (0,0,1) has luminance 0, like entry 1
    // Expected order: black, (0,0,1), grey 9, blue, grey 128, white. Black and (0,0,1) both have
    // luminance 0 and keep their input order, entry 1 before entry 4.
    SortPaletteByLuminance(t, 6);
    const std::uint8_t want[] = {0, 0, 0, 0, 0, 1, 9, 9, 9, 0, 0, 255, 128, 128, 128, 255, 255, 255};
    EXPECT_EQ(std::memcmp(t.data(), want, sizeof want), 0);
}

TEST(ColourConversion, ErrorDiffusionMatchesReference)
{
    PaletteTriplets cube{}, sixteen{}, random{};
    MakeStandardPalette(&cube, 9);
    MakeStandardPalette(&sixteen, 3);
    std::mt19937 rng(5);
    for (auto& v : random)
        v = std::uint8_t(rng());
    for (const ImageBuffer& src : {Noise(23, 17, 21), Smooth(31, 9), Paletted(13, 11, 8, 22), Paletted(14, 6, 4, 23)})
        for (const PaletteTriplets* pal : {&cube, &sixteen, &random})
            for (int depth : {4, 8}) {
                // 24 combinations in all: four sources, three palettes, two depths.
                ImageBuffer got = ErrorDiffuse(src, *pal, depth);
                ASSERT_TRUE(SameBytes(got, ReferenceErrorDiffuse(src, *pal, depth))) << depth;
            }
    // A 1-bit source and a 24-bit target depth both produce an empty result.
    EXPECT_FALSE(ErrorDiffuse(Paletted(4, 4, 1, 1), cube, 8));
    EXPECT_FALSE(ErrorDiffuse(Noise(4, 4, 1), cube, 24));
}

TEST(ColourConversion, MonoTransferTable)
{
    const auto step = MonoTransferTable(25, 128);
    EXPECT_EQ(step[0], 1);  // 25 - 128 clamps to 1
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(step[i], 254);
    EXPECT_EQ(MonoTransferTable(128, 128)[0], 1);  // 0 clamps to 1

    // Contrast 64: slope 2 from brightness - contrast.
    const auto t = MonoTransferTable(100, 64);
    // With contrast 64 the table starts at 100 - 64 = 36 and rises by 2 per step: t[10] = 56 and
    // t[108] = 252, while t[109] stops at 254.
    EXPECT_EQ(t[0], 36);
    EXPECT_EQ(t[10], 56);
    EXPECT_EQ(t[109], 254);
    EXPECT_EQ(t[108], 252);
    const auto d = MonoTransferTable(25, 25);  // slope 256 / 206
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 1);
    // The expected value is truncated to an integer.
    EXPECT_EQ(d[100], int(100 * 256.0 / 206));
}

TEST(ColourConversion, MonoStrategies)
{
    for (const ImageBuffer& src : {Noise(21, 13, 31), Smooth(40, 12), Paletted(17, 9, 8, 32)})
        for (auto [b, k] : {std::pair{25, 25}, std::pair{1, 1}, std::pair{128, 128}, std::pair{60, 100}}) {
            // Each of four brightness and contrast pairs is compared byte for byte with the
            // reference diffusion.
            ImageBuffer got = ConvertToMono(src, MonoErrorDiffused, b, k);
            ASSERT_EQ(ClassifyImageKind(got), KindMono);
            ASSERT_TRUE(SameBytes(got, ReferenceMonoDiffuse(src, b, k))) << b << " " << k;
        }

    // Half of each 8 x 8 cell: where the matrix is 31 or less.
    ImageBuffer mid = TrueColour(16, 16, [](int, int) { return Rgb{128, 128, 128}; });
    ImageBuffer bayer = ConvertToMono(mid, MonoBayer, 25, 25);
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(GetImagePixel(bayer.Data(), x, y), kBayerMatrix[y % 8][x % 8] <= 31 ? 1 : 0);
            white += int(GetImagePixel(bayer.Data(), x, y));
        }
    EXPECT_EQ(white, 128);

    ImageBuffer remap = ConvertToMono(mid, MonoRemapped, 25, 25);
    // Uniform grey 128 remaps to black (index 0), while 130 below remaps to white.
    EXPECT_EQ(GetImagePixel(remap.Data(), 5, 5), 0);
    ImageBuffer light = TrueColour(2, 2, [](int, int) { return Rgb{130, 130, 130}; });  // 39 + 76 + 14
    EXPECT_EQ(GetImagePixel(ConvertToMono(light, MonoRemapped, 25, 25).Data(), 1, 1), 1);
    // Unknown strategies act as the first.
    EXPECT_TRUE(SameBytes(ConvertToMono(mid, 7, 25, 25), ConvertToMono(mid, MonoErrorDiffused, 25, 25)));
}

TEST(ColourConversion, OrderedDithers)
{
    ImageBuffer src = Smooth(19, 11);
    // Each channel is compared with 4 times the Bayer value and the index is r + 2g + 4b, so index
    // 3 is red plus green, checked below as yellow. Entries 8 to 15, bytes 24 to 47, stay zero.
    ImageBuffer primaries = ConvertToPaletted(src, Palette16Bayer);
    ASSERT_EQ(ImageDepth(primaries.Data()), 4);
    PaletteTriplets pal{};
    GetImagePalette(primaries.Data(), &pal);
    EXPECT_EQ(pal[3 * 3], 255);  // yellow
    EXPECT_EQ(pal[3 * 3 + 1], 255);
    EXPECT_EQ(pal[3 * 3 + 2], 0);
    for (int i = 24; i < 48; ++i)
        ASSERT_EQ(pal[i], 0);
    ImageBuffer cube = ConvertToPaletted(src, PaletteCubeBayer);
    ASSERT_EQ(ImageDepth(cube.Data()), 8);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 19; ++x) {
            const Rgb c = ColourAt(src, x, y);
            const int t = 4 * kBayerMatrix[y % 8][x % 8];
            ASSERT_EQ(GetImagePixel(primaries.Data(), x, y), (c.r > t) + 2 * (c.g > t) + 4 * (c.b > t));
            // The cube reads the matrix transposed and pulls each channel a quarter of the way
            // toward the threshold. The index keeps 3 bits each of red and green and 2 of blue. At
            // (1, 0) with 200: adj = 200 - ((200 - 192) >> 2) = 198, giving 32 * 6 + 4 * 6 + 3 =
            // 219.
            const int tc = 4 * kBayerMatrix[x % 8][y % 8];
            auto adj = [tc](int v) { return std::clamp(v - ((v - tc) >> 2), 0, 255); };
            ASSERT_EQ(GetImagePixel(cube.Data(), x, y), 32 * (adj(c.r) >> 5) + 4 * (adj(c.g) >> 5) + (adj(c.b) >> 6));
        }
    // The cube's threshold takes the column first: at (1, 0) it is 4 x 48.
    ImageBuffer flat = TrueColour(2, 1, [](int, int) { return Rgb{200, 200, 200}; });
    EXPECT_EQ(GetImagePixel(ConvertToPaletted(flat, PaletteCubeBayer).Data(), 1, 0), 219);
}

TEST(ColourConversion, RemapFromEverySource)
{
    PaletteTriplets target{};
    MakeStandardPalette(&target, 3);
    // White and black sit at 15 and 0 of the sixteen colours.
    PaletteTriplets whiteFirst{};
    // Entry 0 is white, the reverse of the target, so a result that follows this palette instead
    // of the raw index would fail.
    std::fill(whiteFirst.begin(), whiteFirst.begin() + 3, 255);
    ImageBuffer mono = CreateImageBuffer(10, 2, &whiteFirst, 1);  // its palette is ignored
    SetImagePixel(mono.Data(), 3, 1, 1);
    ImageBuffer toFour = RemapToPalette(mono, target, 4);
    // Index 1 maps to 15 and index 0 to 0 in the sixteen-colour target.
    EXPECT_EQ(GetImagePixel(toFour.Data(), 3, 1), 15);
    EXPECT_EQ(GetImagePixel(toFour.Data(), 4, 1), 0);
    ImageBuffer toOne = RemapToPalette(mono, target, 1);
    EXPECT_EQ(GetImagePixel(toOne.Data(), 3, 1), 1);
    EXPECT_EQ(GetImagePixel(toOne.Data(), 4, 1), 0);

    for (const ImageBuffer& src : {Paletted(15, 7, 8, 41), Paletted(15, 7, 4, 42), Noise(15, 7, 43)})
        for (int depth : {1, 4, 8}) {
            ImageBuffer got = RemapToPalette(src, target, depth);
            ASSERT_TRUE(got);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 15; ++x) {
                    const Rgb c = ColourAt(src, x, y);
                    // At 1 bit the expected value is a luminance threshold of 129; at other depths
                    // it is the nearest among the first 1 << depth entries.
                    const int want = depth == 1 ? (Luminance(c.r, c.g, c.b) >= 129)
                                                : NearestPaletteColour(c.r, c.g, c.b, target, 1 << depth);
                    ASSERT_EQ(GetImagePixel(got.Data(), x, y), want);
                }
        }
}

TEST(ColourConversion, PalettedStrategies)
{
    ImageBuffer src = Smooth(64, 48);
    // Strategies 108 and 109 give 4 bits, the rest 8. The palettes of 107 and 108 are not compared
    // with StrategyPalette, and want stays zero for them.
    for (int strategy = 101; strategy <= 109; ++strategy) {
        SCOPED_TRACE(strategy);
        ImageBuffer out = ConvertToPaletted(src, strategy);
        ASSERT_TRUE(out);
        EXPECT_EQ(ImageDepth(out.Data()), strategy >= 108 ? 4 : 8);
        PaletteTriplets pal{}, want{};
        GetImagePalette(out.Data(), &pal);
        if (strategy != 107 && strategy != 108) {
            StrategyPalette(src, strategy, &want);
            EXPECT_EQ(pal, want);
        }
        if (strategy == 102 || strategy == 104) {
            PaletteTriplets standard{};
            MakeStandardPalette(&standard, 3);
            // For 102 and 104, bytes 720 to 767, that is entries 240 to 255, hold the sixteen
            // standard colours.
            EXPECT_EQ(std::memcmp(pal.data() + 720, standard.data(), 48), 0);
        }
        const bool dithered = strategy == 101 || strategy == 102 || strategy == 105;
        const bool remapped = strategy == 103 || strategy == 104 || strategy == 106 || strategy == 109;
        if (dithered) {
            EXPECT_TRUE(SameBytes(out, ReferenceErrorDiffuse(src, want, 8)));
        }
        if (remapped) {
            EXPECT_TRUE(SameBytes(out, RemapToPalette(src, want, strategy == 109 ? 4 : 8)));
        }
    }
    // Strategy 0 gives the same bytes as 101.
    EXPECT_TRUE(SameBytes(ConvertToPaletted(src, 0), ConvertToPaletted(src, 101)));

    // A mono picture cannot be error-diffused: the dithered strategies give none.
    ImageBuffer mono = Paletted(9, 9, 1, 3);
    EXPECT_FALSE(ConvertToPaletted(mono, 101));
    EXPECT_FALSE(ConvertToPaletted(mono, 102));
    EXPECT_FALSE(ConvertToPaletted(mono, 105));
    EXPECT_TRUE(ConvertToPaletted(mono, 103));
    EXPECT_TRUE(ConvertToPaletted(mono, 109));
    // Empty input gives an empty result for each conversion.
    EXPECT_FALSE(ConvertToPaletted(ImageBuffer{}, 106));
    EXPECT_FALSE(ConvertToMono(ImageBuffer{}, 101, 25, 25));
    EXPECT_FALSE(ConvertToGrey(ImageBuffer{}));
}
