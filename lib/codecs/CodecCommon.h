// What the seven codec modules share: option parsing, reading a whole file,
// the size policy for decoded pictures, a checked view of a picture to write,
// row converters and the safe file writer.
#pragma once

#include "image/ImageBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace codec {

// The options a module may receive ("/X", "/Q:%u", "/S:%u", "/L", "/P:%u", "/T:%u").
struct CodecOptions {
    bool exifOrientation = false;  // "/X"
    int quality = -1;              // "/Q:n", -1 when absent
    int subsample = -1;            // "/S:n", -1 when absent (JPEG: 0 4:4:4, 1 4:2:2, 2 4:1:1, 3 4:2:0)
    bool lossless = false;         // "/L"
    // "/P:n", a colour 0x00BBGGRR in decimal: a palette picture's transparent
    // colour takes it, so the picture keeps its palette; -1 when absent.
    std::int64_t paper = -1;
    // "/T:n": the picture is for a thumbnail of n pixels; a reader that can decode at a
    // reduced scale (JPEG) may give any picture whose longer side is still n or more.
    int thumbnail = -1;
};
CodecOptions ParseCodecOptions(const char* text);

// A whole file in memory, in a block from the picture allocator (a large file
// would otherwise fault in page by page).
struct FileBytes {
    ImageBuffer block;
    std::size_t size = 0;
    const std::uint8_t* Data() const { return block.Data(); }
};
// Reads a regular, non-empty file; refuses one larger than the memory available,
// and anything that is not a regular file (a named pipe would block for ever).
bool ReadWholeFile(const char* path, FileBytes& out);

// The first capacity bytes of a regular file (all of it when it is shorter) and its
// size, for the information entries whose header-only readers look at nothing
// further; same checks as ReadWholeFile.
bool ReadFileHead(const char* path, std::uint8_t* head, std::size_t capacity, std::size_t& held, std::uint64_t& size);

// A regular file opened for a reader that lands its rows straight in the picture.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Same checks as ReadWholeFile.
    bool Open(const char* path);
    std::uint64_t Size() const { return size_; }
    // Exactly bytes bytes from offset, or false (a file that shrank included).
    bool ReadAt(std::uint64_t offset, void* to, std::size_t bytes);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Decoded-size policy. A header may claim any size; before anything is
// allocated the claim is checked against what the input can honestly code
// (pixelsPerInputByte is the format's largest expansion, 0 for "unbounded"),
// against the memory available, and against the optional process-wide cap that
// the fuzzers set so that they explore parsers rather than memset.
void SetCodecPixelLimit(std::uint64_t pixels);
std::uint64_t CodecPixelLimit();
// An optional process-wide cap, in bytes, on what one read may allocate in all
// (0: only the memory available counts), for the fuzzers and the tests.
void SetCodecMemoryLimit(std::uint64_t bytes);
std::uint64_t CodecMemoryLimit();
// True when a reader may allocate this many bytes in all: within the cap above
// and within the memory available now.
bool CodecMemoryFits(std::uint64_t bytes);
bool PictureSizeAcceptable(std::int64_t width, std::int64_t height, int depth, std::uint64_t inputBytes,
                           std::uint64_t pixelsPerInputByte);

// A block holding the 40-byte header only, as the information entry points return.
ImageBuffer MakeInfoBlock(std::int32_t width, std::int32_t height, int depth);

// A checked read-only view of a picture handed to a writer.
struct PictureView {
    const std::uint8_t* dib = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int depth = 0;
    std::uint32_t stride = 0;
    const std::uint8_t* palette = nullptr;  // blue, green, red, 0; paletteCount entries
    int paletteCount = 0;
    const std::uint8_t* pixels = nullptr;

    // Picture row y counted from the top.
    const std::uint8_t* Row(std::int32_t y) const { return pixels + std::uint64_t(stride) * std::uint64_t(height - 1 - y); }
    // True when entry i is the grey i * 255 / (count - 1) for every entry.
    bool IsGreyRamp() const;
    // True when every pixel's alpha is 255 (32 bits only).
    bool AlphaAllOpaque() const;
};
// False for none, a damaged header or a block too small for its rows.
bool ViewPicture(const ImageBuffer& picture, PictureView& view);

inline unsigned IndexAt(const std::uint8_t* row, int depth, std::int32_t x)
{
    switch (depth) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    default: return row[x];
    }
}

// Picture row y (top-down) as packed blue, green, red (alpha dropped) or
// blue, green, red, alpha (255 where the picture has none). Palette pixels take
// their palette colour.
void RowToBGR(const PictureView& view, std::int32_t y, std::uint8_t* out);
void RowToBGRA(const PictureView& view, std::int32_t y, std::uint8_t* out);

// New pictures for the readers. Palette pictures take count red, green, blue
// triplets (the rest of the 2^depth entries stay black).
// A reader that writes every row in full asks for unfilled rows: they are not
// cleared first (only their padding is).
ImageBuffer NewPalettePicture(std::int32_t width, std::int32_t height, int depth, const std::uint8_t* rgb,
                              int count, bool unfilled = false);
ImageBuffer NewTrueColourPicture(std::int32_t width, std::int32_t height, int depth, bool unfilled = false);
ImageBuffer NewGreyPicture(std::int32_t width, std::int32_t height, bool unfilled = false);
// Row y counted from the top of a picture made above.
std::uint8_t* PictureRow(ImageBuffer& picture, std::int32_t y);
std::uint32_t PictureStride(const ImageBuffer& picture);
// A 32-bit picture whose alpha is 255 everywhere becomes 24-bit; others pass through.
ImageBuffer DropOpaqueAlpha(ImageBuffer picture);

inline std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void PutLe16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); }
inline void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16); p[3] = std::uint8_t(v >> 24);
}

// Writes a file safely: the bytes go to a new file in the target's folder
// (after following symbolic links), which takes the old file's permissions
// (or 0666 less the umask for a new file) and replaces the target by rename
// only when everything was written and flushed. Destroying an uncommitted
// writer removes the new file, so a failure leaves the old file as it was.
// An existing target the user may not write is refused, as is anything that is
// not a regular file. Error() is the errno value of the first failure.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    bool Open(const char* path);
    std::FILE* Stream() { return stream_; }
    int Descriptor() const { return fd_; }
    bool Write(const void* bytes, std::size_t size);
    bool Commit();
    int Error() const { return error_; }

private:
    void Discard();
    bool Fail(int error);

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    int error_ = 0;
};

// True when an existing file may be replaced by this user. A file without any
// write permission was made read-only on purpose, so even the superuser (whom
// access() lets write anything) is refused it.
bool MayReplaceFile(const char* path);

// Resolves symbolic links to the file they finally name (which need not exist yet).
std::string FollowSymlinks(const std::string& path);

// The safe file's temporary files beside their targets: this prefix and six characters.
inline constexpr const char* TemporaryFilePrefix = ".vexley-";
// True for the names of the temporary files saves make beside a picture: the safe file's,
// and ".vxXXXXXXXX.<extension>" of a save waiting for its rename.
bool IsTemporaryFileName(const char* name);
// Removes from folder ("" for the current one) the temporary files a killed program left:
// our own regular files of those names, unchanged for minimumAgeSeconds and locked by no
// one (a program writing one holds a lock on it). Returns how many went.
int RemoveStaleTemporaryFiles(const std::string& folder, int minimumAgeSeconds = 300);

} // namespace codec

namespace codec {

// A reader over bytes in memory; headerOnly asks for the information block.
using MemoryDecoder = ImageBuffer (*)(const std::uint8_t* data, std::size_t size, const CodecOptions& options,
                                      bool headerOnly);
// A writer of a checked picture into an opened safe file (not yet committed).
using FileEncoder = bool (*)(const PictureView& picture, const CodecOptions& options, AtomicFile& file);

ImageBuffer DecodeFile(const char* path, const char* options, MemoryDecoder decoder, bool headerOnly);

// A reader that takes the file as it lies on disk, for the layouts it can land in
// place; false leaves the file to the memory reader.
using PlaceDecoder = bool (*)(InputFile& file, const CodecOptions& options, ImageBuffer& out);
ImageBuffer DecodeFileInPlace(const char* path, const char* options, PlaceDecoder place, MemoryDecoder decoder,
                              bool headerOnly);
// On failure errno tells why (EACCES for a target the user may not write,
// ENOSPC for a full disk, EFBIG for a picture too large for the format).
std::uint16_t EncodeFile(const char* path, const char* options, const ImageBuffer& picture, FileEncoder encoder);

} // namespace codec
