// Picture blocks: large freed blocks come back for the next request of their size,
// cleared when asked, and pictures made on a reused block start out as clean ones.
#include "image/BlockAllocator.h"
#include "image/ImageBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// True when each of the n bytes from p is zero; for n of zero it is true, since all_of over an
// empty range holds.
bool AllZero(const std::uint8_t* p, std::uint64_t n)
{
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

} // namespace

TEST(BlockAllocator, AFreedLargeBlockServesTheNextRequestOfItsSize)
{
    // Empties the kept pool first, so blocks left by an earlier test cannot be handed out here and
    // the byte counts start from zero.
    ReleaseKeptBlocks();
    constexpr std::uint64_t size = 5'000'000;
    std::uint8_t* first = AllocateBlock(size, false);
    ASSERT_NE(first, nullptr);
    // Dirties the block, so the later request that asks for clearing has to zero memory that
    // really held data.
    std::memset(first, 0x5A, size);
    FreeBlock(first, size);
    // Only checks that at least this many bytes are kept, because the check does not depend on
    // what else sits in the pool.
    EXPECT_GE(KeptBlockBytes(), size);

    // Another size does not take it; the same size does, and clears it when asked.
    std::uint8_t* other = AllocateBlock(9'000'000, true);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_TRUE(AllZero(other, 9'000'000));
    // The same size gets back the very pointer just freed, and the clear flag must wipe the 0x5A
    // pattern written into it.
    std::uint8_t* again = AllocateBlock(size, true);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(AllZero(again, size));
    FreeBlock(again, size);
    FreeBlock(other, 9'000'000);

    // Both blocks are kept after the two frees above; releasing must bring the kept count back to
    // exactly zero.
    ReleaseKeptBlocks();
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST(BlockAllocator, BlocksKeptLongerThanTheIdleTimeGoBack)
{
    ReleaseKeptBlocks();
    // 4 << 20 is 4 MiB; the second block is twice that, so the kept byte count left over shows
    // which block survived.
    constexpr std::uint64_t size = 4 << 20;
    std::uint8_t* old = AllocateBlock(size, false);
    std::uint8_t* recent = AllocateBlock(2 * size, false);
    ASSERT_TRUE(old && recent);
    FreeBlock(old, size);
    // The 30 ms wait makes the first block's keep time exceed the 15 ms cutoff below, while the
    // second block, freed just after, stays under it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    FreeBlock(recent, 2 * size);
    ReleaseBlocksKeptLongerThan(std::chrono::milliseconds(15));
    EXPECT_EQ(KeptBlockBytes(), 2 * size);
    // A zero cutoff gives back every kept block.
    ReleaseBlocksKeptLongerThan(std::chrono::milliseconds(0));
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

TEST(BlockAllocator, SmallBlocksComeFromTheHeapAndAreCleared)
{
    ReleaseKeptBlocks();
    // Every size is below kMappedBlockMinimum, so each is checked for zeroed contents and the kept
    // pool must still hold nothing afterwards.
    for (std::uint64_t size : {std::uint64_t(1), std::uint64_t(4096), kMappedBlockMinimum - 1}) {
        ImageBuffer b = ImageBuffer::Allocate(size);
        ASSERT_TRUE(b) << size;
        EXPECT_TRUE(AllZero(b.Data(), size)) << size;
    }
    EXPECT_EQ(KeptBlockBytes(), 0u);
    // A zero-byte request gives an empty buffer that tests false.
    EXPECT_FALSE(ImageBuffer::Allocate(0));
}

TEST(BlockAllocator, ThreadsShareThePool)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                // Sizes rotate through 3, 4 and 5 MiB by i + t, so the threads keep asking for the
                // same few sizes. Each buffer is filled with its thread's nonzero mark before b
                // leaves scope, so a reused block that was not cleared fails AllZero.
                ImageBuffer b = ImageBuffer::Allocate(std::uint64_t(3 + (i + t) % 3) << 20);
                ASSERT_TRUE(b);
                ASSERT_TRUE(AllZero(b.Data(), b.Size()));
                std::memset(b.Data(), t + 1, b.Size());
            }
        });
    for (std::thread& t : threads)
        t.join();
}

TEST(BlockAllocator, AnUnfilledPictureOnAReusedBlockHasACleanHeaderPaletteAndPadding)
{
    struct Case {
        std::int32_t width, height;
        int depth;
    };
    // Widths and depths are chosen so rows end partway through a byte or short of the stride; for
    // example, 9999 pixels at depth 1 is 1249 whole bytes plus 7 bits.
    for (const Case c : {Case{1001, 1500, 24}, Case{3001, 1000, 8}, Case{9999, 2000, 1}, Case{800, 900, 32}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        // The fully built picture supplies the reference header and palette bytes for the unfilled
        // one.
        const ImageBuffer clean = CreateImageBufferNoPalette(c.width, c.height, c.depth);
        ASSERT_TRUE(clean);
        {
            // Inside the braces a block of the same size is filled with 0xFF and dropped, so the
            // unfilled picture made next can land on that dirty block.
            ImageBuffer dirty = ImageBuffer::AllocateUnfilled(clean.Size());
            std::memset(dirty.Data(), 0xFF, dirty.Size());
        }
        ImageBuffer picture = CreateImageBufferUnfilled(c.width, c.height, c.depth);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture.Size(), clean.Size());
        // Compares every byte before the pixel data, that is, the header and the palette.
        const std::uint32_t offset = PixelDataOffset(c.depth);
        EXPECT_EQ(std::memcmp(picture.Data(), clean.Data(), offset), 0);
        // Every bit past the last pixel is clear, in the last pixel's byte too.
        const std::uint32_t stride = ImageStride(picture.Data());
        const std::uint64_t bits = std::uint64_t(c.depth) * std::uint64_t(c.width);
        const std::uint32_t whole = std::uint32_t(bits / 8);
        // tailMask holds the low bits of the last partly used byte. For depth 1 and width 9999:
        // bits = 9999, whole = 1249, 9999 % 8 = 7, so the mask is 0xFF >> 7 = 0x01. For depth 24
        // and width 1001, bits = 24024 divides by 8, so the mask is 0 and no partial byte is
        // checked.
        const std::uint8_t tailMask = std::uint8_t(bits % 8 ? 0xFF >> (bits % 8) : 0);
        for (std::int32_t y = 0; y < c.height; ++y) {
            const std::uint8_t* row = ImageRowAddress(picture.Data(), y);
            ASSERT_EQ(row[whole] & tailMask, 0) << "row " << y;
            // After the partial byte, if there is one, every remaining byte up to the stride must
            // be zero.
            ASSERT_TRUE(AllZero(row + whole + (tailMask ? 1 : 0), stride - whole - (tailMask ? 1 : 0))) << "row " << y;
        }
    }
}
