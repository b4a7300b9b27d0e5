// The gradient library file: its exact layout, appending, loading and saving, and what
// damaged files and failed writes leave behind.
#include "fills/GradientLibrary.h"

#include "support/TestSupport.h"

#include <QFile>

#include <ctime>

namespace {

// Every test works on FountainLibrary.fll inside the private home that PrivateHomeTest sets up.
class GradientLibraryTest : public PrivateHomeTest {
protected:
    QString Path() const { return home.filePath("FountainLibrary.fll"); }

    static FountainRecord Entry(std::uint32_t first, std::uint32_t last, std::initializer_list<std::uint32_t> markers)
    {
        FountainRecord f;
        f.firstColour = first;
        f.lastColour = last;
        f.markerCount = static_cast<std::uint32_t>(markers.size());
        f.markers.fill(0);
        std::copy(markers.begin(), markers.end(), f.markers.begin());
        return f;
    }

    QByteArray Bytes() const
    {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void Write(const QByteArray& bytes) const
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The word is read little-endian: byte offset+i is shifted left by 8×i bits.
    static std::uint32_t Word(const QByteArray& bytes, int offset)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(bytes[offset + i])) << (8 * i);
        return v;
    }

    // Flags are left out of the comparison because loading marks entries with FountainFlagLibrary.
    static bool SameEntries(const std::vector<FountainRecord>& a, const std::vector<FountainRecord>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].markerCount != b[i].markerCount || a[i].firstColour != b[i].firstColour ||
                a[i].lastColour != b[i].lastColour || a[i].markers != b[i].markers)
                return false;
        return true;
    }
};

TEST_F(GradientLibraryTest, AppendWritesTheExactLayout)
{
    const FountainRecord one = Entry(0x102030, 0x405060, {0x10FF0000, 0x80000102});
    // The time is taken before the append, so the header timestamp at offset 8 must fall within 5
    // seconds after it.
    const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_TRUE(AppendFountainLibrary(Path(), one));
    QByteArray bytes = Bytes();
    // The file is an 80-byte header plus 340 bytes per entry. The header holds an 8-byte magic, a
    // timestamp at 8, the entry count at 12, and zeros from 16 to 80. For the first entry, the
    // marker count is at 88, the colours at 92 and 96, and the markers at 100 and 104, with zeros
    // from 108 to 420.
    ASSERT_EQ(bytes.size(), 80 + 340);
    EXPECT_EQ(bytes.left(8), QByteArray("TMSKFLHH"));
    EXPECT_GE(Word(bytes, 8), before);
    EXPECT_LE(Word(bytes, 8), before + 5);
    EXPECT_EQ(Word(bytes, 12), 1u);
    EXPECT_EQ(bytes.mid(16, 64), QByteArray(64, '\0'));
    EXPECT_EQ(bytes.mid(80, 8), QByteArray("TMSKFLHE"));
    EXPECT_EQ(Word(bytes, 88), 2u);
    EXPECT_EQ(Word(bytes, 92), 0x102030u);
    EXPECT_EQ(Word(bytes, 96), 0x405060u);
    EXPECT_EQ(Word(bytes, 100), 0x10FF0000u);
    EXPECT_EQ(Word(bytes, 104), 0x80000102u);
    EXPECT_EQ(bytes.mid(108, 312), QByteArray(312, '\0'));

    // A second append adds 340 bytes and raises the header count to 2.
    ASSERT_TRUE(AppendFountainLibrary(Path(), Entry(1, 2, {})));
    bytes = Bytes();
    EXPECT_EQ(bytes.size(), 80 + 2 * 340);
    EXPECT_EQ(Word(bytes, 12), 2u);

    std::vector<FountainRecord> entries;
    ASSERT_EQ(LoadFountainLibrary(Path(), &entries), LibraryLoad::Loaded);
    EXPECT_TRUE(SameEntries(entries, {one, Entry(1, 2, {})}));
    EXPECT_EQ(entries[0].flags, FountainFlagLibrary);
}

TEST_F(GradientLibraryTest, SaveWritesTheListInItsOrder)
{
    const std::vector<FountainRecord> list = {Entry(1, 2, {0x20000003}), Entry(4, 5, {}), Entry(6, 7, {0x01000008})};
    for (const FountainRecord& r : list)
        ASSERT_TRUE(AppendFountainLibrary(Path(), r));
    // Saving rewrites the whole file from the list in its given order, so a reordered list of two
    // gives 80 + 680 bytes.
    const std::vector<FountainRecord> reordered = {list[2], list[0]};
    ASSERT_TRUE(SaveFountainLibrary(Path(), reordered));
    std::vector<FountainRecord> entries;
    ASSERT_EQ(LoadFountainLibrary(Path(), &entries), LibraryLoad::Loaded);
    EXPECT_TRUE(SameEntries(entries, reordered));
    EXPECT_EQ(Bytes().size(), 80 + 2 * 340);

    // Saving an empty list leaves a header-only file that still loads as Loaded, while a missing
    // file loads as Missing.
    ASSERT_TRUE(SaveFountainLibrary(Path(), {}));
    EXPECT_EQ(LoadFountainLibrary(Path(), &entries), LibraryLoad::Loaded);
    EXPECT_TRUE(entries.empty());
    QFile::remove(Path());
    EXPECT_EQ(LoadFountainLibrary(Path(), &entries), LibraryLoad::Missing);
}

TEST_F(GradientLibraryTest, AFailedSaveKeepsEveryGradient)
{
    const std::vector<FountainRecord> list = {Entry(1, 2, {}), Entry(3, 4, {}), Entry(5, 6, {})};
    ASSERT_TRUE(SaveFountainLibrary(Path(), list));
    const QByteArray before = Bytes();
    {
        // Both the rewrite and the append would exceed the file size limit and fail. Active checks
        // that the limit really applies, and the file must still hold its earlier bytes
        // afterwards.
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(SaveFountainLibrary(Path(), {list[1], list[0]}));
        EXPECT_FALSE(AppendFountainLibrary(Path(), list[0]));
    }
    EXPECT_EQ(Bytes(), before);
}

TEST_F(GradientLibraryTest, DamagedFilesStopLoadingAndRefuseAppends)
{
    const std::vector<FountainRecord> list = {Entry(1, 2, {}), Entry(3, 4, {}), Entry(5, 6, {})};
    ASSERT_TRUE(SaveFountainLibrary(Path(), list));
    const QByteArray good = Bytes();
    struct Case {
        const char* what;
        int offset;        // byte changed, or -1 to cut the file
        char value;
        std::size_t kept;  // entries loaded before the damage
    };
    // Byte 3 lies in the header magic, and 80+340+7 is the last magic byte of the second entry.
    // Byte 12 is the count's low byte and byte 15 its high byte, so 0x40 there makes a huge count.
    // Chopping one byte cuts the third entry short. The loaded count shows how far loading got
    // before it stopped.
    const Case cases[] = {
        {"header magic", 3, 'x', 0},
        {"second entry's magic", 80 + 340 + 7, 'x', 1},
        {"count beyond the file", 12, char(4), 3},
        {"huge count", 15, char(0x40), 3},
        {"cut short", -1, 0, 2},
        // An append would otherwise rewrite the file without the uncounted entries.
        {"count below the entries held", 12, char(1), 1},
        {"count zero with entries", 12, char(0), 0},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        if (c.offset < 0)
            bad.chop(1);
        else
            bad[c.offset] = c.value;
        Write(bad);
        std::vector<FountainRecord> entries;
        EXPECT_EQ(LoadFountainLibrary(Path(), &entries), LibraryLoad::Failed) << c.what;
        EXPECT_EQ(entries.size(), c.kept) << c.what;
        // Every damaged file refuses an append and keeps its exact bytes.
        EXPECT_FALSE(AppendFountainLibrary(Path(), list[0])) << c.what;
        EXPECT_EQ(Bytes(), bad) << c.what;
    }
}

TEST_F(GradientLibraryTest, MarkerCountsAboveSixtyFourAreClamped)
{
    ASSERT_TRUE(AppendFountainLibrary(Path(), Entry(1, 2, {})));
    QByteArray bytes = Bytes();
    // Byte 88 is the low byte of the first entry's marker count. Set to 200, it loads as 64 and
    // the file still counts as Loaded.
    bytes[88] = char(200);
    Write(bytes);
    std::vector<FountainRecord> entries;
    ASSERT_EQ(LoadFountainLibrary(Path(), &entries), LibraryLoad::Loaded);
    EXPECT_EQ(entries[0].markerCount, 64u);
}

} // namespace
