#include "image/ImageBuffer.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::uint64_t kLargeBlock = 64ull << 20;

// MemAvailable from /proc/meminfo in bytes, or 0 when it cannot be read.
std::uint64_t MemAvailableBytes()
{
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    std::uint64_t kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long v = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
            kib = v;
            break;
        }
    }
    std::fclose(f);
    return kib * 1024;
}

} // namespace

bool MemoryAvailableFor(std::uint64_t bytes)
{
    if (bytes < kLargeBlock)
        return true;
    const std::uint64_t available = MemAvailableBytes();
    // Without /proc/meminfo we cannot tell; let the allocator decide.
    return available == 0 || bytes <= available;
}

ImageBuffer ImageBuffer::Allocate(std::uint64_t bytes)
{
    ImageBuffer block;
    if (bytes == 0 || bytes > static_cast<std::uint64_t>(PTRDIFF_MAX) || !MemoryAvailableFor(bytes))
        return block;
    std::uint8_t* p = new (std::nothrow) std::uint8_t[bytes];
    if (!p)
        return block;
    std::memset(p, 0, bytes);
    block.bytes_.reset(p);
    block.size_ = bytes;
    return block;
}
