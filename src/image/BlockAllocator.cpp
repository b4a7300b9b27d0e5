#include "image/BlockAllocator.h"

#include "image/ImageBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr std::uint64_t kHugePage = 2ull << 20;

// Freed mappings by their mapped size, oldest first.
struct KeptBlock {
    std::uint8_t* block;
    std::uint64_t mapped;
    std::chrono::steady_clock::time_point freed;
};

struct BlockPool {
    std::mutex mutex;
    std::vector<KeptBlock> kept;
    std::uint64_t keptBytes = 0;
    std::uint64_t limit = 0;
};

std::uint64_t MemTotalBytes()
{
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemTotal: %llu kB", &kib) == 1)
            break;
    std::fclose(f);
    return std::uint64_t(kib) * 1024;
}

// Never destroyed: pictures held in static storage may be freed after the pool
// would have been.
BlockPool& Pool()
{
    static BlockPool* pool = [] {
        auto* p = new BlockPool;
        // Enough to keep a large picture's copies between strokes, never more than
        // an eighth of the machine.
        const std::uint64_t total = MemTotalBytes();
        p->limit = total ? std::min<std::uint64_t>(1ull << 30, total / 8) : (256ull << 20);
        return p;
    }();
    return *pool;
}

std::uint64_t MappedSize(std::uint64_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// A fresh mapping starting on a huge-page boundary, so that all of it can be
// backed by huge pages. The kernel hands it over zeroed.
std::uint8_t* MapBlock(std::uint64_t mapped)
{
    const std::uint64_t span = mapped + kHugePage;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (raw + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::uint64_t head = start - raw;
    if (head)
        munmap(p, head);
    const std::uint64_t tail = span - head - mapped;
    if (tail)
        munmap(reinterpret_cast<void*>(start + mapped), tail);
    madvise(reinterpret_cast<void*>(start), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<std::uint8_t*>(start);
}

// Takes a kept block of exactly this mapped size, or null.
std::uint8_t* TakeKept(BlockPool& pool, std::uint64_t mapped)
{
    std::lock_guard lock(pool.mutex);
    for (auto it = pool.kept.rbegin(); it != pool.kept.rend(); ++it) {
        if (it->mapped != mapped)
            continue;
        std::uint8_t* block = it->block;
        pool.keptBytes -= mapped;
        pool.kept.erase(std::next(it).base());
        return block;
    }
    return nullptr;
}

} // namespace

std::uint8_t* AllocateBlock(std::uint64_t bytes, bool zeroed)
{
    if (bytes == 0 || bytes > static_cast<std::uint64_t>(PTRDIFF_MAX))
        return nullptr;
    if (bytes < kMappedBlockMinimum) {
        if (!MemoryAvailableFor(bytes))
            return nullptr;
        void* p = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
        return static_cast<std::uint8_t*>(p);
    }
    const std::uint64_t mapped = MappedSize(bytes);
    BlockPool& pool = Pool();
    if (std::uint8_t* block = TakeKept(pool, mapped)) {
        // Pages already backed: clearing them is a write, not a fault each.
        if (zeroed)
            std::memset(block, 0, bytes);
        return block;
    }
    if (!MemoryAvailableFor(mapped)) {
        // Our own kept blocks may be what stands in the way.
        ReleaseKeptBlocks();
        if (!MemoryAvailableFor(mapped))
            return nullptr;
    }
    std::uint8_t* block = MapBlock(mapped);
    if (!block) {
        ReleaseKeptBlocks();
        block = MapBlock(mapped);
    }
    return block;
}

void FreeBlock(std::uint8_t* block, std::uint64_t bytes)
{
    if (!block)
        return;
    if (bytes < kMappedBlockMinimum) {
        std::free(block);
        return;
    }
    const std::uint64_t mapped = MappedSize(bytes);
    BlockPool& pool = Pool();
    std::vector<KeptBlock> evicted;
    {
        std::lock_guard lock(pool.mutex);
        if (mapped > pool.limit) {
            evicted.push_back({block, mapped, {}});
        } else {
            pool.kept.push_back({block, mapped, std::chrono::steady_clock::now()});
            pool.keptBytes += mapped;
            // The oldest go back first.
            std::size_t drop = 0;
            while (pool.keptBytes > pool.limit) {
                pool.keptBytes -= pool.kept[drop].mapped;
                evicted.push_back(pool.kept[drop++]);
            }
            pool.kept.erase(pool.kept.begin(), pool.kept.begin() + std::ptrdiff_t(drop));
        }
    }
    for (const KeptBlock& k : evicted)
        munmap(k.block, k.mapped);
}

std::uint64_t KeptBlockBytes()
{
    BlockPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    return pool.keptBytes;
}

void ReleaseBlocksKeptLongerThan(std::chrono::milliseconds idle)
{
    BlockPool& pool = Pool();
    const auto before = std::chrono::steady_clock::now() - idle;
    std::vector<KeptBlock> released;
    {
        std::lock_guard lock(pool.mutex);
        // Oldest first: the ones freed before the cut-off form the front.
        std::size_t n = 0;
        while (n < pool.kept.size() && pool.kept[n].freed <= before)
            ++n;
        released.assign(pool.kept.begin(), pool.kept.begin() + std::ptrdiff_t(n));
        pool.kept.erase(pool.kept.begin(), pool.kept.begin() + std::ptrdiff_t(n));
        for (const KeptBlock& k : released)
            pool.keptBytes -= k.mapped;
    }
    for (const KeptBlock& k : released)
        munmap(k.block, k.mapped);
}

void ReleaseKeptBlocks()
{
    BlockPool& pool = Pool();
    std::vector<KeptBlock> released;
    {
        std::lock_guard lock(pool.mutex);
        released.swap(pool.kept);
        pool.keptBytes = 0;
    }
    for (const KeptBlock& k : released)
        munmap(k.block, k.mapped);
}
