// Matrix tiles: the tiling, the group file's exact layout, appending and saving, what
// damaged groups do to the reader, and the shipped primary group.
#include "fills/FillStyle.h"
#include "fills/Matrix.h"

#include "app/Folders.h"
#include "support/TestSupport.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A true-colour tile whose every pixel is distinct.
ImageBuffer Tile(int width, int height, std::uint32_t seed = 0)
{
    // Pixels are seed + x * 0x10 + y * 0x1000 + 0x010000; for example (1,1) with seed 0 gives
    // 0x011010.
    ImageBuffer tile = CreateImageBuffer(width, height, nullptr, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(tile.Data(), x, y, seed + std::uint32_t(x) * 0x10 + std::uint32_t(y) * 0x1000 + 0x010000);
    return tile;
}

bool SameBlock(const ImageBuffer& a, const ImageBuffer& b)
{
    // Compares the whole block, header included, byte for byte.
    return a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

std::uint32_t Word(const QByteArray& bytes, int offset)
{
    // Reads four bytes little-endian; for example 10 00 00 00 gives 16.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(std::uint8_t(bytes[offset + i])) << (8 * i);
    return value;
}

void SetWord(QByteArray& bytes, int offset, std::uint32_t value)
{
    // Writes little-endian, the inverse of Word.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

class MatrixTest : public PrivateHomeTest {
protected:
    QString Path() const { return home.filePath("group.mtx"); }

    QByteArray Bytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray Bytes() const { return Bytes(Path()); }

    void Write(const QByteArray& bytes) const
    {
        QFile f(Path());
        // An assertion failure here ends only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A writeable group of a 3 x 2 and a 5 x 4 tile.
    QByteArray TwoTiles() const
    {
        // Built by hand from the same header and item pieces that a save writes.
        return MatrixHeaderBytes(2, true, 0) + MatrixItemBytes(Tile(3, 2)) + MatrixItemBytes(Tile(5, 4, 7));
    }
};

TEST(MatrixFill, LaysTheTileFromTheRectanglesTopLeft)
{
    const ImageBuffer tile = Tile(3, 3);
    // The same picture wherever the rectangle lies: tiling starts at its corner.
    for (const PixelRect rect : {PixelRect{0, 0, 10, 10}, PixelRect{7, 11, 17, 21}}) {
        // The rectangles are left, top, right, bottom, so both give a 10 x 10 image.
        const ImageBuffer image = RenderMatrixFill(tile, rect);
        ASSERT_TRUE(IsWellFormedImage(image));
        EXPECT_EQ(ImageDepth(image.Data()), 24);
        EXPECT_EQ(ImageWidth(image.Data()), 10);
        EXPECT_EQ(ImageHeight(image.Data()), 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(GetImagePixel(image.Data(), x, y), GetImagePixel(tile.Data(), x % 3, y % 3)) << x << "," << y;
    }
    // Column and row 9 show the tile's first column and row.
    const ImageBuffer image = RenderMatrixFill(tile, {0, 0, 10, 10});
    // 9 % 3 = 0, so the last column and row wrap to the tile's first ones. Row 4 is 4 % 3 = 1.
    EXPECT_EQ(GetImagePixel(image.Data(), 9, 9), GetImagePixel(tile.Data(), 0, 0));
    EXPECT_EQ(GetImagePixel(image.Data(), 9, 4), GetImagePixel(tile.Data(), 0, 1));
}

TEST(MatrixFill, BuiltInTileStandsInAndServesFillTypeThree)
{
    const ImageBuffer builtIn = DefaultMatrixTile();
    ASSERT_TRUE(IsWellFormedImage(builtIn));
    ASSERT_EQ(ImageDepth(builtIn.Data()), 24);
    const int w = ImageWidth(builtIn.Data()), h = ImageHeight(builtIn.Data());

    FillStyle style;
    style.fillType = FillMatrix;
    // The style has no tile of its own, so it falls back to the built-in one. Offsetting the
    // rectangle by 4 changes nothing, since tiling starts at the rectangle's corner.
    const ImageBuffer viaStyle = RenderFillStyle(style, {4, 4, 4 + w + 3, 4 + h + 2});
    const ImageBuffer direct = RenderMatrixFill(ImageBuffer(), {0, 0, w + 3, h + 2});
    ASSERT_TRUE(viaStyle);
    EXPECT_TRUE(SameBlock(viaStyle, direct));
    // (w + 1, h + 1) wraps to tile pixel (1,1).
    EXPECT_EQ(GetImagePixel(direct.Data(), w + 1, h + 1), GetImagePixel(builtIn.Data(), 1, 1));
    // A damaged tile block is not read; the built-in tile is laid instead.
    ImageBuffer damaged = Tile(3, 3);
    // Only the first 50 bytes of the block are kept, too few for a 3 x 3 picture.
    damaged = ImageBuffer::CopyOf(damaged.Data(), 50);
    EXPECT_TRUE(SameBlock(RenderMatrixFill(damaged, {0, 0, w + 3, h + 2}), direct));
    // The rectangle's left and right are equal, so the width is zero and nothing is rendered.
    EXPECT_FALSE(RenderMatrixFill(Tile(3, 3), {5, 5, 5, 9}));
}

TEST_F(MatrixTest, SavedGroupHasTheExactLayout)
{
    MatrixGroup group;
    group.tiles.push_back(Tile(3, 2));
    group.tiles.push_back(Tile(5, 4, 7));
    ASSERT_EQ(SaveMatrixFile(Path(), group, true, false), 1);
    const QByteArray bytes = Bytes();
    const std::uint64_t first = group.tiles[0].Size(), second = group.tiles[1].Size();
    // The expected size is a 40-byte header plus two rows of 12 bytes: three 3-byte pixels rounded
    // up to 12.
    EXPECT_EQ(first, 40u + 12u * 2);
    // A 1082-byte group header, then each item as a 72-byte item header followed by its block.
    ASSERT_EQ(std::uint64_t(bytes.size()), 1082 + 72 + first + 72 + second);
    EXPECT_EQ(bytes.left(8), QByteArray("TMSKMTXf"));
    // The word at offset 8 holds the save time's low 32 bits, allowing 5 seconds of slack.
    EXPECT_LE(std::abs(std::int64_t(Word(bytes, 8)) - std::int64_t(std::time(nullptr) & 0xFFFFFFFF)), 5);
    EXPECT_EQ(bytes.mid(12, 790), QByteArray(790, '\0'));
    EXPECT_EQ(Word(bytes, 802), 16u);
    EXPECT_EQ(Word(bytes, 806), 0u);
    EXPECT_EQ(Word(bytes, 810), 97u);
    EXPECT_EQ(Word(bytes, 814), 2u);
    EXPECT_EQ(Word(bytes, 818), 2u);
    EXPECT_EQ(Word(bytes, 822), 1u);
    EXPECT_EQ(bytes.mid(826, 256), QByteArray(256, '\0'));
    // Each item header is a 4-byte tag, the block size, then 64 zero bytes, so the first block
    // starts at 1082 + 72 = 1154.
    EXPECT_EQ(bytes.mid(1082, 4), QByteArray("MTXi"));
    EXPECT_EQ(Word(bytes, 1086), first);
    EXPECT_EQ(bytes.mid(1090, 64), QByteArray(64, '\0'));
    EXPECT_EQ(bytes.mid(1154, int(first)), QByteArray(reinterpret_cast<const char*>(group.tiles[0].Data()), int(first)));
    EXPECT_EQ(bytes.mid(1154 + int(first), 4), QByteArray("MTXi"));
    EXPECT_EQ(Word(bytes, 1158 + int(first)), second);

    MatrixGroup loaded;
    ASSERT_EQ(LoadMatrixFile(Path(), &loaded), 1);
    EXPECT_TRUE(loaded.writeable);
    ASSERT_EQ(loaded.tiles.size(), 2u);
    EXPECT_TRUE(SameBlock(loaded.tiles[1], group.tiles[1]));
    EXPECT_TRUE(SameBlock(ReadMatrixTile(Path(), 1), group.tiles[1]));
    // An index at or past the count, or a negative one, reads nothing.
    EXPECT_FALSE(ReadMatrixTile(Path(), 2));
    EXPECT_FALSE(ReadMatrixTile(Path(), -1));
}

TEST_F(MatrixTest, ShiftSaveLocksTheGroupAndBackupKeepsTheOldFile)
{
    Write(TwoTiles());
    const QByteArray before = Bytes();
    MatrixGroup group;
    group.tiles.push_back(Tile(2, 2));
    // Saved locked and with a backup. The .bak file gets the old bytes.
    ASSERT_EQ(SaveMatrixFile(Path(), group, false, true), 1);
    EXPECT_EQ(Bytes(Path() + ".bak"), before);
    MatrixGroup loaded;
    ASSERT_EQ(LoadMatrixFile(Path(), &loaded), 1);
    EXPECT_FALSE(loaded.writeable);
    EXPECT_EQ(loaded.tiles.size(), 1u);

    // Without backups the .bak is left alone.
    QFile::remove(Path() + ".bak");
    ASSERT_EQ(SaveMatrixFile(Path(), group, true, false), 1);
    EXPECT_FALSE(QFile::exists(Path() + ".bak"));
}

TEST_F(MatrixTest, AppendAddsToWriteableGroupsOnly)
{
    // A missing group: success, nothing made.
    EXPECT_EQ(AppendMatrixTile(Path(), Tile(2, 2)), 1);
    EXPECT_FALSE(QFile::exists(Path()));

    Write(TwoTiles());
    const ImageBuffer added = Tile(4, 1, 3);
    ASSERT_EQ(AppendMatrixTile(Path(), added), 1);
    // Appending changes only the count word at 818 and adds the item at the end. Every other byte,
    // the save time included, is kept.
    EXPECT_EQ(Bytes(), TwoTiles().replace(818, 4, QByteArray("\3\0\0\0", 4)) + MatrixItemBytes(added));
    MatrixGroup loaded;
    ASSERT_EQ(LoadMatrixFile(Path(), &loaded), 1);
    ASSERT_EQ(loaded.tiles.size(), 3u);
    EXPECT_TRUE(SameBlock(loaded.tiles[2], added));

    // Locked, wrong magic, damaged items or items the count leaves out: refused, file
    // byte-identical.
    QByteArray locked = TwoTiles();
    // Offset 822 is the writeable flag, and 0 locks the group.
    SetWord(locked, 822, 0);
    QByteArray badMagic = TwoTiles();
    badMagic[3] = 'X';
    QByteArray overCount = TwoTiles();
    SetWord(overCount, 818, 3);
    QByteArray underCount = TwoTiles();
    SetWord(underCount, 818, 1);
    for (const QByteArray& file : {locked, badMagic, overCount, underCount, TwoTiles() + QByteArray("junk")}) {
        Write(file);
        EXPECT_EQ(AppendMatrixTile(Path(), added), 0);
        EXPECT_EQ(Bytes(), file);
    }
}

TEST_F(MatrixTest, DamagedGroupsAreNotLoaded)
{
    const QByteArray good = TwoTiles();
    // Offset of the second item's header, just past the first item's header and block.
    const int secondItem = 1082 + 72 + int(Tile(3, 2).Size());
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    QByteArray b = good;
    b[0] = 'X';
    cases.push_back({"wrong magic", b});
    cases.push_back({"short header", good.left(1000)});
    b = good;
    // A count far larger than the file could hold.
    SetWord(b, 818, 0x40000000);
    cases.push_back({"count beyond the file", b});
    b = good;
    SetWord(b, 818, 3);
    cases.push_back({"one item missing", b});
    b = good;
    SetWord(b, 818, 1);
    cases.push_back({"an item the count leaves out", b});
    cases.push_back({"bytes after the last item", good + QByteArray("junk")});
    b = good;
    // Offset 4 within an item header is its block size.
    SetWord(b, secondItem + 4, 0xFFFFFFF0u);
    cases.push_back({"item size past the end", b});
    cases.push_back({"short last block", good.left(good.size() - 1)});
    // Cut 40 bytes into the second item's 72-byte header.
    cases.push_back({"short item header", good.left(secondItem + 40)});
    b = good;
    // Past the second item's header, offset 4 into the block is its width and offset 8 its height.
    SetWord(b, secondItem + 72 + 4, 0);
    cases.push_back({"block with width 0", b});
    b = good;
    SetWord(b, secondItem + 72 + 8, 400);
    cases.push_back({"block taller than its size", b});
    for (const Case& c : cases) {
        Write(c.bytes);
        MatrixGroup group;
        // The group starts with one tile, so the check also shows that a failed load empties it.
        group.tiles.push_back(Tile(1, 1));
        EXPECT_EQ(LoadMatrixFile(Path(), &group), 0) << c.name;
        EXPECT_TRUE(group.tiles.empty()) << c.name;
        EXPECT_FALSE(ReadMatrixTile(Path(), 1)) << c.name;
    }

    // An item of another kind is skipped by its size.
    b = good;
    // Changing the second item's tag makes it an item of another kind. It is skipped using its
    // size, and the load still succeeds with one tile.
    b[secondItem] = 'Z';
    Write(b);
    MatrixGroup group;
    ASSERT_EQ(LoadMatrixFile(Path(), &group), 1);
    EXPECT_EQ(group.tiles.size(), 1u);

    // A missing file is an empty, writeable group.
    QFile::remove(Path());
    EXPECT_EQ(LoadMatrixFile(Path(), &group), 1);
    EXPECT_TRUE(group.tiles.empty());
    EXPECT_TRUE(group.writeable);
}

TEST(MatrixImport, SizeLimitAndConversion)
{
    struct Case {
        int width, height, depth;
        MatrixImport expected;
    };
    // Only pictures with both sides past 512 are refused, as 600 x 600 and 513 x 513 show. 8-bit
    // and 1-bit pictures are converted to 24 bits.
    for (const Case c : {Case{1000, 100, 24, MatrixImport::Ready}, Case{600, 600, 24, MatrixImport::TooLarge},
                         Case{512, 600, 24, MatrixImport::Ready}, Case{513, 513, 8, MatrixImport::TooLarge},
                         Case{20, 10, 8, MatrixImport::Ready}, Case{20, 10, 1, MatrixImport::Ready}}) {
        const ImageBuffer picture = CreateImageBuffer(c.width, c.height, nullptr, c.depth);
        ImageBuffer tile;
        EXPECT_EQ(MakeMatrixTile(picture, &tile), c.expected) << c.width << "x" << c.height;
        if (c.expected == MatrixImport::Ready) {
            ASSERT_TRUE(IsWellFormedImage(tile));
            EXPECT_EQ(ImageDepth(tile.Data()), 24);
            EXPECT_EQ(ImageWidth(tile.Data()), c.width);
        } else {
            EXPECT_FALSE(tile);
        }
    }
}

TEST_F(MatrixTest, PrimaryGroupIsInstalledAndLocked)
{
    const QString path = CurrentMatrixFilePath();
    // Without a configured group, the primary group's path in the data folder is used.
    ASSERT_EQ(path, DataPath("vexley.mtx"));
    ASSERT_TRUE(QFile::exists(path));
    MatrixGroup group;
    ASSERT_EQ(LoadMatrixFile(path, &group), 1);
    EXPECT_FALSE(group.writeable);
    EXPECT_EQ(group.tiles.size(), 12u);
    for (const ImageBuffer& tile : group.tiles)
        EXPECT_EQ(ImageDepth(tile.Data()), 24);

    // "Add matrix tile" with the primary group fails and leaves it as it was.
    const QByteArray before = Bytes(path);
    EXPECT_EQ(AppendMatrixTile(path, Tile(4, 4)), 0);
    EXPECT_EQ(Bytes(path), before);

    // A user's changed copy is not overwritten on the next use.
    Write(TwoTiles());
    // The user's file replaces the installed one, and the next lookup must not reinstall over it.
    ASSERT_TRUE(QFile::remove(path) && QFile::copy(Path(), path));
    CurrentMatrixFilePath();
    EXPECT_EQ(Bytes(path), TwoTiles());

    // A group name from the configuration never leads out of the data folder.
    for (const char* name : {"../outside.mtx", "sub/inner.mtx", ""}) {
        Config.MatrixLibrary = name;
        EXPECT_EQ(CurrentMatrixFilePath(), path) << name;
    }
}

} // namespace
