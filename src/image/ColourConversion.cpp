#include "image/ColourConversion.h"

#include "image/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <queue>
#include <vector>

const std::uint8_t kBayerMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

namespace {

// Scratch arrays without exceptions: empty when the memory is not there.
template <typename T>
std::unique_ptr<T[]> Scratch(std::size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

struct PictureShape {
    std::int32_t width = 0, height = 0;
    int depth = 0;
};

bool ShapeOf(const ImageBuffer& picture, PictureShape* shape)
{
    if (!IsWellFormedImage(picture))
        return false;
    shape->width = ImageWidth(picture.Data());
    shape->height = ImageHeight(picture.Data());
    shape->depth = ImageDepth(picture.Data());
    return true;
}

} // namespace

int Luminance(int red, int green, int blue)
{
    return 77 * red / 255 + 150 * green / 255 + 28 * blue / 255;
}

ImageBuffer ConvertToGrey(const ImageBuffer& picture, WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, &shape))
        return {};
    PaletteTriplets ramp{};
    MakeStandardPalette(&ramp, 10);
    // Every row is written in full below, so it is not cleared first.
    ImageBuffer grey = CreateImageBufferUnfilled(shape.width, shape.height, 8);
    if (grey) {
        std::uint8_t* header = grey.Data();
        header[32] = header[36] = 0;  // 256 colours used: 0x100, little-endian
        header[33] = header[37] = 1;
        SetImagePalette(header, ramp);
    }
    auto rgb = Scratch<std::uint8_t>(std::size_t(shape.width) * 3);
    if (!grey || !rgb)
        return {};
    // The luminance of every possible byte, per channel, so a pixel costs three
    // look-ups; the sum is the same as the formula's.
    std::uint8_t lr[256], lg[256], lb[256];
    for (int v = 0; v < 256; ++v) {
        lr[v] = std::uint8_t(77 * v / 255);
        lg[v] = std::uint8_t(150 * v / 255);
        lb[v] = std::uint8_t(28 * v / 255);
    }
    const RgbRowReader reader(picture.Data());
    for (std::int32_t y = 0; y < shape.height; ++y) {
        if (WorkStopped(progress, y, shape.height))
            return {};
        std::uint8_t* d = ImageRowAddress(grey.Data(), y);
        if (shape.depth == 24) {
            // Stored blue, green, red: read in place.
            const std::uint8_t* s = ImageRowAddress(picture.Data(), y);
            for (std::int32_t x = 0; x < shape.width; ++x, s += 3)
                d[x] = std::uint8_t(lr[s[2]] + lg[s[1]] + lb[s[0]]);
            continue;
        }
        reader.Read(y, rgb.get());
        const std::uint8_t* s = rgb.get();
        for (std::int32_t x = 0; x < shape.width; ++x, s += 3)
            d[x] = std::uint8_t(lr[s[0]] + lg[s[1]] + lb[s[2]]);
    }
    return grey;
}

// ---------------------------------------------------------------------------
// The colour octree.

namespace {

constexpr std::size_t kNodesPerBlock = 1536;

struct OctreeNode {
    OctreeNode* parent = nullptr;
    OctreeNode* child[8] = {};
    std::uint8_t childMask = 0;
    std::uint8_t level = 0;
    std::uint8_t id = 0;
    bool alive = true;
    std::uint32_t order = 0;  // position in the children-first walk
    // Pixels that end in the node, and their colour sums.
    std::uint64_t pixels = 0;
    std::uint64_t sumRed = 0, sumGreen = 0, sumBlue = 0;
    // Every pixel that passed through: count, sums and sums of squares per channel.
    std::uint64_t through = 0;
    std::uint64_t sum[3] = {};
    std::uint64_t sumSquares[3] = {};
    // Four times the error sum: the squared distances to the node's centre (a
    // half-integer in each channel) are quarters, so four times them is exact.
    std::uint64_t error = 0;
};

// Moments of the pixels of one cell of the deepest level.
struct OctreeCell {
    std::uint64_t count = 0;
    std::uint64_t sum[3] = {};
    std::uint64_t sumSquares[3] = {};
};

// Classifying a pixel adds count x its squared distance from the centre of
// every node on its path to that node's error sum; the sums only depend on
// which pixels pass through a node, so they are made here from the count, sum
// and sum of squares of the pixels of each deepest cell, exactly and in any
// order. Runs of equal pixels, which the classification takes at once, give
// the same sums.
//
// At the depths a palette of at most 256 colours uses (5 and less) the tree
// holds at most 37,449 nodes: the node limit of 266,817, past which the
// deepest level would be folded into its parents, is never reached.
class Octree {
public:
    explicit Octree(int depth) : depth_(depth) {}

    int Depth() const { return depth_; }

    bool Build(const OctreeCell* cells)
    {
        root_ = NewNode(nullptr, 0, 0);
        if (!root_)
            return false;
        const int d = depth_;
        const std::uint32_t cellCount = 1u << (3 * d);
        for (std::uint32_t index = 0; index < cellCount; ++index) {
            const OctreeCell& cell = cells[index];
            if (cell.count == 0)
                continue;
            const std::uint32_t r = index >> (2 * d), g = (index >> d) & ((1u << d) - 1), b = index & ((1u << d) - 1);
            OctreeNode* node = root_;
            for (int level = 1; level <= d; ++level) {
                const int bit = d - level;
                const int id = int((r >> bit & 1) << 2 | (g >> bit & 1) << 1 | (b >> bit & 1));
                if (!node->child[id]) {
                    OctreeNode* created = NewNode(node, level, id);
                    if (!created)
                        return false;
                    node->child[id] = created;
                    node->childMask |= std::uint8_t(1 << id);
                    if (level == d)
                        ++colours_;
                }
                node = node->child[id];
                node->through += cell.count;
                for (int c = 0; c < 3; ++c) {
                    node->sum[c] += cell.sum[c];
                    node->sumSquares[c] += cell.sumSquares[c];
                }
            }
            node->pixels += cell.count;
            node->sumRed += cell.sum[0];
            node->sumGreen += cell.sum[1];
            node->sumBlue += cell.sum[2];
        }
        SetErrors(root_, 255, 255, 255);
        return true;
    }

    // Prunes the tree until it holds no more than count colours, with the
    // thresholds that grow from the smallest error sums upward.
    bool Reduce(std::uint64_t count);

    // Children first, in index order: every node holding pixels is a colour.
    int Assign(PaletteTriplets* palette) const
    {
        int entries = 0;
        Walk(root_, [&](const OctreeNode& n) {
            if (n.pixels == 0 || entries >= 256)
                return;
            const double p = double(n.pixels);
            (*palette)[entries * 3 + 0] = std::uint8_t(int((double(n.sumRed) + p / 2) / p));
            (*palette)[entries * 3 + 1] = std::uint8_t(int((double(n.sumGreen) + p / 2) / p));
            (*palette)[entries * 3 + 2] = std::uint8_t(int((double(n.sumBlue) + p / 2) / p));
            ++entries;
        });
        return entries;
    }

private:
    // Centres as twice their value (odd integers): 255 at the root, then plus
    // or minus 256 / 2^level where the channel's bit is 1 or 0.
    void SetErrors(OctreeNode* node, std::int64_t kr, std::int64_t kg, std::int64_t kb)
    {
        for (int id = 0; id < 8; ++id) {
            OctreeNode* c = node->child[id];
            if (!c)
                continue;
            const std::int64_t step = 256 >> c->level;
            const std::int64_t k[3] = {kr + ((id & 4) ? step : -step), kg + ((id & 2) ? step : -step),
                                       kb + ((id & 1) ? step : -step)};
            // Sum of (2x - k)^2 = 4 sum x^2 - 4 k sum x + n k^2.
            std::int64_t e = 0;
            for (int ch = 0; ch < 3; ++ch)
                e += 4 * std::int64_t(c->sumSquares[ch]) - 4 * k[ch] * std::int64_t(c->sum[ch]) +
                     std::int64_t(c->through) * k[ch] * k[ch];
            c->error = std::uint64_t(e);
            SetErrors(c, k[0], k[1], k[2]);
        }
    }

    OctreeNode* NewNode(OctreeNode* parent, int level, int id)
    {
        if (blocks_.empty() || used_ == kNodesPerBlock) {
            std::unique_ptr<OctreeNode[]> block(new (std::nothrow) OctreeNode[kNodesPerBlock]);
            if (!block)
                return nullptr;
            try {
                blocks_.push_back(std::move(block));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            used_ = 0;
        }
        OctreeNode* n = &blocks_.back()[used_++];
        n->parent = parent;
        n->level = std::uint8_t(level);
        n->id = std::uint8_t(id);
        ++nodes_;
        return n;
    }

    template <typename F>
    static void Walk(OctreeNode* node, F&& f)
    {
        for (OctreeNode* c : node->child)
            if (c)
                Walk(c, f);
        f(*node);
    }

    int depth_;
    OctreeNode* root_ = nullptr;
    std::vector<std::unique_ptr<OctreeNode[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t nodes_ = 0;
    std::uint64_t colours_ = 0;
};

// Each pass of the reduction walks the whole tree children first: a node whose
// error sum is at most the pruning threshold goes, with what is left below it,
// into its parent; every other node holding pixels counts a colour; the smallest
// error sum seen, pruned or not, becomes the next threshold (it starts as the
// root's sum less one, which is above every other node's). A photograph needs
// thousands of passes, so they are replayed here from a heap of error sums,
// touching only the nodes a pass prunes, with the same thresholds, colour
// counts and stopping point.
bool Octree::Reduce(std::uint64_t count)
{
    if (colours_ <= count)
        return true;
    struct Entry {
        std::uint64_t error;
        OctreeNode* node;
        bool operator>(const Entry& o) const { return error > o.error; }
    };
    std::vector<Entry> entries;
    try {
        entries.reserve(nodes_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint32_t order = 0;
    std::uint64_t exact = 0;  // nodes holding pixels now
    Walk(root_, [&](OctreeNode& n) {
        n.order = order++;
        if (n.pixels > 0)
            ++exact;
        if (&n != root_)
            entries.push_back(Entry{n.error, &n});
    });
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap(std::greater<Entry>(),
                                                                            std::move(entries));
    constexpr std::uint64_t kAboveAll = std::numeric_limits<std::uint64_t>::max();
    auto smallestAlive = [&heap]() {
        while (!heap.empty() && !heap.top().node->alive)
            heap.pop();
        return heap.empty() ? kAboveAll : heap.top().error;
    };

    std::vector<OctreeNode*> pruned;
    std::vector<OctreeNode*> stack;
    std::uint64_t next = 0;
    while (colours_ > count) {
        const std::uint64_t threshold = next;
        // Every node present at the start of the pass is seen, pruned or not.
        next = smallestAlive();
        pruned.clear();
        while (!heap.empty() && (!heap.top().node->alive || heap.top().error <= threshold)) {
            if (heap.top().node->alive)
                pruned.push_back(heap.top().node);
            heap.pop();
        }
        std::sort(pruned.begin(), pruned.end(),
                  [](const OctreeNode* a, const OctreeNode* b) { return a->order < b->order; });
        // Nodes below a pruned node that were counted before their ancestor went.
        std::uint64_t countedThenMerged = 0;
        for (OctreeNode* a : pruned) {
            std::uint64_t pixels = a->pixels, red = a->sumRed, green = a->sumGreen, blue = a->sumBlue;
            if (a->pixels > 0)
                --exact;
            stack.clear();
            for (OctreeNode* c : a->child)
                if (c)
                    stack.push_back(c);
            while (!stack.empty()) {
                OctreeNode* d = stack.back();
                stack.pop_back();
                if (d->pixels > 0) {
                    ++countedThenMerged;
                    --exact;
                }
                pixels += d->pixels;
                red += d->sumRed;
                green += d->sumGreen;
                blue += d->sumBlue;
                d->alive = false;
                --nodes_;
                for (OctreeNode* c : d->child)
                    if (c)
                        stack.push_back(c);
            }
            OctreeNode* p = a->parent;
            if (p->pixels == 0 && pixels > 0)
                ++exact;
            p->pixels += pixels;
            p->sumRed += red;
            p->sumGreen += green;
            p->sumBlue += blue;
            p->child[a->id] = nullptr;
            p->childMask &= std::uint8_t(~(1 << a->id));
            a->alive = false;
            --nodes_;
        }
        colours_ = exact + countedThenMerged;
    }
    return true;
}

// d = 1, plus one for each step of n, n / 4, n / 16, ... while nonzero, less one.
int OctreeDepth(int count)
{
    int depth = 1;
    for (int k = count; k != 0; k /= 4)
        ++depth;
    return std::clamp(depth - 1, 2, 8);
}

} // namespace

int QuantizePalette(const ImageBuffer& picture, int count, PaletteTriplets* palette, WorkProgress* progress)
{
    PictureShape shape;
    if (!palette || !ShapeOf(picture, &shape))
        return 0;
    count = std::clamp(count, 1, 256);
    palette->fill(0);
    auto rgb = Scratch<std::uint8_t>(std::size_t(shape.width) * 3);
    auto seen = Scratch<std::uint64_t>((1u << 24) / 64);
    if (!rgb || !seen)
        return 0;
    const RgbRowReader reader(picture.Data());

    // The picture's own colours in order of first appearance, while they fit.
    int distinct = 0;
    // The two scans share the progress: the first counts for the first half.
    for (std::int32_t y = 0; y < shape.height && distinct <= count; ++y) {
        if (WorkStopped(progress, y, 2 * std::int64_t(shape.height)))
            return 0;
        reader.Read(y, rgb.get());
        const std::uint8_t* s = rgb.get();
        for (std::int32_t x = 0; x < shape.width; ++x, s += 3) {
            const std::uint32_t c = std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
            std::uint64_t& word = seen[c >> 6];
            const std::uint64_t bit = 1ull << (c & 63);
            if (word & bit)
                continue;
            word |= bit;
            if (distinct < count)
                std::memcpy(palette->data() + distinct * 3, s, 3);
            if (++distinct > count)
                break;
        }
    }
    if (distinct <= count)
        return distinct;
    seen.reset();
    palette->fill(0);

    const int depth = OctreeDepth(count);  // 5 at most for 256 colours
    const int shift = 8 - depth;
    auto cells = Scratch<OctreeCell>(std::size_t(1) << (3 * depth));
    if (!cells)
        return 0;
    std::uint32_t squares[256];
    for (std::uint32_t v = 0; v < 256; ++v)
        squares[v] = v * v;
    for (std::int32_t y = 0; y < shape.height; ++y) {
        if (WorkStopped(progress, shape.height + std::int64_t(y), 2 * std::int64_t(shape.height)))
            return 0;
        reader.Read(y, rgb.get());
        const std::uint8_t* s = rgb.get();
        for (std::int32_t x = 0; x < shape.width; ++x, s += 3) {
            OctreeCell& cell =
                cells[std::size_t(s[0] >> shift) << (2 * depth) | std::size_t(s[1] >> shift) << depth | (s[2] >> shift)];
            ++cell.count;
            for (int c = 0; c < 3; ++c) {
                cell.sum[c] += s[c];
                cell.sumSquares[c] += squares[s[c]];
            }
        }
    }
    Octree tree(depth);
    if (!tree.Build(cells.get()) || !tree.Reduce(std::uint64_t(count)))
        return 0;
    return tree.Assign(palette);
}

void SortPaletteByLuminance(PaletteTriplets& palette, int count)
{
    count = std::clamp(count, 0, 256);
    struct Entry {
        int luminance;
        std::uint8_t rgb[3];
    };
    Entry entries[256];
    for (int i = 0; i < count; ++i) {
        std::memcpy(entries[i].rgb, palette.data() + i * 3, 3);
        entries[i].luminance = Luminance(entries[i].rgb[0], entries[i].rgb[1], entries[i].rgb[2]);
    }
    // Stable, like the adjacent swaps on a strictly lower luminance it stands for.
    std::stable_sort(entries, entries + count,
                     [](const Entry& a, const Entry& b) { return a.luminance < b.luminance; });
    for (int i = 0; i < count; ++i)
        std::memcpy(palette.data() + i * 3, entries[i].rgb, 3);
}

// ---------------------------------------------------------------------------
// Error diffusion.

namespace {

// One row of error diffusion. Source channel k of pixel x is at
// source[3 x + k] in red, green, blue order, or at source[3 x + 2 - k] when the
// row is stored blue, green, red. cur holds the errors for this row, nxt takes
// those for the next; both have three spare cells before and after the row,
// where errors past the edges land and are never read.
template <bool StoredBgr>
void DiffuseRow(const std::uint8_t* source, const int* cur, int* nxt, std::int32_t w, const PaletteTriplets& palette,
                PaletteSearch& search, std::uint8_t* indices)
{
    auto channel = [source](std::int32_t x, int k) { return int(source[3 * x + (StoredBgr ? 2 - k : k)]); };
    // The values still taking errors are kept in registers: each pixel waits for
    // the one before it, and trips through memory would make the wait longer.
    // Every value still takes its additions in the same order.
    int carried[3], belowLeft[3], below[3];
    for (int k = 0; k < 3; ++k) {
        carried[k] = channel(0, k) + cur[k];  // this pixel, with the error from the left
        belowLeft[k] = nxt[k - 3];            // has its shares from two pixels, awaits the third
        below[k] = nxt[k];                    // has its share from the pixel before
    }
    for (std::int32_t x = 0; x < w; ++x) {
        const int r = std::clamp(carried[0], 0, 255);
        const int g = std::clamp(carried[1], 0, 255);
        const int b = std::clamp(carried[2], 0, 255);
        const bool more = x + 1 < w;
        // Each answer waits for the error of the pixel before it; asking the
        // memory early for the next pixel's likely answer hides that wait.
        if (more)
            search.Prefetch(channel(x + 1, 0) + cur[3 * x + 3], channel(x + 1, 1) + cur[3 * x + 4],
                            channel(x + 1, 2) + cur[3 * x + 5]);
        const int index = search.Lookup(r, g, b);
        indices[x] = std::uint8_t(index);
        const int e[3] = {r - palette[index * 3], g - palette[index * 3 + 1], b - palette[index * 3 + 2]};
        for (int k = 0; k < 3; ++k) {
            carried[k] = (more ? channel(x + 1, k) : 0) + cur[3 * x + 3 + k] + ((7 * e[k]) >> 4);
            nxt[3 * x - 3 + k] = belowLeft[k] + ((3 * e[k]) >> 4);
            belowLeft[k] = below[k] + ((5 * e[k]) >> 4);
            below[k] = nxt[3 * x + 3 + k] + (e[k] >> 4);
        }
    }
    for (int k = 0; k < 3; ++k) {
        nxt[3 * w - 3 + k] = belowLeft[k];
        nxt[3 * w + k] = below[k];
    }
}

} // namespace

ImageBuffer ErrorDiffuse(const ImageBuffer& picture, const PaletteTriplets& palette, int depth, WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, &shape) || shape.depth == 1 || (depth != 4 && depth != 8))
        return {};
    const std::int32_t w = shape.width, h = shape.height;
    const std::size_t rowCells = std::size_t(w) * 3 + 6;
    ImageBuffer result = CreateImageBuffer(w, h, &palette, depth);
    auto rgb = Scratch<std::uint8_t>(std::size_t(w) * 3);
    auto current = Scratch<int>(rowCells);
    auto next = Scratch<int>(rowCells);
    auto indices = Scratch<std::uint8_t>(std::size_t(w));
    PaletteSearch search;
    if (!result || !rgb || !current || !next || !indices || !search.Build(palette, 1 << depth))
        return {};
    const RgbRowReader reader(picture.Data());
    int* cur = current.get() + 3;
    int* nxt = next.get() + 3;
    for (std::int32_t y = 0; y < h; ++y) {
        if (WorkStopped(progress, y, h))
            return {};
        // Below the last row the errors go nowhere: the next row is never read.
        std::memset(nxt - 3, 0, rowCells * sizeof(int));
        if (shape.depth == 24) {
            DiffuseRow<true>(ImageRowAddress(picture.Data(), y), cur, nxt, w, palette, search, indices.get());
        } else {
            reader.Read(y, rgb.get());
            DiffuseRow<false>(rgb.get(), cur, nxt, w, palette, search, indices.get());
        }
        WriteIndexRow(result.Data(), y, indices.get());
        std::swap(cur, nxt);
    }
    return result;
}

std::array<std::uint8_t, 256> MonoTransferTable(int brightness, int contrast)
{
    contrast = std::clamp(contrast, 1, 128);
    std::array<std::uint8_t, 256> table{};
    double v = double(brightness - contrast);
    // At contrast 128 the slope is infinite: everything above the first entry is white.
    const bool step = 256 - 2 * contrast <= 0;
    const double slope = step ? 0.0 : 256.0 / double(256 - 2 * contrast);
    for (int i = 0; i < 256; ++i) {
        if (step && i > 0)
            table[std::size_t(i)] = 254;
        else
            table[std::size_t(i)] = std::uint8_t(v > 254 ? 254 : (v < 1 ? 1 : int(v)));
        v += slope;
    }
    return table;
}

namespace {

// A 1-bit picture with the palette black, white.
ImageBuffer NewMono(std::int32_t width, std::int32_t height)
{
    PaletteTriplets bw{};
    MakeStandardPalette(&bw, 0);
    return CreateImageBuffer(width, height, &bw, 1);
}

} // namespace

ImageBuffer ErrorDiffuseMono(const ImageBuffer& picture, int brightness, int contrast, WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, &shape))
        return {};
    const std::int32_t w = shape.width, h = shape.height;
    ImageBuffer result = NewMono(w, h);
    ImageBuffer grey = ConvertToGrey(picture);
    auto indices = Scratch<std::uint8_t>(std::size_t(w));
    auto current = Scratch<int>(std::size_t(w) + 2);
    auto next = Scratch<int>(std::size_t(w) + 2);
    if (!result || !grey || !indices || !current || !next)
        return {};
    int gmin = 255, gmax = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* g = ImageRowAddress(grey.Data(), y);
        for (std::int32_t x = 0; x < w; ++x) {
            gmin = std::min<int>(gmin, g[x]);
            gmax = std::max<int>(gmax, g[x]);
        }
    }
    const int threshold = (gmax + gmin) / 2;
    const std::array<std::uint8_t, 256> table = MonoTransferTable(brightness, contrast);
    PaletteTriplets bw{};
    MakeStandardPalette(&bw, 0);
    const std::uint8_t white = std::uint8_t(NearestPaletteColour(255, 255, 255, bw, 2));
    const std::uint8_t black = std::uint8_t(NearestPaletteColour(0, 0, 0, bw, 2));
    // For every grey value: its pixel, and the error share e >> 4 it spreads.
    int quarter[256];
    std::uint8_t isWhite[256];
    for (int g = 0; g < 256; ++g) {
        const int v = table[std::size_t(g)];
        const bool whitePixel = v > threshold;
        isWhite[g] = whitePixel ? white : black;
        quarter[g] = (v - (whitePixel ? gmax : gmin)) >> 4;
    }
    // Rows carry one spare cell at each end, and below the last row the next
    // row is a spare one: errors that would fall off the picture land there and
    // are never read, so the loop needs no edge tests.
    int* cur = current.get() + 1;
    int* nxt = next.get() + 1;
    {
        const std::uint8_t* g = ImageRowAddress(grey.Data(), 0);
        for (std::int32_t x = 0; x < w; ++x)
            cur[x] = g[x];
    }
    for (std::int32_t y = 0; y < h; ++y) {
        if (WorkStopped(progress, y, h))
            return {};
        if (y + 1 < h) {
            const std::uint8_t* g = ImageRowAddress(grey.Data(), y + 1);
            for (std::int32_t x = 0; x < w; ++x)
                nxt[x] = g[x];
        }
        // The cells still taking errors are kept in registers: each pixel
        // waits for the one before it, and trips through memory would make the
        // wait longer. Every cell still takes its additions in the same order.
        int carried = cur[0];    // this pixel, with the error from the left
        int belowLeft = nxt[-1]; // has its share from two pixels, awaits the third
        int below = nxt[0];      // has its share from the pixel before
        for (std::int32_t x = 0; x < w; ++x) {
            const int q = quarter[carried];
            indices[x] = isWhite[carried];
            carried = std::clamp(cur[x + 1] + 7 * q, 0, 255);
            nxt[x - 1] = std::clamp(belowLeft + 3 * q, 0, 255);
            belowLeft = std::clamp(below + 5 * q, 0, 255);
            below = std::clamp(nxt[x + 1] + q, 0, 255);
        }
        nxt[w - 1] = belowLeft;
        nxt[w] = below;
        WriteIndexRow(result.Data(), y, indices.get());
        std::swap(cur, nxt);
    }
    return result;
}

ImageBuffer BayerDitherMono(const ImageBuffer& picture, WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, &shape))
        return {};
    ImageBuffer result = NewMono(shape.width, shape.height);
    ImageBuffer grey = ConvertToGrey(picture);
    auto indices = Scratch<std::uint8_t>(std::size_t(shape.width));
    if (!result || !grey || !indices)
        return {};
    for (std::int32_t y = 0; y < shape.height; ++y) {
        if (WorkStopped(progress, y, shape.height))
            return {};
        const std::uint8_t* g = ImageRowAddress(grey.Data(), y);
        const std::uint8_t* m = kBayerMatrix[y % 8];
        for (std::int32_t x = 0; x < shape.width; ++x)
            indices[x] = g[x] > 4 * m[x % 8] ? 1 : 0;
        WriteIndexRow(result.Data(), y, indices.get());
    }
    return result;
}

ImageBuffer BayerDitherPrimaries(const ImageBuffer& picture, WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, &shape))
        return {};
    PaletteTriplets primaries{};
    MakeStandardPalette(&primaries, 2);  // entries 8 to 15 stay black
    ImageBuffer result = CreateImageBuffer(shape.width, shape.height, &primaries, 4);
    auto rgb = Scratch<std::uint8_t>(std::size_t(shape.width) * 3);
    auto indices = Scratch<std::uint8_t>(std::size_t(shape.width));
    if (!result || !rgb || !indices)
        return {};
    const RgbRowReader reader(picture.Data());
    for (std::int32_t y = 0; y < shape.height; ++y) {
        if (WorkStopped(progress, y, shape.height))
            return {};
        reader.Read(y, rgb.get());
        const std::uint8_t* s = rgb.get();
        for (std::int32_t x = 0; x < shape.width; ++x, s += 3) {
            const int t = 4 * kBayerMatrix[y % 8][x % 8];
            indices[x] = std::uint8_t((s[0] > t) + 2 * (s[1] > t) + 4 * (s[2] > t));
        }
        WriteIndexRow(result.Data(), y, indices.get());
    }
    return result;
}

ImageBuffer BayerDitherColourCube(const ImageBuffer& picture, WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, &shape))
        return {};
    PaletteTriplets cube{};
    MakeStandardPalette(&cube, 9);
    ImageBuffer result = CreateImageBuffer(shape.width, shape.height, &cube, 8);
    auto rgb = Scratch<std::uint8_t>(std::size_t(shape.width) * 3);
    auto indices = Scratch<std::uint8_t>(std::size_t(shape.width));
    if (!result || !rgb || !indices)
        return {};
    const RgbRowReader reader(picture.Data());
    for (std::int32_t y = 0; y < shape.height; ++y) {
        if (WorkStopped(progress, y, shape.height))
            return {};
        reader.Read(y, rgb.get());
        const std::uint8_t* s = rgb.get();
        for (std::int32_t x = 0; x < shape.width; ++x, s += 3) {
            // The cube's threshold takes the column first.
            const int t = 4 * kBayerMatrix[x % 8][y % 8];
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::clamp(s[k] - ((s[k] - t) >> 2), 0, 255);
            indices[x] = std::uint8_t(32 * (c[0] >> 5) + 4 * (c[1] >> 5) + (c[2] >> 6));
        }
        WriteIndexRow(result.Data(), y, indices.get());
    }
    return result;
}

ImageBuffer RemapToPalette(const ImageBuffer& picture, const PaletteTriplets& palette, int depth, WorkProgress* progress)
{
    PictureShape shape;
    if (!ShapeOf(picture, &shape) || (depth != 1 && depth != 4 && depth != 8))
        return {};
    const std::int32_t w = shape.width, h = shape.height;
    const int entries = 1 << depth;
    ImageBuffer result = CreateImageBuffer(w, h, &palette, depth);
    auto indices = Scratch<std::uint8_t>(std::size_t(w));
    auto rgb = Scratch<std::uint8_t>(std::size_t(w) * 3);
    if (!result || !indices || !rgb)
        return {};
    const RgbRowReader reader(picture.Data());

    if (shape.depth <= 8) {
        // Palette sources map each of their entries once.
        std::uint8_t map[256] = {};
        PaletteTriplets source{};
        const int sourceEntries = GetImagePalette(picture.Data(), &source);
        if (shape.depth == 1) {
            if (depth == 1) {
                map[0] = 0;
                map[1] = 1;
            } else {
                map[0] = std::uint8_t(NearestPaletteColour(0, 0, 0, palette, entries));
                map[1] = std::uint8_t(NearestPaletteColour(255, 255, 255, palette, entries));
            }
        } else {
            for (int i = 0; i < sourceEntries; ++i) {
                const int r = source[i * 3], g = source[i * 3 + 1], b = source[i * 3 + 2];
                map[i] = depth == 1 ? (Luminance(r, g, b) >= 129 ? 1 : 0)
                                    : std::uint8_t(NearestPaletteColour(r, g, b, palette, entries));
            }
        }
        for (std::int32_t y = 0; y < h; ++y) {
            if (WorkStopped(progress, y, h))
                return {};
            reader.ReadIndices(y, indices.get());
            for (std::int32_t x = 0; x < w; ++x)
                indices[x] = map[indices[x]];
            WriteIndexRow(result.Data(), y, indices.get());
        }
        return result;
    }

    PaletteSearch search;
    if (depth != 1 && !search.Build(palette, entries))
        return {};
    for (std::int32_t y = 0; y < h; ++y) {
        if (WorkStopped(progress, y, h))
            return {};
        reader.Read(y, rgb.get());
        const std::uint8_t* s = rgb.get();
        for (std::int32_t x = 0; x < w; ++x, s += 3)
            indices[x] = depth == 1 ? (Luminance(s[0], s[1], s[2]) >= 129 ? 1 : 0)
                                    : std::uint8_t(search.Lookup(s[0], s[1], s[2]));
        WriteIndexRow(result.Data(), y, indices.get());
    }
    return result;
}

// ---------------------------------------------------------------------------
// Strategies.

int NormalisedMonoStrategy(int strategy)
{
    return strategy >= MonoErrorDiffused && strategy <= MonoRemapped ? strategy : MonoErrorDiffused;
}

int NormalisedPaletteStrategy(int strategy)
{
    return strategy >= Palette256Dithered && strategy <= Palette16Windows ? strategy : Palette256Dithered;
}

ImageBuffer ConvertToMono(const ImageBuffer& picture, int strategy, int brightness, int contrast,
                          WorkProgress* progress)
{
    switch (NormalisedMonoStrategy(strategy)) {
    case MonoBayer:
        return BayerDitherMono(picture, progress);
    case MonoRemapped: {
        PaletteTriplets bw{};
        MakeStandardPalette(&bw, 0);
        return RemapToPalette(picture, bw, 1, progress);
    }
    default:
        return ErrorDiffuseMono(picture, brightness, contrast, progress);
    }
}

int StrategyPalette(const ImageBuffer& picture, int strategy, PaletteTriplets* palette, WorkProgress* progress)
{
    palette->fill(0);
    switch (NormalisedPaletteStrategy(strategy)) {
    case Palette256Dithered:
    case Palette256Remapped: {
        const int count = QuantizePalette(picture, 256, palette, progress);
        SortPaletteByLuminance(*palette, count);
        return count;
    }
    case Palette240FixedDithered:
    case Palette240FixedRemapped: {
        const int count = QuantizePalette(picture, 240, palette, progress);
        if (count == 0)
            return 0;
        SortPaletteByLuminance(*palette, count);
        PaletteTriplets standard{};
        MakeStandardPalette(&standard, 3);
        std::memcpy(palette->data() + 240 * 3, standard.data(), 16 * 3);
        return 256;
    }
    case PaletteOrthoDithered:
    case PaletteOrthoRemapped:
    case PaletteCubeBayer:
        return MakeStandardPalette(palette, 9);
    case Palette16Bayer:
        MakeStandardPalette(palette, 2);
        return 16;
    case Palette16Windows:
    default:
        return MakeStandardPalette(palette, 3);
    }
}

ImageBuffer ConvertToPaletted(const ImageBuffer& picture, int strategy, WorkProgress* progress)
{
    strategy = NormalisedPaletteStrategy(strategy);
    if (strategy == PaletteCubeBayer)
        return BayerDitherColourCube(picture, progress);
    if (strategy == Palette16Bayer)
        return BayerDitherPrimaries(picture, progress);
    if (!IsWellFormedImage(picture))
        return {};
    // The palette takes the first half of the progress (a fixed one none at all).
    if (progress)
        progress->SetStage(0, 500);
    PaletteTriplets palette{};
    if (StrategyPalette(picture, strategy, &palette, progress) == 0)
        return {};
    if (progress)
        progress->SetStage(500, 1000);
    switch (strategy) {
    case Palette256Dithered:
    case Palette240FixedDithered:
    case PaletteOrthoDithered:
        return ErrorDiffuse(picture, palette, 8, progress);
    case Palette16Windows:
        return RemapToPalette(picture, palette, 4, progress);
    default:
        return RemapToPalette(picture, palette, 8, progress);
    }
}
