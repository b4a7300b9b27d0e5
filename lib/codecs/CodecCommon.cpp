/*
 * Shared machinery for the codec modules. It turns a slash-separated option string into
 * CodecOptions, reads input files either whole or by offset through an opener that accepts only
 * regular files, and checks a claimed picture size against the input length, a pixel cap and a
 * memory cap before anything is allocated. Pictures are blocks with a 40-byte header, an optional
 * palette and bottom-up rows; ViewPicture validates one for writers, and the row helpers convert
 * its rows to packed BGR or BGRA. Saving goes through AtomicFile: Open prepares a locked temporary
 * beside the link-resolved target, the encoder writes into it, and Commit flushes, syncs and
 * renames it over the target. DecodeFile, DecodeFileInPlace and EncodeFile tie these steps to a
 * module's reader and writer function pointers.
 */
#include "codecs/CodecCommon.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace codec {

namespace {

// The process's file-creation mask, read without changing it: saves run on worker
// threads, and setting the mask to read it would give a file another thread creates
// at that instant the wrong mode.
mode_t ProcessUmask()
{
    // The status file holds a "Umask:" line in octal. The loop stops at the first line sscanf
    // matches, and a missing file or line falls through to the fallback below.
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    // Without /proc: read it once, the first time a file is written.
    static const mode_t once = [] {
        // umask has no read-only form, so setting 0 returns the old mask, which is put straight
        // back. A static local is initialised once and thread-safely, so this brief change happens
        // at most once per process.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    return once;
}


// A value of 0 means no cap for either limit. They are atomics so that a setter on one thread and
// the checks on reader threads need no lock.
std::atomic<std::uint64_t> pixelLimit{0};
std::atomic<std::uint64_t> memoryLimit{0};

// Small pictures are always worth a try whatever their file length.
constexpr std::uint64_t kFreePixels = 1ull << 22;

// The header size, which is also the value the header's first field must hold; a palette, when
// present, follows it directly.
constexpr std::uint32_t kHeaderSize = 40;

// Bytes per row: the row's bits rounded up to whole 32-bit words. For example, depth 24 and width
// 5 give 120 bits, (120+31)/32 = 4 words, so 16 bytes; depth 1 and width 33 give 2 words, so 8
// bytes.
std::uint32_t StrideOf(int depth, std::int64_t width)
{
    return std::uint32_t(((std::uint64_t(depth) * std::uint64_t(width) + 31) / 32) * 4);
}

} // namespace

// Each item runs from a '/' to the next '/' or the end of the text. Text before the first '/' and
// empty items such as "//" are skipped, keys match in either case, later items override earlier
// ones and unknown keys are ignored. For example, "/q:85/S:2/x" gives quality 85, subsample 2 and
// exifOrientation.
CodecOptions ParseCodecOptions(const char* text)
{
    CodecOptions options;
    if (!text)
        return options;
    const char* p = text;
    while (*p) {
        if (*p != '/') {
            ++p;
            continue;
        }
        ++p;
        const char* end = std::strchr(p, '/');
        const std::size_t length = end ? std::size_t(end - p) : std::strlen(p);
        const std::string item(p, length);
        p += length;
        if (item.empty())
            continue;
        const char key = char(std::toupper(static_cast<unsigned char>(item[0])));
        // The value after "K:", clamped to 100000 so it fits an int. It is -1 when the colon or
        // the first digit is missing, so "/Q" and "/Q:x" both read as absent.
        auto number = [&item]() -> int {
            if (item.size() < 3 || item[1] != ':' || !std::isdigit(static_cast<unsigned char>(item[2])))
                return -1;
            const unsigned long v = std::strtoul(item.c_str() + 2, nullptr, 10);
            return v > 100000 ? 100000 : int(v);
        };
        // X and L count only as bare letters, so "/XY" and "/L:1" set nothing.
        if (key == 'X' && item.size() == 1)
            options.exifOrientation = true;
        else if (key == 'L' && item.size() == 1)
            options.lossless = true;
        else if (key == 'Q')
            options.quality = number();
        else if (key == 'S')
            options.subsample = number();
        else if (key == 'T')
            options.thumbnail = number();
        else if (key == 'P' && item.size() >= 3 && item[1] == ':' && std::isdigit(static_cast<unsigned char>(item[2]))) {
            // A colour above 24 bits reads as absent rather than being truncated.
            const unsigned long long v = std::strtoull(item.c_str() + 2, nullptr, 10);
            options.paper = v > 0xFFFFFF ? -1 : std::int64_t(v);
        }
    }
    return options;
}

namespace {

// Opens a regular, non-empty file that fits in memory; -1 otherwise.
int OpenRegularFile(const char* path, std::uint64_t& size)
{
    if (!path || !*path)
        return -1;
    // Opening a named pipe waits for a writer that may never come, and opening a
    // device may act on it: only regular files are opened, and without blocking
    // in case the name changed in between.
    struct stat before {};
    if (::stat(path, &before) != 0 || !S_ISREG(before.st_mode))
        return -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The descriptor is checked again because the name may have been replaced between stat and
    // open. An empty file, or one CodecMemoryFits refuses, has its descriptor closed, so the
    // caller owns a descriptor only on success.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        !CodecMemoryFits(std::uint64_t(st.st_size))) {
        ::close(fd);
        return -1;
    }
    size = std::uint64_t(st.st_size);
    return fd;
}

// Reads up to bytes bytes at offset; returns how many came.
std::size_t ReadFully(int fd, std::uint64_t offset, std::uint8_t* to, std::size_t bytes)
{
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, to + done, bytes - done, off_t(offset + done));
        // A signal interrupting pread is retried. Any other error, or end of file (n == 0), ends
        // the loop with the short count, which callers compare against what they asked for.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

} // namespace

bool ReadWholeFile(const char* path, FileBytes& out)
{
    // out is reset first so that a failed read never leaves an earlier block behind.
    out = FileBytes{};
    std::uint64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    if (fd < 0)
        return false;
    // The block is sized from fstat and is not cleared; afterwards only its first out.size bytes
    // are valid.
    out.block = ImageBuffer::AllocateUnfilled(size);
    bool ok = bool(out.block);
    if (ok) {
        // A file that shrank while we read it is taken as it now is.
        out.size = ReadFully(fd, 0, out.block.Data(), std::size_t(size));
        ok = out.size > 0;
    }
    ::close(fd);
    if (!ok)
        out = FileBytes{};
    return ok;
}

// held is the smaller of capacity and the file's size, so a 10-byte file read into a 64-byte
// buffer gives held 10. The result is false when the file cannot be opened or those bytes cannot
// all be read.
bool ReadFileHead(const char* path, std::uint8_t* head, std::size_t capacity, std::size_t& held, std::uint64_t& size)
{
    InputFile file;
    if (!file.Open(path))
        return false;
    size = file.Size();
    held = std::size_t(std::min<std::uint64_t>(size, capacity));
    return file.ReadAt(0, head, held);
}

// Only a descriptor that Open obtained is closed; -1 marks none.
InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// On failure OpenRegularFile returns -1 and leaves size_ alone, and ReadAt then refuses every
// read.
bool InputFile::Open(const char* path)
{
    fd_ = OpenRegularFile(path, size_);
    return fd_ >= 0;
}

bool InputFile::ReadAt(std::uint64_t offset, void* to, std::size_t bytes)
{
    // A short read, such as from a file that shrank after Open measured it, counts as failure even
    // though part of the buffer was filled.
    return fd_ >= 0 && ReadFully(fd_, offset, static_cast<std::uint8_t*>(to), bytes) == bytes;
}

void SetCodecPixelLimit(std::uint64_t pixels)
{
    pixelLimit = pixels;
}

std::uint64_t CodecPixelLimit()
{
    return pixelLimit;
}

void SetCodecMemoryLimit(std::uint64_t bytes)
{
    memoryLimit = bytes;
}

std::uint64_t CodecMemoryLimit()
{
    return memoryLimit;
}

bool CodecMemoryFits(std::uint64_t bytes)
{
    const std::uint64_t limit = memoryLimit;
    // Both tests must pass: the cap when one is set, and MemoryAvailableFor's check of the memory
    // available now.
    return (limit == 0 || bytes <= limit) && MemoryAvailableFor(bytes);
}

// The checks run cheapest first and any of them can refuse. The dimensions must fit int32, a
// picture above kFreePixels must not expand beyond pixelsPerInputByte pixels per input byte, and
// then come the pixel cap, a one-terabyte ceiling on row bytes, and finally the memory test. That
// test adds room for the header and a full 256-entry palette (1024 bytes).
bool PictureSizeAcceptable(std::int64_t width, std::int64_t height, int depth, std::uint64_t inputBytes,
                           std::uint64_t pixelsPerInputByte)
{
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return false;
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // kFreePixels is 4,194,304. For example, 8192 x 8192 = 67,108,864 pixels at 64 pixels per byte
    // needs at least 1,048,576 input bytes, so a 1,000,000-byte file is refused.
    if (pixelsPerInputByte != 0 && pixels > kFreePixels) {
        // inputBytes * pixelsPerInputByte cannot overflow for any file we could hold.
        if (pixels / pixelsPerInputByte > inputBytes)
            return false;
    }
    const std::uint64_t limit = pixelLimit;
    if (limit != 0 && pixels > limit)
        return false;
    const std::uint64_t bytes = std::uint64_t(StrideOf(depth, width)) * std::uint64_t(height);
    if (bytes > (1ull << 40))
        return false;
    return CodecMemoryFits(bytes + 1024 + kHeaderSize);
}

// Writes the header fields that ViewPicture and PictureRow read back: 40 at offset 0, width at 4,
// height at 8 (rows bottom-up), 1 at 12, depth at 14, the image byte count at 20 (0 when it
// exceeds 32 bits), and 2^depth colours at 32 and 36 for depths up to 8 (0 otherwise). Fields not
// written are left as Allocate gives them.
ImageBuffer MakeInfoBlock(std::int32_t width, std::int32_t height, int depth)
{
    ImageBuffer block = ImageBuffer::Allocate(kHeaderSize);
    if (!block)
        return block;
    std::uint8_t* h = block.Data();
    PutLe32(h, kHeaderSize);
    PutLe32(h + 4, std::uint32_t(width));
    PutLe32(h + 8, std::uint32_t(height));
    PutLe16(h + 12, 1);
    PutLe16(h + 14, std::uint32_t(depth));
    const std::uint64_t image = std::uint64_t(StrideOf(depth, width)) * std::uint64_t(height);
    PutLe32(h + 20, image > UINT32_MAX ? 0 : std::uint32_t(image));
    const std::uint32_t colours = depth <= 8 ? (1u << depth) : 0;
    PutLe32(h + 32, colours);
    PutLe32(h + 36, colours);
    return block;
}

// Integer division sets the expected values, so 16 entries must read 0, 17, 34 … 255. Only blue,
// green and red are compared; each entry's fourth byte is ignored.
bool PictureView::IsGreyRamp() const
{
    if (depth > 8 || paletteCount < 2)
        return false;
    for (int i = 0; i < paletteCount; ++i) {
        const int grey = i * 255 / (paletteCount - 1);
        const std::uint8_t* e = palette + 4 * i;
        if (e[0] != grey || e[1] != grey || e[2] != grey)
            return false;
    }
    return true;
}

// Depths without alpha count as opaque; otherwise the scan stops at the first pixel whose fourth
// byte is not 255.
bool PictureView::AlphaAllOpaque() const
{
    if (depth != 32)
        return true;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = Row(y);
        for (std::int32_t x = 0; x < width; ++x)
            if (row[4 * x + 3] != 255)
                return false;
    }
    return true;
}

// Accepts only header size 40, positive dimensions and depths 1, 4, 8, 24 or 32. Palette depths
// reserve 2^depth four-byte entries before the pixels, whatever the header's colour count says,
// and the block must hold those plus stride times height. For example, 10 x 3 at depth 4 needs 40
// + 64 + 8*3 = 128 bytes.
bool ViewPicture(const ImageBuffer& picture, PictureView& view)
{
    // view is cleared first so that a false return leaves no pointers into a rejected block.
    view = PictureView{};
    if (!picture || picture.Size() < kHeaderSize)
        return false;
    const std::uint8_t* h = picture.Data();
    const std::int32_t width = std::int32_t(Le32(h + 4));
    const std::int32_t height = std::int32_t(Le32(h + 8));
    const int depth = Le16(h + 14);
    if (Le32(h) != kHeaderSize || width < 1 || height < 1)
        return false;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return false;
    const int entries = depth <= 8 ? (1 << depth) : 0;
    const std::uint64_t offset = kHeaderSize + 4ull * std::uint64_t(entries);
    const std::uint32_t stride = StrideOf(depth, width);
    if (offset + std::uint64_t(stride) * std::uint64_t(height) > picture.Size())
        return false;
    view.dib = h;
    view.width = width;
    view.height = height;
    view.depth = depth;
    view.stride = stride;
    view.palette = entries ? h + kHeaderSize : nullptr;
    view.paletteCount = entries;
    view.pixels = h + offset;
    return true;
}

// out must hold 3 * width bytes. 24-bit rows are already in blue, green, red order and are copied
// as they are, 32-bit rows drop every fourth byte, and palette depths look up each index through
// IndexAt.
void RowToBGR(const PictureView& view, std::int32_t y, std::uint8_t* out)
{
    const std::uint8_t* row = view.Row(y);
    switch (view.depth) {
    case 24:
        std::memcpy(out, row, std::size_t(view.width) * 3);
        return;
    case 32:
        for (std::int32_t x = 0; x < view.width; ++x) {
            out[3 * x] = row[4 * x];
            out[3 * x + 1] = row[4 * x + 1];
            out[3 * x + 2] = row[4 * x + 2];
        }
        return;
    default:
        for (std::int32_t x = 0; x < view.width; ++x) {
            const std::uint8_t* e = view.palette + 4 * IndexAt(row, view.depth, x);
            out[3 * x] = e[0];
            out[3 * x + 1] = e[1];
            out[3 * x + 2] = e[2];
        }
        return;
    }
}

// out must hold 4 * width bytes. 32-bit rows are copied as they are; every other depth gets alpha
// 255, and the fourth palette byte is not used.
void RowToBGRA(const PictureView& view, std::int32_t y, std::uint8_t* out)
{
    const std::uint8_t* row = view.Row(y);
    switch (view.depth) {
    case 32:
        std::memcpy(out, row, std::size_t(view.width) * 4);
        return;
    case 24:
        for (std::int32_t x = 0; x < view.width; ++x) {
            out[4 * x] = row[3 * x];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 2];
            out[4 * x + 3] = 255;
        }
        return;
    default:
        for (std::int32_t x = 0; x < view.width; ++x) {
            const std::uint8_t* e = view.palette + 4 * IndexAt(row, view.depth, x);
            out[4 * x] = e[0];
            out[4 * x + 1] = e[1];
            out[4 * x + 2] = e[2];
            out[4 * x + 3] = 255;
        }
        return;
    }
}

// count is clamped to 0..256 and that many triplets are copied into a zeroed table, so any entries
// not supplied stay black.
ImageBuffer NewPalettePicture(std::int32_t width, std::int32_t height, int depth, const std::uint8_t* rgb, int count,
                              bool unfilled)
{
    PaletteTriplets triplets{};
    count = std::clamp(count, 0, 256);
    if (rgb && count > 0)
        std::memcpy(triplets.data(), rgb, std::size_t(count) * 3);
    if (!unfilled)
        return CreateImageBuffer(width, height, &triplets, depth);
    // As CreateImageBuffer makes it: the depth rounded up, every palette entry in place.
    depth = depth <= 1 ? 1 : depth <= 4 ? 4 : 8;
    ImageBuffer out = CreateImageBufferUnfilled(width, height, depth);
    if (out) {
        PutLe32(out.Data() + 32, 1u << depth);
        PutLe32(out.Data() + 36, 1u << depth);
        SetImagePalette(out.Data(), triplets);
    }
    return out;
}

// Any depth other than 32 gives 24 bits; the filled 32-bit picture goes through
// CreateImageBufferNoPalette with no palette table.
ImageBuffer NewTrueColourPicture(std::int32_t width, std::int32_t height, int depth, bool unfilled)
{
    if (unfilled)
        return CreateImageBufferUnfilled(width, height, depth == 32 ? 32 : 24);
    return depth == 32 ? CreateImageBufferNoPalette(width, height, 32) : CreateImageBuffer(width, height, nullptr, 24);
}

// Entry i is grey level i, which is the ramp IsGreyRamp recognises for 256 entries.
ImageBuffer NewGreyPicture(std::int32_t width, std::int32_t height, bool unfilled)
{
    std::uint8_t ramp[768];
    for (int i = 0; i < 256; ++i)
        ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = std::uint8_t(i);
    return NewPalettePicture(width, height, 8, ramp, 256, unfilled);
}

// Width and depth are read back from the header, so the block must carry a header such as the
// makers above write.
std::uint32_t PictureStride(const ImageBuffer& picture)
{
    const std::uint8_t* h = picture.Data();
    return StrideOf(Le16(h + 14), std::int32_t(Le32(h + 4)));
}

// Rows are stored bottom-up after the header and palette, so with height 100, top row 0 is stored
// row 99.
std::uint8_t* PictureRow(ImageBuffer& picture, std::int32_t y)
{
    std::uint8_t* h = picture.Data();
    const int depth = Le16(h + 14);
    const std::int32_t height = std::int32_t(Le32(h + 8));
    const std::uint64_t offset = kHeaderSize + (depth <= 8 ? 4ull << depth : 0);
    return h + offset + std::uint64_t(PictureStride(picture)) * std::uint64_t(height - 1 - y);
}

// Anything ViewPicture rejects, any picture that is not 32-bit, and any picture with a non-opaque
// pixel is returned as given. Otherwise each row is copied without alpha into a new 24-bit
// picture; if that allocation fails, the result is an empty buffer, not the original.
ImageBuffer DropOpaqueAlpha(ImageBuffer picture)
{
    PictureView view;
    if (!ViewPicture(picture, view) || view.depth != 32 || !view.AlphaAllOpaque())
        return picture;
    ImageBuffer out = NewTrueColourPicture(view.width, view.height, 24);
    if (!out)
        return out;
    for (std::int32_t y = 0; y < view.height; ++y)
        RowToBGR(view, y, PictureRow(out, y));
    return out;
}

// Follows one link per step until the name is not a link, does not exist, or cannot be read. A
// relative target is joined to the link's folder, so "dir/a" pointing to "b" becomes "dir/b".
std::string FollowSymlinks(const std::string& path)
{
    std::string current = path;
    // The same limit as the kernel's, so a loop of links ends.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        // readlink does not terminate what it writes, so the buffer has PATH_MAX + 1 bytes and is
        // resized to the n bytes it received.
        std::string target(std::size_t(PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), PATH_MAX);
        if (n <= 0)
            return current;
        target.resize(std::size_t(n));
        if (target[0] != '/') {
            const std::size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = target;
    }
    return current;
}

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool IsTemporaryFileName(const char* name)
{
    // name must not be null.
    const std::size_t length = std::strlen(name);
    const std::size_t prefix = std::strlen(TemporaryFilePrefix);
    // The safe file's own: the prefix and mkstemp's six characters.
    if (length == prefix + 6 && std::strncmp(name, TemporaryFilePrefix, prefix) == 0)
        return true;
    // A save's picture waiting for its rename: ".vx", eight hex digits, ".", the extension.
    if (length < 13 || std::strncmp(name, ".vx", 3) != 0 || name[11] != '.')
        return false;
    // Indexes 3 to 10 are the eight hex digits; a length of at least 13 means the dot at index 11
    // is followed by an extension of one character or more.
    return std::all_of(name + 3, name + 11, IsHex);
}

// Returns 0 when the folder cannot be opened. Each entry is checked, opened and unlinked relative
// to the open directory's descriptor rather than by a rebuilt path.
int RemoveStaleTemporaryFiles(const std::string& folder, int minimumAgeSeconds)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryFileName(entry->d_name))
            continue;
        // Only our own regular files, untouched for a while; a link is never followed.
        struct stat st {};
        // Age is measured from the modification time, so with the default of 300 seconds a file
        // last written four minutes ago is kept.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < minimumAgeSeconds)
            continue;
        // O_NONBLOCK and O_NOFOLLOW keep the open from waiting on, or passing through, something
        // that replaced the file just checked.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        // A program still writing it holds its lock; a killed one's lock went with it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// faccessat with AT_EACCESS tests write access for the effective user, who is the one that will do
// the rename. For other users that test decides; for root the mode must also carry some write bit,
// so 0444 is refused.
bool MayReplaceFile(const char* path)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0)
        return false;
    if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
        return false;
    return ::geteuid() != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

AtomicFile::~AtomicFile()
{
    Discard();
}

// Can run at any point and more than once. Closing the stream also closes fd_, so only one of the
// two is closed, and the temporary is unlinked only while temp_ names one. errno is restored so
// the caller still sees the error that led here.
void AtomicFile::Discard()
{
    const int saved = errno;
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
        fd_ = -1;
    } else if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    errno = saved;
}

// Only the first error is kept, so cleanup failures cannot overwrite it, and 0 becomes EIO so that
// Error() is nonzero after any failure. It always returns false, so "return Fail(x)" ends the
// caller.
bool AtomicFile::Fail(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    Discard();
    return false;
}

bool AtomicFile::Open(const char* path)
{
    // Any earlier temporary is removed and the error reset, so one object can be opened again.
    Discard();
    error_ = 0;
    if (!path || !*path)
        return Fail(ENOENT);
    // The temporary must sit beside the final file, not beside the link, so that the rename stays
    // within one file system and replaces that file rather than the link.
    target_ = FollowSymlinks(path);
    if (target_.empty() || target_.back() == '/')
        return Fail(EISDIR);
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // The links went round in a loop: the rename would replace one of them.
    struct stat link {};
    if (!exists && ::lstat(target_.c_str(), &link) == 0)
        return Fail(ELOOP);
    // The rename would replace a file its owner keeps read-only.
    if (exists && !MayReplaceFile(target_.c_str()))
        return Fail(EACCES);
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    // Leftovers from killed programs in that folder are swept before a new temporary is added.
    RemoveStaleTemporaryFiles(folder);
    // A short name of its own, so a target name near the 255-byte limit still fits.
    std::string pattern = folder + TemporaryFilePrefix + "XXXXXX";
    // mkostemp fills in the six X's and creates the file exclusively, so no other open of that
    // name can have come first.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        return Fail(errno);
    temp_ = pattern;
    // Held while the file is written, so no sweep takes it for a dead program's.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    mode_t mode;
    if (exists) {
        // All permission bits of an existing target carry over, including setuid, setgid and
        // sticky; ownership is copied only when it differs from the saver's.
        mode = st.st_mode & 07777;
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            // Only the owner or root can keep the owner; the group may still be ours to keep.
            if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && ::fchown(fd_, uid_t(-1), st.st_gid) != 0) {
            }
        }
    } else {
        // For example, umask 022 gives 0644.
        mode = 0666 & ~ProcessUmask();
    }
    if (::fchmod(fd_, mode) != 0)
        return Fail(errno);
    // From here on the stream owns fd_, and Discard closes through it.
    stream_ = ::fdopen(fd_, "wb");
    if (!stream_)
        return Fail(errno);
    // A 256 KiB buffer; if it cannot be allocated, the stream keeps its default buffering.
    constexpr std::size_t kBuffer = 1 << 18;
    buffer_.reset(new (std::nothrow) char[kBuffer]);
    if (buffer_)
        std::setvbuf(stream_, buffer_.get(), _IOFBF, kBuffer);
    return true;
}

// Returns false before Open or after a failure has discarded the file. A short fwrite records
// errno (or EIO) as the first error but keeps the temporary; Commit later refuses it because
// ferror is set.
bool AtomicFile::Write(const void* bytes, std::size_t size)
{
    if (!stream_)
        return false;
    if (size == 0 || std::fwrite(bytes, 1, size, stream_) == size)
        return true;
    if (error_ == 0)
        error_ = errno != 0 ? errno : EIO;
    return false;
}

// The order matters: flush the stdio buffer, check for an earlier write error, and fsync so the
// data is on disk before the rename makes it visible under the target's name; only then close and
// rename. Any failure discards the temporary, and temp_ is cleared on success so the destructor
// does not unlink the renamed file.
bool AtomicFile::Commit()
{
    if (!stream_ || temp_.empty())
        return Fail(EBADF);
    // errno is cleared so that a failure which sets none still reaches Fail as 0 and is recorded
    // as EIO.
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) || ::fsync(fd_) != 0)
        return Fail(errno);
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    fd_ = -1;
    if (closed != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(errno);
    temp_.clear();
    return true;
}

} // namespace codec

namespace codec {

// The whole file is read first, and its bytes are released on return, after the decoder has run.
ImageBuffer DecodeFile(const char* path, const char* options, MemoryDecoder decoder, bool headerOnly)
{
    FileBytes bytes;
    if (!ReadWholeFile(path, bytes))
        return {};
    return decoder(bytes.Data(), bytes.size, ParseCodecOptions(options), headerOnly);
}

// Header-only requests skip the place reader. Otherwise the file is opened for it, and if the
// place reader declines, the InputFile closes at the end of its block before the file is read
// again whole for the memory reader.
ImageBuffer DecodeFileInPlace(const char* path, const char* options, PlaceDecoder place, MemoryDecoder decoder,
                              bool headerOnly)
{
    if (!headerOnly) {
        InputFile file;
        if (!file.Open(path))
            return {};
        ImageBuffer out;
        if (place(file, ParseCodecOptions(options), out))
            return out;
    }
    return DecodeFile(path, options, decoder, headerOnly);
}

// Returns 1 on success and 0 with errno set otherwise. The picture is validated before any file is
// touched, and on an encoder failure the AtomicFile destructor removes the temporary, leaving the
// target as it was.
std::uint16_t EncodeFile(const char* path, const char* options, const ImageBuffer& picture, FileEncoder encoder)
{
    PictureView view;
    if (!ViewPicture(picture, view)) {
        errno = EINVAL;
        return 0;
    }
    AtomicFile file;
    if (!file.Open(path)) {
        errno = file.Error();
        return 0;
    }
    // Cleared so that an errno left over from earlier cannot be blamed on the encoder.
    errno = 0;
    if (!encoder(view, ParseCodecOptions(options), file)) {
        // A write that failed through the safe file is its cause; otherwise the
        // library's own writes or the writer's refusal (EFBIG) left errno set.
        const int cause = file.Error() != 0 ? file.Error() : errno;
        errno = cause != 0 ? cause : EIO;
        return 0;
    }
    if (!file.Commit()) {
        errno = file.Error();
        return 0;
    }
    return 1;
}

} // namespace codec
