// The picture in memory: one owned block holding a 40-byte header, a full
// palette for depths up to 8, then the rows bottom-up, each padded to 4 bytes.
// The layout crosses the clipboard and the codecs unchanged, so it is exact.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class QImage;
class QPainter;

// Up to 256 colours as red, green, blue bytes; entries beyond the count are zero.
using PaletteTriplets = std::array<std::uint8_t, 768>;

// 0 true colour, 1 grey scale, 2 palette colour, 3 mono, 4 none.
enum ImageKind : int {
    KindTrueColour = 0,
    KindGreyScale = 1,
    KindPaletteColour = 2,
    KindMono = 3,
    KindNone = 4,
};

// A move-only owner of one byte block. An empty handle is "none".
// Data() is the locked view; no pointer is kept past the call that took it.
// Blocks of a few megabytes and more come from BlockAllocator, which keeps freed
// blocks for reuse, so a snapshot or a stroke's copy costs a copy, not page faults.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(ImageBuffer&& other) noexcept : bytes_(other.bytes_), size_(other.size_)
    {
        other.bytes_ = nullptr;
        other.size_ = 0;
    }
    ImageBuffer& operator=(ImageBuffer&& other) noexcept
    {
        if (this != &other) {
            Reset();
            bytes_ = other.bytes_;
            size_ = other.size_;
            other.bytes_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ~ImageBuffer() { Reset(); }

    // A zeroed block of the given size, or none when it cannot be had. Blocks of
    // 64 MiB or more are checked against the memory available first, since Linux
    // grants huge allocations lazily and kills the process when they are touched.
    static ImageBuffer Allocate(std::uint64_t bytes);
    // A block whose bytes are left as they come, for a caller that writes every one
    // of them at once (a copy, a decoder); same checks as Allocate.
    static ImageBuffer AllocateUnfilled(std::uint64_t bytes);
    // A block holding a byte copy of the given bytes, or none (same checks as Allocate).
    static ImageBuffer CopyOf(const std::uint8_t* bytes, std::uint64_t size);

    explicit operator bool() const { return size_ != 0; }
    bool IsNull() const { return size_ == 0; }
    std::uint8_t* Data() { return bytes_; }
    const std::uint8_t* Data() const { return bytes_; }
    std::uint64_t Size() const { return size_; }
    void Reset();

private:
    std::uint8_t* bytes_ = nullptr;
    std::uint64_t size_ = 0;
};

// True when a block of this many bytes fits in the memory available now.
bool MemoryAvailableFor(std::uint64_t bytes);

// True when the block holds a whole header, a width and height of at least 1, a
// depth of 1, 4, 8, 24 or 32, and every byte that the layout promises. Blocks from
// files and the clipboard are checked with it before their pixels are touched.
bool IsWellFormedImage(const ImageBuffer& image);

// Header fields and layout of a locked buffer.
std::int32_t ImageWidth(const std::uint8_t* dib);
std::int32_t ImageHeight(const std::uint8_t* dib);
int ImageDepth(const std::uint8_t* dib);
std::uint32_t ImageStride(const std::uint8_t* dib);
std::uint32_t StrideFor(int bitsPerPixel, std::int32_t width);
std::uint32_t PixelDataOffset(int bitsPerPixel);
std::uint8_t* ImagePalette(std::uint8_t* dib);  // entries blue, green, red, 0
const std::uint8_t* ImagePalette(const std::uint8_t* dib);
std::uint8_t* ImageRowAddress(std::uint8_t* dib, std::int32_t y);
const std::uint8_t* ImageRowAddress(const std::uint8_t* dib, std::int32_t y);

ImageBuffer CreateImageBuffer(std::int32_t width, std::int32_t height, const PaletteTriplets* triplets, int depth);
ImageBuffer CreateImageBufferNoPalette(std::int32_t width, std::int32_t height, int depth);
// As CreateImageBufferNoPalette, but the pixel rows are left for the caller to write
// in full (a decoder landing its rows in place); only the padding ending each row
// and the palette room are zeroed.
ImageBuffer CreateImageBufferUnfilled(std::int32_t width, std::int32_t height, int depth);
ImageBuffer DuplicateBlock(const ImageBuffer& block);

// Each output is optional; returns 1, or 0 for no picture.
int GetImageBufferInfo(const ImageBuffer& image, std::int32_t* width, std::int32_t* height, int* depth,
                       PaletteTriplets* triplets);
int GetImagePalette(const std::uint8_t* dib, PaletteTriplets* triplets);
// Writes the first 2^depth triplets into the palette of a buffer of 8 bits or fewer.
void SetImagePalette(std::uint8_t* dib, const PaletteTriplets& triplets);

std::int64_t GetImagePixel(const std::uint8_t* dib, std::int32_t x, std::int32_t y);
void SetImagePixel(std::uint8_t* dib, std::int32_t x, std::int32_t y, std::int64_t value);

ImageKind ClassifyImageKind(const ImageBuffer& image);
int MakeStandardPalette(PaletteTriplets* triplets, int code);
int NearestPaletteColour(int red, int green, int blue, const PaletteTriplets& triplets, int count);

// Rectangle with exclusive right and bottom, in picture coordinates.
struct PixelRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

ImageBuffer CopyImageRect(const ImageBuffer& image, const PixelRect& rect);
ImageBuffer ExpandToTrueColour(const ImageBuffer& image);
ImageBuffer FlattenAlpha(const ImageBuffer& image, std::uint32_t background);

int ScreenColourDepth();

// The picture as a top-down QImage (palettes applied), for the screen and for QPainter.
QImage ImageBufferToQImage(const ImageBuffer& image);
// A QImage (from the clipboard or another program) as a picture: 32 bits with its
// alpha when any pixel is not opaque, else 24 bits. None when it is null or memory
// runs out.
ImageBuffer ImageFromQImage(const QImage& image);
// Copies the picture 1:1 with its top-left at (x, y).
void DrawImageBuffer(QPainter& painter, int x, int y, const ImageBuffer& image);

// A 24-bit picture that QPainter can draw into; closing copies the drawing back
// into the buffer, which the caller keeps when asked.
struct DrawingSurface {
    ImageBuffer buffer;
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> painter;
    PixelRect rect;
};

int OpenDrawingSurface(std::int32_t width, std::int32_t height, DrawingSurface& surface);
// Returns the buffer when bit 0 of keep is set, else frees it and returns none.
ImageBuffer CloseDrawingSurface(DrawingSurface& surface, int keep);
