// Memory for picture-sized blocks. Blocks of a few megabytes and more are mapped
// on huge-page boundaries with transparent huge pages asked for, and a freed one
// is kept to serve the next request of the same size: undo snapshots, stroke
// copies and decoded pictures then cost a copy instead of a page fault per 4 KiB.
// Smaller blocks come from the ordinary heap. Safe to use from any thread.
#pragma once

#include <chrono>
#include <cstdint>

// Blocks of at least this many bytes are mapped and kept; smaller ones are not.
constexpr std::uint64_t kMappedBlockMinimum = 2ull << 20;

// A block of the given size, or null when it cannot be had. When zeroed is false
// the bytes are left as they come, for a caller that writes them all at once.
std::uint8_t* AllocateBlock(std::uint64_t bytes, bool zeroed);
// Gives back a block from AllocateBlock with the size it was asked for.
void FreeBlock(std::uint8_t* block, std::uint64_t bytes);

// Bytes held in freed blocks waiting for reuse.
std::uint64_t KeptBlockBytes();
// Returns every kept block to the system.
void ReleaseKeptBlocks();
// Returns the blocks kept longer than 'idle' without being asked for again, so a
// program at rest does not sit on memory it used for a while.
void ReleaseBlocksKeptLongerThan(std::chrono::milliseconds idle);
