// Recovery copies without windows: the sidecar, the copy's round trip in every kind of
// picture, damage, failed writes, the memory check, the locks and the worker.
#include "document/Recovery.h"
#include "document/TaskData.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A picture whose every pixel differs from its neighbours', in the kind asked for.
ImageBuffer Pattern(ImageKind kind, std::int32_t w = 37, std::int32_t h = 23, int seed = 0)
{
    // Palette triplets hold three bytes per entry; only kinds of eight bits or fewer pass a
    // palette to the buffer below, and true colour leaves this zeroed palette unused at a depth of
    // 24.
    PaletteTriplets palette{};
    int depth = 24;
    // A ramp whose three channels are equal in each entry, so index 200 is 200,200,200.
    if (kind == KindGreyScale) {
        for (std::size_t i = 0; i < 256; ++i)
            palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = std::uint8_t(i);
        depth = 8;
    } else if (kind == KindPaletteColour) {
        // Channels differ per entry: index 10 is (70, 245, 130), and index 40 wraps to (24, 215,
        // 8) because uint8_t keeps only the low byte of 280 and 520.
        for (int i = 0; i < 256; ++i) {
            palette[std::size_t(i) * 3] = std::uint8_t(i * 7);
            palette[std::size_t(i) * 3 + 1] = std::uint8_t(255 - i);
            palette[std::size_t(i) * 3 + 2] = std::uint8_t(i * 13);
        }
        depth = 8;
    } else if (kind == KindMono) {
        // Only entry 1 is set to white; entry 0 stays black from the zeroed palette, giving a
        // two-entry black and white table.
        palette[3] = palette[4] = palette[5] = 255;
        depth = 1;
    }
    // True colour passes no palette at all.
    ImageBuffer p = CreateImageBuffer(w, h, depth <= 8 ? &palette : nullptr, depth);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // The product is taken in 64 bits; the seed shifts the whole pattern, which lets tests
            // make two different pictures of the same size.
            const std::int64_t v = std::int64_t(x * 31 + y * 17 + seed) * 2654435761u;
            // Each depth takes a different slice of v: the low 24 bits as an RGB value, bits 8 to
            // 15 as a palette index, or bit 9 as a mono index; at x = y = seed = 0, v is 0 and the
            // pixel is 0 in every kind.
            SetImagePixel(p.Data(), x, y, depth == 24 ? (v & 0xFFFFFF) : depth == 8 ? (v >> 8) & 0xFF : (v >> 9) & 1);
        }
    return p;
}

// Asserts that two pictures match in width, height and depth, in the palette where there is one,
// and in every row's pixel bytes, stopping at the first row that differs.
void ExpectSamePicture(const ImageBuffer& a, const ImageBuffer& b)
{
    std::int32_t wa = 0, ha = 0, wb = 0, hb = 0;
    int da = 0, db = 0;
    PaletteTriplets pa{}, pb{};
    ASSERT_TRUE(GetImageBufferInfo(a, &wa, &ha, &da, &pa));
    ASSERT_TRUE(GetImageBufferInfo(b, &wb, &hb, &db, &pb));
    ASSERT_EQ(wa, wb);
    ASSERT_EQ(ha, hb);
    ASSERT_EQ(da, db);
    // 3 << da is the palette's byte length for that depth: 768 bytes for 256 entries at 8 bits, 6
    // bytes for the 2 entries of a mono picture.
    if (da <= 8) {
        EXPECT_EQ(std::memcmp(pa.data(), pb.data(), std::size_t(3) << da), 0);
    }
    // Bytes that hold pixels in one row, rounded up to whole bytes: a 37 pixel mono row is (37 +
    // 7) / 8 = 5 bytes and a true colour one 111; any bytes past these in a row are not compared.
    const std::size_t bytes = (std::size_t(wa) * std::size_t(da) + 7) / 8;
    for (std::int32_t y = 0; y < ha; ++y)
        ASSERT_EQ(std::memcmp(ImageRowAddress(a.Data(), y), ImageRowAddress(b.Data(), y), bytes), 0) << "row " << y;
}

// The path holds a space, a comma and '=', so the round trip through the sidecar's key=value lines
// meets a value containing the separator; the title repeats the path, and the colours are
// arbitrary values checked after reading.
RecoverySnapshot Snapshot(ImageBuffer picture, const QString& format = "png", int generation = 1)
{
    RecoverySnapshot s;
    s.picture = std::move(picture);
    s.format = format;
    s.generation = generation;
    s.info.path = "/home/someone/My pictures/cat, 1=2.png";
    s.info.title = s.info.path;
    s.info.named = true;
    s.info.modified = QDateTime::currentDateTimeUtc();
    s.info.paint = 3;
    s.info.fill = 0x808080;
    s.info.paper = 1;
    return s;
}

class RecoveryTest : public PrivateHomeTest {
protected:
    void SetUp() override
    {
        // Each test gets a fresh copies folder under the private home; root is only a name, left
        // for sessions to create.
        PrivateHomeTest::SetUp();
        folder = home.path() + "/copies";
        ASSERT_TRUE(QDir().mkpath(folder));
        root = home.path() + "/recovery";
    }
    QString folder;
    QString root;
};

TEST_F(RecoveryTest, SidecarRoundTripsAndRefusesWhatIsNotWhole)
{
    RecoveryInfo info;
    // The path carries a UTF-8 letter, '=', a newline and a literal %20, each of which must come
    // back unchanged rather than split a line or be read as an escape.
    info.path = QString::fromUtf8("/tmp/a b/\xC3\xBC=x\n%20.png");
    info.title = "Title with = and %";
    info.named = true;
    info.kind = KindPaletteColour;
    info.width = 640;
    info.height = 480;
    info.depth = 8;
    // Milliseconds are set so the check below shows the time keeps more than whole seconds.
    info.modified = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    info.paint = 12;
    info.fill = 0x00FF8040;
    info.paper = 255;
    info.pictureFile = "doc3-17.png";
    info.pictureSize = 12345;
    // Forty characters; the damaged table below shows that a three-character hash is refused.
    info.pictureHash = QByteArray(40, 'a');
    // A small thumbnail travels inside the sidecar text, and one of its pixels is checked after
    // the round trip.
    info.thumbnail = QImage(8, 4, QImage::Format_RGB32);
    info.thumbnail.fill(qRgb(10, 200, 30));

    const QByteArray text = RecoverySidecarText(info);
    const std::optional<RecoveryInfo> back = ParseRecoverySidecar(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, info.path);
    EXPECT_EQ(back->title, info.title);
    EXPECT_TRUE(back->named);
    EXPECT_EQ(back->kind, KindPaletteColour);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    EXPECT_EQ(back->depth, 8);
    EXPECT_EQ(back->modified, info.modified);
    EXPECT_EQ(back->paint, 12u);
    EXPECT_EQ(back->fill, 0x00FF8040u);
    EXPECT_EQ(back->paper, 255u);
    EXPECT_EQ(back->pictureFile, "doc3-17.png");
    EXPECT_EQ(back->pictureSize, 12345);
    EXPECT_EQ(back->pictureHash, info.pictureHash);
    EXPECT_EQ(back->thumbnail.size(), QSize(8, 4));
    EXPECT_EQ(back->thumbnail.pixel(3, 2), qRgb(10, 200, 30));
    // Line ends of either kind read the same.
    EXPECT_TRUE(ParseRecoverySidecar(QByteArray(text).replace("\r\n", "\n")));

    // Each entry is the good text with one change, including a percent-encoded slash that would
    // lead out of the folder; the parser must refuse every one rather than return a partly filled
    // RecoveryInfo.
    const struct {
        const char* what;
        QByteArray text;
    } damaged[] = {
        {"cut in half", text.left(text.size() / 2)},
        {"no end line", QByteArray(text).replace("End\r\n", "")},
        {"a field missing", QByteArray(text).replace("Paper=255\r\n", "")},
        {"picture outside the folder", QByteArray(text).replace("Picture=doc3-17.png", "Picture=..%2Fx-1.png")},
        {"another tag", QByteArray(text).replace("VexleyRecovery 1", "VexleyRecovery 9")},
        {"width not a number", QByteArray(text).replace("Width=640", "Width=6x0")},
        {"no width", QByteArray(text).replace("Width=640", "Width=0")},
        {"depth of 3", QByteArray(text).replace("Depth=8", "Depth=3")},
        {"short hash", QByteArray(text).replace(QByteArray(40, 'a'), "abc")},
        {"empty", QByteArray()},
    };
    for (const auto& d : damaged)
        EXPECT_FALSE(ParseRecoverySidecar(d.text)) << d.what;
}

TEST_F(RecoveryTest, CopyKeepsPixelsPaletteKindAndColoursInBothFormats)
{
    // Every pair of format and kind, eight in all, is written, listed, read back and removed, so
    // each pass starts with an empty folder.
    for (const char* format : {"png", "bmp"}) {
        for (ImageKind kind : {KindTrueColour, KindGreyScale, KindPaletteColour, KindMono}) {
            SCOPED_TRACE(std::string(format) + " kind " + std::to_string(int(kind)));
            const ImageBuffer original = Pattern(kind);
            // Guards the helper itself: if Pattern made the wrong kind, the round trip below would
            // not test that kind.
            ASSERT_EQ(ClassifyImageKind(original), kind);
            // An empty QString means the write succeeded; the buffer is duplicated because the
            // snapshot takes it by value while original is kept for comparison.
            ASSERT_EQ(WriteRecoveryCopy(folder, "doc1", Snapshot(DuplicateBlock(original), format)), QString());
            const QList<RecoveryCopy> copies = ListRecoveryCopies(folder);
            ASSERT_EQ(copies.size(), 1);
            const RecoveryCopy& copy = copies.first();
            EXPECT_FALSE(copy.damaged);
            EXPECT_EQ(copy.id, "doc1");
            EXPECT_EQ(copy.info.path, "/home/someone/My pictures/cat, 1=2.png");
            EXPECT_TRUE(copy.info.named);
            EXPECT_EQ(copy.info.kind, kind);
            EXPECT_EQ(copy.info.width, 37);
            EXPECT_EQ(copy.info.height, 23);
            EXPECT_EQ(copy.info.paint, 3u);
            EXPECT_EQ(copy.info.fill, 0x808080u);
            EXPECT_EQ(copy.info.paper, 1u);
            // The picture's file name is the id, the generation and the format, here doc1-1.png or
            // doc1-1.bmp.
            EXPECT_TRUE(copy.PicturePath().endsWith(QString("doc1-1.") + format));
            // A 37 by 23 picture keeps its own size as thumbnail.
            EXPECT_EQ(copy.info.thumbnail.size(), QSize(37, 23));
            // Starts true so the test sees the read clear it.
            bool memoryError = true;
            const ImageBuffer back = ReadRecoveryPicture(copy, &memoryError);
            EXPECT_FALSE(memoryError);
            ExpectSamePicture(original, back);
            EXPECT_EQ(ClassifyImageKind(back), kind);
            // Removal takes both the sidecar and the picture, so the next pass lists only its own
            // copy.
            RemoveRecoveryCopy(folder, "doc1");
            EXPECT_TRUE(QDir(folder).isEmpty());
        }
    }
}

TEST_F(RecoveryTest, NewerCopyReplacesTheOlderAndOnlyOnePictureStays)
{
    // doc12 is written between the two doc1 copies; its id begins with doc1, which is the case the
    // check below is about.
    ASSERT_EQ(WriteRecoveryCopy(folder, "doc1", Snapshot(Pattern(KindTrueColour, 37, 23, 1), "png", 1)), QString());
    ASSERT_EQ(WriteRecoveryCopy(folder, "doc12", Snapshot(Pattern(KindTrueColour, 5, 5, 9), "png", 1)), QString());
    const ImageBuffer newer = Pattern(KindTrueColour, 40, 30, 2);
    // Generation 2 in bmp replaces doc1-1.png with doc1-2.bmp.
    ASSERT_EQ(WriteRecoveryCopy(folder, "doc1", Snapshot(DuplicateBlock(newer), "bmp", 2)), QString());
    // doc12's picture is not taken for one of doc1's.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"doc1-2.bmp", "doc1.info", "doc12-1.png", "doc12.info"}));
    const QList<RecoveryCopy> copies = ListRecoveryCopies(folder);
    ASSERT_EQ(copies.size(), 2);
    // The order of the list is not relied on.
    const RecoveryCopy copy = copies[0].id == "doc1" ? copies[0] : copies[1];
    ExpectSamePicture(newer, ReadRecoveryPicture(copy));
}

TEST_F(RecoveryTest, DamagedCopiesAreListedAsDamagedAndNotRead)
{
    // Each harm hits a freshly written copy, which is then listed again: the listing must still
    // return it, marked damaged and with a title.
    const struct {
        const char* what;
        std::function<void(const RecoveryCopy&)> harm;
    } harms[] = {
        {"picture cut short",
         [](const RecoveryCopy& c) { WriteAll(c.PicturePath(), ReadAll(c.PicturePath()).chopped(20)); }},
        {"picture byte changed",
         [](const RecoveryCopy& c) {
             QByteArray bytes = ReadAll(c.PicturePath());
             // Flips one bit in the middle of the file, which leaves its size alone, so only the
             // hash can catch it.
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
             WriteAll(c.PicturePath(), bytes);
         }},
        {"picture gone", [](const RecoveryCopy& c) { QFile::remove(c.PicturePath()); }},
        {"sidecar cut short",
         [](const RecoveryCopy& c) { WriteAll(c.SidecarPath(), ReadAll(c.SidecarPath()).left(60)); }},
        {"sidecar garbage", [](const RecoveryCopy& c) { WriteAll(c.SidecarPath(), "\x89PNG\r\n garbage"); }},
    };
    for (const auto& h : harms) {
        SCOPED_TRACE(h.what);
        ASSERT_EQ(WriteRecoveryCopy(folder, "doc1", Snapshot(Pattern(KindTrueColour))), QString());
        // The paths come from the listing, so the harm hits the very files the code uses.
        h.harm(ListRecoveryCopies(folder).first());
        const QList<RecoveryCopy> copies = ListRecoveryCopies(folder);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(copies.first().damaged);
        // Even when the sidecar is unreadable, the listing fills in a title.
        EXPECT_FALSE(copies.first().info.title.isEmpty());
        bool memoryError = true;
        // A damaged copy reads as an empty buffer and is not reported as a memory shortage.
        EXPECT_FALSE(ReadRecoveryPicture(copies.first(), &memoryError));
        EXPECT_FALSE(memoryError);
        RemoveRecoveryCopy(folder, "doc1");
    }
}

TEST_F(RecoveryTest, FailedWriteLeavesThePreviousCopy)
{
    // The first copy is small and written with no limit in force.
    const ImageBuffer first = Pattern(KindTrueColour, 20, 10, 1);
    ASSERT_EQ(WriteRecoveryCopy(folder, "doc1", Snapshot(DuplicateBlock(first), "bmp", 1)), QString());
    {
        // Within this scope files are limited to 4096 bytes; a 400 by 300 true colour bmp needs
        // 360000 bytes of pixels alone, so its write fails and returns a reason.
        FileSizeLimit full(4096);
        ASSERT_TRUE(full.Active());
        const RecoverySnapshot larger = Snapshot(Pattern(KindTrueColour, 400, 300, 2), "bmp", 2);
        EXPECT_FALSE(WriteRecoveryCopy(folder, "doc1", larger).isEmpty());
    }
    // After the failure only the first copy's two files remain: no doc1-2.bmp and no partial file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"doc1-1.bmp", "doc1.info"}));
    const QList<RecoveryCopy> copies = ListRecoveryCopies(folder);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_FALSE(copies.first().damaged);
    ExpectSamePicture(first, ReadRecoveryPicture(copies.first()));

    // A folder that is not there is a reason too, not a crash.
    EXPECT_FALSE(WriteRecoveryCopy(home.path() + "/missing", "doc1", Snapshot(Pattern(KindMono))).isEmpty());
}

TEST_F(RecoveryTest, PictureThatNoLongerFitsInMemoryIsRefusedAndKept)
{
    ASSERT_EQ(WriteRecoveryCopy(folder, "doc1", Snapshot(Pattern(KindTrueColour))), QString());
    // The copy is listed, then its sidecar is rewritten with only the size changed; the picture
    // file, its byte size and its hash are untouched.
    RecoveryCopy copy = ListRecoveryCopies(folder).first();
    // A 200000 x 200000 picture: 120 GB, more than any of our machines has.
    copy.info.width = copy.info.height = 200000;
    WriteAll(copy.SidecarPath(), RecoverySidecarText(copy.info));
    const QList<RecoveryCopy> copies = ListRecoveryCopies(folder);
    ASSERT_EQ(copies.size(), 1);
    // The listing still counts it whole, since the file matches its sidecar; the size is judged
    // only when reading.
    EXPECT_FALSE(copies.first().damaged);
    bool memoryError = false;
    // The read refuses with memoryError set, which tells this case apart from damage.
    EXPECT_FALSE(ReadRecoveryPicture(copies.first(), &memoryError));
    EXPECT_TRUE(memoryError);
    // Refusing does not delete the picture.
    EXPECT_TRUE(QFile::exists(copies.first().PicturePath()));
}

TEST_F(RecoveryTest, ThumbnailKeepsTheShapeAndShowsThinLines)
{
    // 400 by 100 mono, with the left half set to index 0 and the right half to 1.
    ImageBuffer mono = Pattern(KindMono, 400, 100);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 400; ++x)
            SetImagePixel(mono.Data(), x, y, x >= 200 ? 1 : 0);
    const QImage t = RecoveryThumbnail(mono);
    // The longer side shrinks to 96 and the 4:1 shape stays, giving 96 by 24.
    ASSERT_EQ(t.size(), QSize(96, 24));
    // Thumbnail column 10 lies over picture x of about 42, in the left half, and column 80 over
    // about 333, in the right, so one is black and the other white.
    EXPECT_EQ(t.pixel(10, 12), qRgb(0, 0, 0));
    EXPECT_EQ(t.pixel(80, 12), qRgb(255, 255, 255));

    ImageBuffer page = CreateImageBuffer(1000, 1000, nullptr, 24);
    // Fills every byte from offset 40 to the end of the block with 0xFF before the line is drawn.
    std::memset(page.Data() + 40, 0xFF, page.Size() - 40);
    for (std::int32_t x = 0; x < 1000; ++x)
        SetImagePixel(page.Data(), x, 500, 0x0000FF);
    const QImage lined = RecoveryThumbnail(page);
    ASSERT_EQ(lined.size(), QSize(96, 96));
    // One picture row in ten becomes one thumbnail row: the line is still there, paler.
    bool seen = false;
    // Column 48 is scanned top to bottom for any pixel whose green is below full.
    for (int y = 0; y < 96; ++y)
        seen = seen || qGreen(lined.pixel(48, y)) < 255;
    EXPECT_TRUE(seen);
}

TEST_F(RecoveryTest, SnapshotIsADuplicateWithTheTasksNameAndColours)
{
    TaskData task;
    task.fileName = "/pictures/a.png";
    task.named = true;
    task.modified = true;
    task.picture = Pattern(KindTrueColour);
    task.paintColour = 0x123456;
    task.fillColour = 7;
    task.paperColour = 0xFFFFFF;
    // Generation 4 is passed through unchanged; the snapshot must own its pixels.
    const RecoverySnapshot snapshot = TakeRecoverySnapshot(task, 4);
    // Drawing on the task after the snapshot must leave the snapshot's pixel as it was.
    SetImagePixel(task.picture.Data(), 0, 0, 0xABCDEF);
    EXPECT_NE(GetImagePixel(snapshot.picture.Data(), 0, 0), 0xABCDEF);
    EXPECT_NE(snapshot.picture.Data(), task.picture.Data());
    EXPECT_EQ(snapshot.generation, 4);
    EXPECT_EQ(snapshot.format, "png");
    EXPECT_EQ(snapshot.info.path, "/pictures/a.png");
    EXPECT_TRUE(snapshot.info.named);
    EXPECT_EQ(snapshot.info.paint, 0x123456u);
    EXPECT_EQ(snapshot.info.fill, 7u);
    EXPECT_EQ(snapshot.info.paper, 0xFFFFFFu);

    // A 2000 by 1500 true colour picture is snapshotted as bmp where the small one was png.
    task.picture = CreateImageBuffer(2000, 1500, nullptr, 24);
    EXPECT_EQ(TakeRecoverySnapshot(task, 1).format, "bmp");
}

TEST_F(RecoveryTest, LiveLockHoldsAndReleasedLockCanBeTaken)
{
    const QString path = home.path() + "/x.lock";
    // Create takes the lock file for this process and records its process id, which OwnerProcessId
    // reads back.
    RecoveryLock owner;
    ASSERT_TRUE(owner.Create(path));
    EXPECT_EQ(RecoveryLock::OwnerProcessId(path), qint64(getpid()));
    RecoveryLock second;
    EXPECT_FALSE(second.Create(path));
    // Another open of the same file is another program as far as the lock goes.
    EXPECT_FALSE(second.TakeOver(path));
    // Release(false) lets go of the lock but leaves the file, so TakeOver has something to take;
    // Release(true) then deletes it.
    owner.Release(false);
    EXPECT_TRUE(second.TakeOver(path));
    second.Release(true);
    EXPECT_FALSE(QFile::exists(path));
}

// A program that makes its folder, writes a copy and is killed.
void RunProgramThatDies(const QString& root)
{
    // The child starts a session under root, writes a grey scale copy and kills itself, so nothing
    // is cleaned up.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecoverySession session;
        if (!session.Start(root))
            _exit(1);
        if (!WriteRecoveryCopy(session.Folder(), "doc1", Snapshot(Pattern(KindGreyScale))).isEmpty())
            _exit(1);
        // SIGKILL cannot be caught, so the session's folder and lock stay behind.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only death by a signal counts; a normal exit means the child failed to set up.
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(RecoveryTest, CopiesOfADeadProgramAreTakenByOneProgramOnly)
{
    RunProgramThatDies(root);
    RecoverySession own;
    ASSERT_TRUE(own.Start(root));
    ASSERT_EQ(WriteRecoveryCopy(own.Folder(), "doc1", Snapshot(Pattern(KindMono))), QString());

    // own.Folder() is passed so this program's own session is skipped; the dead one's session is
    // found and held.
    std::vector<OrphanedSession> first = TakeOrphanedSessions(root, own.Folder());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].folder, own.Folder());
    ASSERT_EQ(first[0].copies.size(), 1);
    EXPECT_EQ(first[0].copies[0].info.kind, KindGreyScale);
    // A second program starting meanwhile finds nothing it may take: neither the dead
    // program's copies, which the first holds, nor the first's own.
    RecoverySession other;
    ASSERT_TRUE(other.Start(root));
    EXPECT_TRUE(TakeOrphanedSessions(root, other.Folder()).empty());

    // Later: the copies stay for the next start.
    KeepSession(first[0]);
    // After KeepSession lets go of it, another program can take the same session.
    std::vector<OrphanedSession> again = TakeOrphanedSessions(root, other.Folder());
    ASSERT_EQ(again.size(), 1u);
    // DiscardSession deletes the folder and its lock file, so a further search finds nothing.
    DiscardSession(again[0]);
    EXPECT_FALSE(QFile::exists(again[0].folder));
    EXPECT_FALSE(QFile::exists(again[0].folder + ".lock"));
    EXPECT_TRUE(TakeOrphanedSessions(root, other.Folder()).empty());

    // A normal end leaves nothing behind.
    other.End();
    own.End();
    // If the check fails, the message lists whatever is left in root.
    EXPECT_TRUE(QDir(root).isEmpty()) << QDir(root).entryList().join(' ').toStdString();
}

TEST_F(RecoveryTest, EmptyFolderOfADeadProgramIsClearedAway)
{
    // Like RunProgramThatDies but with no copy written, so the dead session's folder is empty.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecoverySession session;
        if (!session.Start(root))
            _exit(1);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Two entries: the session's folder and its .lock file.
    ASSERT_EQ(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
    // An empty own folder name; the empty dead session gives nothing to take but is removed.
    EXPECT_TRUE(TakeOrphanedSessions(root, QString()).empty());
    EXPECT_TRUE(QDir(root).isEmpty());
}

TEST_F(RecoveryTest, MovedCopyBelongsToItsNewFolder)
{
    // Generation 7 gives doc4-7.png.
    ASSERT_EQ(WriteRecoveryCopy(folder, "doc4", Snapshot(Pattern(KindPaletteColour), "png", 7)), QString());
    const RecoveryCopy copy = ListRecoveryCopies(folder).first();
    const QString target = home.path() + "/target";
    ASSERT_TRUE(QDir().mkpath(target));
    // Moving under a new id renames both files and keeps the generation, so doc4-7.png becomes
    // doc1-7.png.
    ASSERT_TRUE(MoveRecoveryCopy(copy, target, "doc1"));
    EXPECT_TRUE(QDir(folder).isEmpty());
    const QList<RecoveryCopy> moved = ListRecoveryCopies(target);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_FALSE(moved[0].damaged);
    EXPECT_EQ(moved[0].id, "doc1");
    EXPECT_EQ(moved[0].info.pictureFile, "doc1-7.png");
    // Pattern gives the same pixels on each call, so a fresh call matches what was written.
    ExpectSamePicture(Pattern(KindPaletteColour), ReadRecoveryPicture(moved[0]));
}

TEST_F(RecoveryTest, WorkerKeepsTheOrderAskedAndReports)
{
    // argc and argv outlive app, since QCoreApplication keeps references to them.
    int argc = 1;
    char name[] = "recovery_test";
    char* argv[] = {name};
    // Reports reach the callback as posted meta calls for context, which need an application to be
    // delivered.
    QCoreApplication app(argc, argv);
    QObject context;
    QStringList reports;
    {
        // The callback gets each written id with an empty error on success.
        RecoveryWriter writer(folder, &context, [&reports](const QString& id, const QString& error) {
            reports << id + ":" + (error.isEmpty() ? "ok" : "failed");
        });
        // Write, Remove and Write are queued; the worker performs them in that order, so doc1 is
        // written and then removed.
        writer.Write("doc1", Snapshot(Pattern(KindTrueColour, 300, 200)));
        writer.Remove("doc1");
        writer.Write("doc2", Snapshot(Pattern(KindMono)));
        // Flush waits until the queue is done, so the folder can be checked at once.
        writer.Flush();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"doc2-1.png", "doc2.info"}));
        // Delivers the queued meta calls to context, which runs the callback; Remove gives no
        // report.
        QCoreApplication::sendPostedEvents(&context, QEvent::MetaCall);
        EXPECT_EQ(reports, QStringList({"doc1:ok", "doc2:ok"}));
        // Going away finishes what was asked.
        writer.Write("doc3", Snapshot(Pattern(KindMono)));
    }
    // The writer's destruction completed the pending doc3 write.
    EXPECT_TRUE(QFile::exists(folder + "/doc3.info"));
}

} // namespace
