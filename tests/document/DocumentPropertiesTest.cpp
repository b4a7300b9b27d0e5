// Remembered document properties: the record's bytes, the table's order and capacity,
// the cache file (damaged, oversized and foreign ones too), the switch, and recall
// into a new task's record.
#include "document/DocumentProperties.h"

#include "app/Folders.h"
#include "document/TaskData.h"
#include "fills/Matrix.h"
#include "fills/Texture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <cstring>

namespace {

// Reads four bytes at any byte offset through memcpy, which needs no alignment, in the host's byte
// order.
std::int32_t Int(const QByteArray& bytes, int offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

// The record's raw bytes, DocumentRecordSize of them; the first test checks that this is 2024.
QByteArray RecordBytes(const DocumentPropertiesRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), DocumentRecordSize);
}

class DocumentPropertiesTest : public PrivateHomeTest {
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        // A capacity of 16 records, which the table tests count on.
        Config.RememberBlockObjectCount = 16;
        // Loading, even with no file, is what enables remembering: after ForgetDocumentProperties
        // nothing is stored and saving fails.
        LoadDocumentProperties(CachePath());  // no file yet: an empty table
    }
    void TearDown() override
    {
        // Clears the table so that no records carry into the next test.
        ForgetDocumentProperties();
        PrivateHomeTest::TearDown();
    }

    QString CachePath() const { return home.filePath("BlockObjectCache.bin"); }
    QString Picture(const QString& name) const { return home.filePath(name); }

    // A task for a file as a new window gets it, with settings far from the defaults.
    TaskData Edited(const QString& path, int seed = 0)
    {
        TaskData task;
        // InitTaskData sets up the task for the path and also recalls any record already
        // remembered for it; the lines below then overwrite the settings.
        EXPECT_TRUE(InitTaskData(task, path));
        // Opacity is 100 plus seed, so records made in a loop can be told apart: seed 90 gives
        // 190. The default it must differ from is 255.
        task.settings.opacity = 100 + seed;
        task.settings.brushSize = 40;
        task.settings.eraserSize = 8;
        task.settings.spraySize = 48;
        task.settings.fontName = "DejaVu Sans";
        task.paintColour = 0x123456;
        task.fillColour = 0x00FF00;
        task.paperColour = 0x0000FF;
        task.grid = GridSettings{1, 0, 12, 20};
        task.shadow.direction = 3;
        task.fillType = 1;
        task.gradient.type = GradientConical;
        task.gradient.fountain.markerCount = 2;
        task.gradient.fountain.markers[1] = 0xC0FF0000;
        return task;
    }

    QByteArray Header(std::uint32_t count, std::uint32_t version = DocumentCacheVersion) const
    {
        // Zero-filled to the header size, 48 bytes in the files checked below; the magic fills
        // bytes 0 to 7, the version bytes 8 to 11 and the record count bytes 12 to 15.
        QByteArray header(DocumentCacheHeaderSize, '\0');
        std::memcpy(header.data(), DocumentCacheMagic, 8);
        std::memcpy(header.data() + 8, &version, 4);
        std::memcpy(header.data() + 12, &count, 4);
        return header;
    }

    void WriteCache(const QByteArray& bytes) const
    {
        QFile f(CachePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray ReadCache() const
    {
        QFile f(CachePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A cache of 'stored' records for picture0..N, claiming 'claimed'.
    QByteArray Cache(std::uint32_t claimed, int stored)
    {
        // The claimed count goes into the header unchecked, so a file can claim more records than
        // it holds.
        QByteArray bytes = Header(claimed);
        for (int i = 0; i < stored; ++i) {
            DocumentPropertiesRecord r;
            // Record i gets the time 1000 − i, so picture0 is the newest and comes first in the
            // file.
            EXPECT_TRUE(MakeDocumentRecord(Edited(Picture(QString("picture%1.png").arg(i)), i), 1000 - i, &r));
            bytes += RecordBytes(r);
        }
        return bytes;
    }
};

TEST_F(DocumentPropertiesTest, RecordHoldsEachFieldAtItsOffsetAndNoHandles)
{
    TaskData task = Edited(Picture("Sea.png"));
    task.matrixIndex = 7;
    DocumentPropertiesRecord r;
    // 0x1122334455 needs more than 32 bits, so reading it back checks the full 8-byte field.
    ASSERT_TRUE(MakeDocumentRecord(task, 0x1122334455LL, &r));
    const QByteArray b = RecordBytes(r);
    ASSERT_EQ(b.size(), 2024);

    std::int64_t time = 0;
    std::memcpy(&time, b.constData(), 8);
    EXPECT_EQ(time, 0x1122334455LL);
    // The path is read back as NUL-terminated UTF-8 starting at byte 8.
    EXPECT_EQ(QString::fromUtf8(b.constData() + 8), Picture("Sea.png"));
    EXPECT_EQ(QString::fromUtf8(b.constData() + 324), "DejaVu Sans");
    // Each pair is a byte offset and the 32-bit value expected there; a failure names the offset.
    const struct {
        int offset;
        std::int32_t value;
    } fields[] = {
        {272, 100},      {280, 16},       {292, -1},      {296, 24},     {316, 100},   {588, 1},
        {596, 1},        {608, 40},       {640, 8},       {680, 48},     {704, GradientConical},
        {1597 + 261, 7}, {1928 + 8, 3},   {1960, 1},      {1964, 0},     {1968, 12},   {1972, 20},
        {1976, 1},       {1980, 0x123456}, {1984, 0x00FF00}, {1988, 0x0000FF},
    };
    for (const auto& f : fields)
        EXPECT_EQ(Int(b, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(b.mid(744, 8), QByteArray("TMSKFOUN"));
    // The marker set by Edited in markers[1] is read back as an unsigned word at this offset.
    EXPECT_EQ(std::uint32_t(Int(b, 744 + 301 + 4)), 0xC0FF0000u);
    // The preview and tile handles, the texture block and the tail are zeros.
    EXPECT_EQ(b.mid(744 + 281, 8), QByteArray(8, '\0'));
    EXPECT_EQ(b.mid(1597 + 265, 8), QByteArray(8, '\0'));
    EXPECT_EQ(b.mid(1329, 268), QByteArray(268, '\0'));
    EXPECT_EQ(b.mid(1996, 28), QByteArray(28, '\0'));
}

TEST_F(DocumentPropertiesTest, ReopeningInAnyLetterCaseRestoresTheSettings)
{
    // Remembered under the mixed-case name and recalled below through an all-capitals name.
    RememberDocument(Edited(Picture("Holiday.png")));

    TaskData again;
    // The lookup ignores letter case, and the remembered settings are copied into the new task.
    ASSERT_TRUE(InitTaskData(again, Picture("HOLIDAY.PNG")));
    EXPECT_EQ(again.settings.opacity, 100);
    EXPECT_EQ(again.settings.brushSize, 40);
    EXPECT_EQ(again.settings.eraserSize, 8);
    EXPECT_EQ(again.settings.spraySize, 48);
    EXPECT_EQ(again.settings.fontName, "DejaVu Sans");
    EXPECT_EQ(again.paintColour, 0x123456u);
    EXPECT_EQ(again.fillColour, 0x00FF00u);
    EXPECT_EQ(again.paperColour, 0x0000FFu);
    EXPECT_EQ(again.grid.active, 1);
    EXPECT_EQ(again.grid.visible, 0);
    EXPECT_EQ(again.grid.horizontal, 12);
    EXPECT_EQ(again.grid.vertical, 20);
    EXPECT_EQ(again.shadow.direction, 3);
    EXPECT_EQ(again.gradient.type, GradientConical);
    EXPECT_EQ(again.gradient.fountain.markers[1], 0xC0FF0000u);

    // Another file keeps the defaults.
    TaskData other;
    // A name that differs by more than letter case gets the defaults: opacity 255 and the grid
    // off.
    ASSERT_TRUE(InitTaskData(other, Picture("Holiday2.png")));
    EXPECT_EQ(other.settings.opacity, 255);
    EXPECT_EQ(other.grid.active, 0);
}

TEST_F(DocumentPropertiesTest, RecalledColoursStayInThePicturesTerms)
{
    // Palette index 5 of a palette picture must not be taken for a colour value.
    PaletteTriplets palette{};
    // Entry i holds i, 255 − i and i / 2, so turning index 5 into a colour would give Rgb(5, 250,
    // 2) rather than 5.
    for (int i = 0; i < 256; ++i) {
        palette[std::size_t(i) * 3] = std::uint8_t(i);
        palette[std::size_t(i) * 3 + 1] = std::uint8_t(255 - i);
        palette[std::size_t(i) * 3 + 2] = std::uint8_t(i / 2);
    }
    TaskData task;
    ASSERT_TRUE(InitTaskData(task, Picture("indexed.gif")));
    // Attaching an 8-bit palette picture makes the task a palette-colour one, so its colours are
    // indexes.
    AttachPicture(task, CreateImageBuffer(4, 4, &palette, 8));
    ASSERT_EQ(task.imageKind, KindPaletteColour);
    task.paintColour = 5;
    task.fillColour = 200;
    RememberDocument(task);

    TaskData again;
    ASSERT_TRUE(InitTaskData(again, Picture("indexed.gif")));
    AttachPicture(again, CreateImageBuffer(4, 4, &palette, 8));
    // The indexes 5 and 200 come back unchanged.
    EXPECT_EQ(again.paintColour, 5u);
    EXPECT_EQ(again.fillColour, 200u);
}

TEST_F(DocumentPropertiesTest, FullTableForgetsTheOldestAndKeepsTheNewestFirst)
{
    // All within one second: the order of closing still decides.
    for (int i = 0; i < 17; ++i)
        RememberDocument(Edited(Picture(QString("p%1.png").arg(i)), i), 5000);
    // Seventeen records at the same time, 5000, one more than the capacity.
    std::vector<DocumentPropertiesRecord> table = RememberedDocuments();
    ASSERT_EQ(table.size(), 16u);
    // Newest first: p16 leads, p0 (closed first) is gone and p1 is last.
    EXPECT_EQ(DocumentRecordFileName(table.front()), Picture("p16.png"));
    EXPECT_EQ(DocumentRecordFileName(table.back()), Picture("p1.png"));
    TaskData first;
    ASSERT_TRUE(InitTaskData(first, Picture("p0.png")));
    EXPECT_EQ(first.settings.opacity, 255);

    // Closing a remembered file again replaces its record and moves it to the front.
    RememberDocument(Edited(Picture("P5.PNG"), 90), 5001);
    table = RememberedDocuments();
    ASSERT_EQ(table.size(), 16u);
    EXPECT_EQ(DocumentRecordFileName(table.front()), Picture("P5.PNG"));
    // 100 plus seed 90.
    EXPECT_EQ(table.front().opacity, 190);
    EXPECT_EQ(DocumentRecordFileName(table.back()), Picture("p1.png"));
}

TEST_F(DocumentPropertiesTest, NameTooLongForTheRecordIsNotRemembered)
{
    const QString folder = home.path() + "/";
    // The record holds at most 259 bytes of UTF-8 path; room is what is left after the folder.
    const int room = 259 - int(folder.toUtf8().size());
    ASSERT_GT(room, 20);
    // room − 4 letters plus ".png" fill exactly 259 bytes.
    const QString fits = folder + QString(room - 4, 'a') + ".png";
    ASSERT_EQ(fits.toUtf8().size(), 259);
    // Two-byte letters: the same count of characters is longer than the field in bytes.
    const QString tooLong = folder + QString(room - 5, QChar(0xE9)) + ".png";
    TaskData task = Edited(fits);
    RememberDocument(task);
    task.fileName = tooLong;
    // The too-long name is dropped, not cut short, and the earlier record stays.
    RememberDocument(task);
    const std::vector<DocumentPropertiesRecord> table = RememberedDocuments();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(DocumentRecordFileName(table.front()), fits);
}

TEST_F(DocumentPropertiesTest, CacheRoundTripsByteForByte)
{
    for (int i = 0; i < 3; ++i)
        RememberDocument(Edited(Picture(QString("r%1.png").arg(i)), i), 100 + i);
    ASSERT_TRUE(SaveDocumentProperties(CachePath()));
    const QByteArray file = ReadCache();
    // A 48-byte header plus three 2024-byte records make 6120 bytes.
    ASSERT_EQ(file.size(), 48 + 3 * 2024);
    EXPECT_EQ(file.left(8), QByteArray("TMSKBOBJ"));
    EXPECT_EQ(std::uint32_t(Int(file, 8)), 0x02000010u);
    EXPECT_EQ(Int(file, 12), 3);
    // Header bytes 16 to 47 are zero.
    EXPECT_EQ(file.mid(16, 32), QByteArray(32, '\0'));
    // The first record is r2, the last remembered (time 102), so the file is written newest first.
    EXPECT_EQ(QString::fromUtf8(file.constData() + 48 + 8), Picture("r2.png"));

    // Loading reports the number of records read, and saving again gives identical bytes.
    EXPECT_EQ(LoadDocumentProperties(CachePath()), 3);
    ASSERT_TRUE(SaveDocumentProperties(CachePath()));
    EXPECT_EQ(ReadCache(), file);
}

TEST_F(DocumentPropertiesTest, LoadReadsAtMostTheCapacityAndRefusesCountsTheFileCannotHold)
{
    WriteCache(Cache(40, 40));
    // All 40 records are valid, but only the capacity of 16 is read, from the front of the file,
    // so picture0 (time 1000) leads.
    EXPECT_EQ(LoadDocumentProperties(CachePath()), 16);
    EXPECT_EQ(DocumentRecordFileName(RememberedDocuments().front()), Picture("picture0.png"));

    // Claiming 40 while holding 16: damaged, nothing of it is used.
    WriteCache(Cache(40, 16));
    // A count the file cannot hold rejects the whole file and leaves the table empty, even though
    // 16 records are present.
    EXPECT_EQ(LoadDocumentProperties(CachePath()), 0);
    EXPECT_TRUE(RememberedDocuments().empty());
}

TEST_F(DocumentPropertiesTest, DamagedOrForeignCacheIsIgnoredAndRewritten)
{
    // Two good records; each case below spoils one part of a copy.
    const QByteArray good = Cache(2, 2);
    QByteArray wrongTag = good;
    wrongTag[4] = 'X';
    QByteArray handles = good;
    std::memset(handles.data() + 48 + 744 + 281, 0x5A, 8);  // a preview handle left by another writer
    // "short header" keeps 40 of the 48 bytes; "short record" stops 100 bytes into the second
    // record, which rejects both records.
    const struct {
        const char* what;
        QByteArray bytes;
        int loaded;
    } cases[] = {
        {"short header", good.left(40), 0},
        {"wrong tag", wrongTag, 0},
        {"wrong version", Header(2, 0x02000011) + good.mid(48), 0},
        {"short record", good.left(48 + 2024 + 100), 0},
        {"stale handle", handles, 2},
    };
    // Each file is loaded and then saved again: a rejected file is rewritten as a bare 48-byte
    // header, an accepted one with its records.
    for (const auto& c : cases) {
        WriteCache(c.bytes);
        EXPECT_EQ(LoadDocumentProperties(CachePath()), c.loaded) << c.what;
        ASSERT_TRUE(SaveDocumentProperties(CachePath())) << c.what;
        const QByteArray written = ReadCache();
        EXPECT_EQ(written.left(8), QByteArray("TMSKBOBJ")) << c.what;
        EXPECT_EQ(written.size(), 48 + c.loaded * 2024) << c.what;
        if (c.loaded) {
            // The stale handle is read in but written back as zeros.
            EXPECT_EQ(written.mid(48 + 744 + 281, 8), QByteArray(8, '\0')) << c.what;
        }
    }
}

TEST_F(DocumentPropertiesTest, FailedSaveKeepsThePreviousCache)
{
    RememberDocument(Edited(Picture("keep.png")));
    ASSERT_TRUE(SaveDocumentProperties(CachePath()));
    const QByteArray before = ReadCache();
    // Ten more records make eleven: 48 + 11 × 2024 = 22312 bytes, far past the 4096-byte limit
    // below.
    for (int i = 0; i < 10; ++i)
        RememberDocument(Edited(Picture(QString("more%1.png").arg(i))));
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        // The save fails and leaves the earlier 2072-byte file as it was.
        EXPECT_FALSE(SaveDocumentProperties(CachePath()));
    }
    EXPECT_EQ(ReadCache(), before);
}

TEST_F(DocumentPropertiesTest, SwitchedOffNothingIsStoredOrRecalledButTheFileIsReadAndWritten)
{
    RememberDocument(Edited(Picture("on.png")));
    ASSERT_TRUE(SaveDocumentProperties(CachePath()));

    // With the switch off, loading still reads the file and reports 1 record.
    Config.RememberBlockObjectEnable = 0;
    EXPECT_EQ(LoadDocumentProperties(CachePath()), 1);
    TaskData task;
    ASSERT_TRUE(InitTaskData(task, Picture("on.png")));
    // Recall is off, so the remembered opacity of 100 is not applied and 255 remains.
    EXPECT_EQ(task.settings.opacity, 255);
    RememberDocument(Edited(Picture("off.png")));
    // RememberDocument adds nothing while the switch is off.
    EXPECT_EQ(RememberedDocuments().size(), 1u);
    // The file is deleted first, so the save below has to write the record held in memory.
    QFile::remove(CachePath());
    ASSERT_TRUE(SaveDocumentProperties(CachePath()));
    EXPECT_EQ(ReadCache().size(), 48 + 2024);
}

TEST_F(DocumentPropertiesTest, RecallReadsTheMatrixTileAgainByItsIndex)
{
    // Two 3 × 2 tiles, each filled with one colour, and the two colours differ.
    MatrixGroup group;
    for (std::uint32_t colour : {0x0000FFu, 0x00FF00u}) {
        ImageBuffer tile = CreateImageBuffer(3, 2, nullptr, 24);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                SetImagePixel(tile.Data(), x, y, colour);
        group.tiles.push_back(std::move(tile));
    }
    Config.MatrixLibrary = "mine.mtx";
    // Saved as the library named in the configuration, from which recall reads tiles.
    ASSERT_TRUE(SaveMatrixFile(DataPath("mine.mtx"), group, true, false));

    TaskData task = Edited(Picture("tiled.png"));
    task.matrixIndex = 1;
    // The task holds its own copy of tile 1; the record stores only the index.
    task.matrixTile = std::make_shared<const ImageBuffer>(DuplicateBlock(group.tiles[1]));
    RememberDocument(task);

    TaskData again;
    ASSERT_TRUE(InitTaskData(again, Picture("tiled.png")));
    EXPECT_EQ(again.matrixIndex, 1);
    ASSERT_TRUE(again.matrixTile);
    EXPECT_EQ(ImageWidth(again.matrixTile->Data()), 3);
    // Pixel (1,1) has the second tile's colour, so the tile was read again from the library by
    // index 1.
    EXPECT_EQ(GetImagePixel(again.matrixTile->Data(), 1, 1), 0x00FF00);
}

TEST_F(DocumentPropertiesTest, TheTextureComesBackFieldForFieldAndNoneStaysNone)
{
    TextureRecord texture;
    texture.type = TextureCraters;
    texture.matrixSize = 256;
    texture.seeds[2] = 4242;
    texture.bubblePower = 0.5f;
    TaskData task = Edited(Picture("moon.png"));
    // The texture's fields are set away from their defaults.
    task.texture = std::make_shared<const TextureRecord>(texture);
    RememberDocument(task);
    RememberDocument(Edited(Picture("plain.png")));

    TaskData again;
    ASSERT_TRUE(InitTaskData(again, Picture("moon.png")));
    ASSERT_TRUE(again.texture);
    // The whole record compares equal, including the float and the seed.
    EXPECT_EQ(*again.texture, texture);
    TaskData plain;
    ASSERT_TRUE(InitTaskData(plain, Picture("plain.png")));
    // A file remembered with no texture recalls none.
    EXPECT_FALSE(plain.texture);
}

TEST_F(DocumentPropertiesTest, NothingIsRememberedBeforeTheCacheIsLoaded)
{
    // Undoes the load done in SetUp.
    ForgetDocumentProperties();
    RememberDocument(Edited(Picture("early.png")));
    // Without a loaded cache, RememberDocument stores nothing and SaveDocumentProperties returns
    // false.
    EXPECT_TRUE(RememberedDocuments().empty());
    EXPECT_FALSE(SaveDocumentProperties(CachePath()));
}

} // namespace
