// New pictures, the recent-files list, saving with backups and the dialog rules.
#include "app/Configuration.h"
#include "files/ImageFiles.h"
#include "files/NewFilePicture.h"
#include "files/OpenSaveRules.h"
#include "files/RecentFiles.h"
#include "files/SaveDocument.h"
#include "image/WorkProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the file's bytes, or the literal text "<missing>" when it cannot be opened, so a missing
// file never compares equal to an expected empty or real content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERTs in this void helper end only the helper when they fail; the calling test records the
// failure but keeps running.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Fills a 24-bit picture with pseudo-random pixels from a linear congruential step, so the same
// seed always gives the same bytes and different seeds give saves that can be told apart. For seed
// 1 the first step gives 2745024, and shifting right by 8 and masking to 24 bits makes the first
// pixel 0x0029E2.
ImageBuffer Noise(int w, int h, std::uint32_t seed)
{
    ImageBuffer b = CreateImageBuffer(w, h, nullptr, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 214013u + 2531011u;
            SetImagePixel(b.Data(), x, y, seed >> 8 & 0xFFFFFF);
        }
    return b;
}

// Each test starts from default configuration settings and a fresh empty temporary folder, which
// the folder is removed with. The later counts of files in the folder rely on it starting empty.
class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetConfigurationToDefaults();
        ASSERT_TRUE(dir.isValid());
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// ---- New ------------------------------------------------------------------------------------

TEST(NewFilePicture, EachTypeMakesItsPictureFilledWithTheBackground)
{
    // A value for the background field is matched with the depth and kind of picture it must
    // produce and the colour it stands for.
    struct Case {
        std::uint32_t type, background;
        int depth;
        ImageKind kind;
        std::uint32_t colour;  // what the background stands for
    };
    // Grey 200 stands for 0xC8 in each channel, and mono 1 and 0 stand for white and black.
    const Case cases[] = {
        {0, 0x00336699, 24, KindTrueColour, 0x00336699},
        {1, 200, 8, KindGreyScale, 0x00C8C8C8},
        {2, (5 * 8 + 2) * 4 + 3, 8, KindPaletteColour, 180 | 72 << 8 | 255 << 16},  // r 180, g 72, b 255
        {3, 1, 1, KindMono, 0x00FFFFFF},
        {3, 0, 1, KindMono, 0},
    };
    // Each case builds a 21 by 5 picture of its type. The pixels are checked against the raw
    // stored pixel for the background, and the meaning of that value is checked separately with
    // NewFileBackgroundColour.
    for (const Case& c : cases) {
        NewFileRecord record;
        record.width = 21;
        record.depth = 5;
        record.type = c.type;
        record.background = c.background;
        const ImageBuffer picture = CreateNewFilePicture(record);
        ASSERT_TRUE(picture) << c.type;
        EXPECT_EQ(ImageDepth(picture.Data()), c.depth);
        EXPECT_EQ(ClassifyImageKind(picture), c.kind) << c.type;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 21; ++x)
                ASSERT_EQ(GetImagePixel(picture.Data(), x, y), NewFileBackgroundPixel(c.type, c.background));
        EXPECT_EQ(NewFileBackgroundColour(c.type, c.background), c.colour) << c.type;
    }
}

TEST(NewFilePicture, SizesClampAndHistoryEntriesRoundTrip)
{
    // Sizes are kept between 16 and 20000: values below are raised and values above are lowered.
    EXPECT_EQ(ClampNewFileSize(0), 16u);
    EXPECT_EQ(ClampNewFileSize(15), 16u);
    EXPECT_EQ(ClampNewFileSize(640), 640u);
    EXPECT_EQ(ClampNewFileSize(20001), 20000u);

    NewFileRecord record;
    record.width = 1024;
    record.depth = 768;
    record.type = 2;
    record.background = 37;
    // A history entry is width, depth, type and background as decimals joined by commas, and
    // parsing it gives back the same record.
    EXPECT_EQ(NewFileHistoryEntry(record), "1024,768,2,37");
    const auto back = ParseNewFileHistoryEntry("1024,768,2,37");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 1024u);
    EXPECT_EQ(back->depth, 768u);
    EXPECT_EQ(back->type, 2u);
    EXPECT_EQ(back->background, 37u);
    // A damaged list line is skipped, not trusted.
    EXPECT_FALSE(ParseNewFileHistoryEntry("1024,768,2"));
    // Fewer than four fields or a field that is not a number gives no record.
    EXPECT_FALSE(ParseNewFileHistoryEntry("a,b,c,d"));
    // Values that parse but are out of range are clamped, not rejected: a width of 5 becomes 16
    // and type 9 becomes 3, the highest type used in the first test.
    EXPECT_EQ(ParseNewFileHistoryEntry("5,99999,9,1")->width, 16u);
    EXPECT_EQ(ParseNewFileHistoryEntry("5,99999,9,1")->type, 3u);
}

// ---- Recent files ------------------------------------------------------------------------------

TEST_F(FileTest, RecentListKeepsTheNewestAndDropsTheOldest)
{
    // Eleven existing files are added with times 1000 to 1010 and a limit of 10. Each is new, so
    // each is Added, and the eleventh drops f0, the entry with the oldest time. The newest entry
    // ends at the front.
    RecentFileList list;
    for (int i = 0; i < 11; ++i) {
        const QString p = Path(QStringLiteral("f%1.png").arg(i));
        WriteAll(p, "x");
        EXPECT_EQ(AddRecentFileEntry(list, 10, p, -1, 1000 + i), RecentFileChange::Added);
    }
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front().path, Path("f10.png"));
    EXPECT_EQ(list.back().path, Path("f1.png"));  // f0, the oldest, went

    // A listed file only gets a new time stamp; the order waits for the next add.
    EXPECT_EQ(AddRecentFileEntry(list, 10, Path("f1.png"), -1, 2000), RecentFileChange::Refreshed);
    EXPECT_EQ(list.back().path, Path("f1.png"));
    EXPECT_EQ(list.back().time, 2000);

    // The next new entry sorts the list: the refreshed file is kept, the now oldest goes.
    WriteAll(Path("g.png"), "x");
    // After the sort the order by time is g (2001), f1 (2000), f10 (1010) and so on down to f3
    // (1003). That leaves f2 (1002) as the one past the limit.
    EXPECT_EQ(AddRecentFileEntry(list, 10, Path("g.png"), -1, 2001), RecentFileChange::Added);
    EXPECT_EQ(list[0].path, Path("g.png"));
    EXPECT_EQ(list[1].path, Path("f1.png"));
    EXPECT_EQ(list.back().path, Path("f3.png"));

    // Nothing for a missing file, an empty path or a list switched off.
    EXPECT_EQ(AddRecentFileEntry(list, 10, Path("gone.png"), -1, 1), RecentFileChange::None);
    EXPECT_EQ(AddRecentFileEntry(list, 10, QString(), -1, 1), RecentFileChange::None);
    RecentFileList off;
    EXPECT_EQ(AddRecentFileEntry(off, 0, Path("g.png"), -1, 1), RecentFileChange::None);
    EXPECT_TRUE(off.empty());

    // Removing an entry (Shift on its menu item).
    EXPECT_TRUE(RemoveRecentFileEntry(list, 1));
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(list[1].path, Path("f10.png"));
    EXPECT_FALSE(RemoveRecentFileEntry(list, 9));
}

TEST_F(FileTest, RecentListFileIsPathCommaTimeAndCutsPathsAtTheirFirstComma)
{
    // The file "b" exists because reloading cuts "b,c.png" at its first comma to ".../b". Loading
    // drops lines whose file is missing, so without it the second entry would vanish.
    WriteAll(Path("a.png"), "x");
    WriteAll(Path("b,c.png"), "x");
    WriteAll(Path("b"), "x");
    RecentFileList list{{Path("a.png"), 1700000000}, {Path("b,c.png"), 1600000000}};
    // Entries are written as path, a comma and the time, each ended with CRLF, with no escaping of
    // commas inside paths.
    EXPECT_EQ(RecentFileListText(list),
              (Path("a.png") + ",1700000000\r\n" + Path("b,c.png") + ",1600000000\r\n").toUtf8());

    const QString file = Path("FileMenuHistory.txt");
    ASSERT_TRUE(SaveRecentFileList(file, list));
    // Read back as "%[^,],%d": the second path becomes ".../b" with the number after the cut
    // unreadable, so its time is 0; a line of a missing file is dropped; LF lines are fine.
    QByteArray text = ReadAll(file) + Path("missing.png").toUtf8() + ",5\n";
    WriteAll(file, text);
    const RecentFileList back = LoadRecentFileList(file, 10);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, Path("a.png"));
    EXPECT_EQ(back[0].time, 1700000000);
    EXPECT_EQ(back[1].path, Path("b"));
    EXPECT_EQ(back[1].time, 0);

    // Parsing the text alone does not check that files exist, so "/x/y.png" is kept. Negative
    // times are accepted, the empty line and the line with an empty path are dropped, and a line
    // with no comma gets time 0.
    const RecentFileList parsed = ParseRecentFileListText("/x/y.png,-12\r\n\r\n,7\n/z.png\n");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].time, -12);
    EXPECT_EQ(parsed[1].path, "/z.png");
    EXPECT_EQ(parsed[1].time, 0);
}

// ---- Saving --------------------------------------------------------------------------------------

TEST(SaveDocument, UntitledNamesAndBackupNames)
{
    // Only the last path part counts, in any letter case. It must begin with UntitledPicture,
    // which may be followed by digits and an extension, so a folder of that name, a "My" prefix or
    // plain "Untitled" do not match.
    const std::pair<const char*, bool> names[] = {
        {"/home/u/UntitledPicture6.png", true}, {"untitledpicture12.JPG", true}, {"/a/UntitledPicture", true},
        {"/a/UntitledPicture/x.png", false},    {"/a/MyUntitledPicture.png", false}, {"/a/Untitled.png", false},
    };
    for (const auto& [name, untitled] : names)
        EXPECT_EQ(IsUntitledName(name), untitled) << name;
    // The backup goes in the same folder as the file, with "Backup of " put before the file name.
    EXPECT_EQ(BackupPathFor("/home/u/Picture.png"), "/home/u/Backup of Picture.png");
    EXPECT_EQ(BackupPathFor("Picture.png"), "Backup of Picture.png");
}

TEST_F(FileTest, SavingOverAFileKeepsTheOldContentInItsBackup)
{
    const QString path = Path("Picture.bmp");
    ASSERT_EQ(SaveDocumentFile(path, Noise(5, 4, 1), true, nullptr), 1);
    EXPECT_FALSE(QFileInfo::exists(Path("Backup of Picture.bmp")));  // nothing to back up yet
    const QByteArray first = ReadAll(path);

    // The second save copies the old file's bytes to the backup before the new picture replaces
    // it.
    ASSERT_EQ(SaveDocumentFile(path, Noise(6, 3, 2), true, nullptr), 1);
    EXPECT_EQ(ReadAll(Path("Backup of Picture.bmp")), first);
    const ImageBuffer back = ReadImageFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(ImageWidth(back.Data()), 6);

    // Without backups the old backup stays as it was.
    ASSERT_EQ(SaveDocumentFile(path, Noise(7, 3, 3), false, nullptr), 1);
    EXPECT_EQ(ReadAll(Path("Backup of Picture.bmp")), first);
}

TEST_F(FileTest, AFailedBackupAsksAndNoAbortsTheSave)
{
    const QString path = Path("Picture.png");
    ASSERT_EQ(SaveDocumentFile(path, Noise(5, 4, 1), false, nullptr), 1);
    const QByteArray old = ReadAll(path);
    // A folder where the backup should go makes the copy fail.
    ASSERT_TRUE(QDir().mkdir(Path("Backup of Picture.png")));
    int asked = 0;
    EXPECT_EQ(SaveDocumentFile(path, Noise(8, 8, 2), true, [&] { ++asked; return false; }), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(SaveDocumentFile(path, Noise(8, 8, 2), true, [&] { ++asked; return true; }), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_NE(ReadAll(path), old);
}

TEST_F(FileTest, AWriteThatFailsHalfWayLeavesTheOldFileAndItsBackup)
{
    const QString path = Path("Picture.bmp");
    ASSERT_EQ(SaveDocumentFile(path, Noise(10, 10, 1), true, nullptr), 1);
    ASSERT_EQ(SaveDocumentFile(path, Noise(12, 10, 2), true, nullptr), 1);
    const QByteArray old = ReadAll(path), backup = ReadAll(Path("Backup of Picture.bmp"));

    // A file-size limit stands in for a full disk: the backup copy (small) fits, the new
    // picture (about 120 kB) does not.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = SaveDocumentFile(path, Noise(200, 200, 3), true, nullptr);
    setrlimit(RLIMIT_FSIZE, &saved);

    // The save reports failure and the file is unchanged. The backup was still replaced: it now
    // holds the file from the second save, not the earlier backup.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(ReadAll(Path("Backup of Picture.bmp")), old);  // the copy of the file it would replace
    EXPECT_NE(backup, QByteArray());
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // An invalid place: the folder does not exist.
    EXPECT_EQ(SaveDocumentFile(Path("no/such/folder/x.png"), Noise(2, 2, 1), true, nullptr), 0);
}

TEST_F(FileTest, AReadOnlyFileIsNeitherBackedUpNorReplaced)
{
    const QString path = Path("Picture.png");
    ASSERT_EQ(SaveDocumentFile(path, Noise(5, 4, 1), false, nullptr), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const QByteArray old = ReadAll(path);
    int asked = 0;
    // A read-only target is refused before any backup step, so the callback is never asked. The
    // reason is then available as the write error message.
    EXPECT_EQ(SaveDocumentFile(path, Noise(8, 8, 2), true, [&] { ++asked; return true; }), 0);
    EXPECT_EQ(WriteErrorMessage(), "Error writing file: Permission denied");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ReadAll(path), old);
    // No backup and no temporary file were made beside the read-only picture.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Picture.png"});
}

TEST_F(FileTest, ASaveKilledHalfWayLeavesTheOldFile)
{
    const QString path = Path("Picture.bmp");
    ASSERT_EQ(SaveDocumentFile(path, Noise(10, 10, 1), false, nullptr), 1);
    const QByteArray old = ReadAll(path);
    // The child is killed by the kernel (SIGXFSZ) in the middle of writing the new picture.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child, SIGXFSZ is given its default action so exceeding the limit ends the
        // process. The core size limit of 0 keeps that death from writing a core file. The 300 by
        // 300 picture needs about 270000 bytes, far over the 32 KiB limit. The _exit is reached
        // only if the save never hit the limit, and then the WIFSIGNALED check fails.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{0, 0};
        setrlimit(RLIMIT_CORE, &limit);
        limit = {32 * 1024, 32 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveDocumentFile(path, Noise(300, 300, 2), false, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadAll(path), old);
}

TEST_F(FileTest, SavingThroughASymbolicLinkWritesItsTargetAndKeepsPermissions)
{
    const QString target = Path("real.png"), link = Path("link.png");
    // Saving through the link must write the target, keep the link a symbolic link, and keep the
    // target's 0640 mode rather than the mode of a new file.
    ASSERT_EQ(SaveDocumentFile(target, Noise(3, 3, 1), false, nullptr), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(SaveDocumentFile(link, Noise(9, 2, 2), false, nullptr), 1);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const ImageBuffer back = ReadImageFile(target);
    ASSERT_TRUE(back);
    EXPECT_EQ(ImageWidth(back.Data()), 9);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The save a worker runs keeps the safe save's rules: through a link to its target with the
// old permissions, a backup of the old file, nothing changed when it is refused, when the
// backup fails or when it is cancelled, and no file of its own left behind.
TEST_F(FileTest, TheCancellableSaveKeepsTheRulesOfTheSafeSave)
{
    const QString target = Path("real.bmp"), link = Path("link.bmp"), backup = Path("Backup of link.bmp");
    ASSERT_EQ(SaveDocumentFile(target, Noise(3, 3, 1), false, nullptr), 1);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));
    const QByteArray old = ReadAll(target);
    // The count includes hidden and system entries so that any stray file is seen. It starts at 2:
    // the target and the link.
    const auto files = [this] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(); };

    // Progress that is cancelled before the call makes the save return Cancelled without writing
    // anything.
    WorkProgress cancelled;
    cancelled.Cancel();
    EXPECT_EQ(SaveDocumentFileCancellable(link, Noise(9, 2, 2), QString(), true, &cancelled), SaveOutcome::Cancelled);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(files(), 2);

    // A folder where the backup should go makes the copy fail: nothing is replaced.
    ASSERT_TRUE(QDir().mkdir(backup));
    // A null progress pointer is accepted. A failed backup copy returns BackupFailed and stops the
    // save, with no callback to ask.
    EXPECT_EQ(SaveDocumentFileCancellable(link, Noise(9, 2, 2), QString(), true, nullptr), SaveOutcome::BackupFailed);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(files(), 2);
    // The blocking folder is removed so the next save can make its backup.
    ASSERT_TRUE(QDir().rmdir(backup));

    WorkProgress progress;
    EXPECT_EQ(SaveDocumentFileCancellable(link, Noise(9, 2, 2), QString(), true, &progress), SaveOutcome::Saved);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(backup), old);
    const ImageBuffer back = ReadImageFile(target);
    ASSERT_TRUE(back);
    EXPECT_EQ(ImageWidth(back.Data()), 9);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The count is now 3: the target, the link and the backup named after the link.
    EXPECT_EQ(files(), 3);

    // A file the user may not write is refused with the reason, on the thread that wrote.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    const QByteArray kept = ReadAll(target);
    // With backups off, a read-only target gives Failed. The permission reason is read on this
    // same thread, which ran the save.
    EXPECT_EQ(SaveDocumentFileCancellable(link, Noise(4, 4, 3), QString(), false, nullptr), SaveOutcome::Failed);
    EXPECT_EQ(WriteErrorMessage(), "Error writing file: Permission denied");
    EXPECT_EQ(ReadAll(target), kept);
    EXPECT_EQ(files(), 3);
}

// ---- Dialog rules ----------------------------------------------------------------------------------

TEST(OpenSaveRules, NumbersPreviewTextAndScale)
{
    // Numbers are grouped in threes with commas.
    const std::pair<std::uint64_t, const char*> numbers[] = {
        {2, "2"}, {256, "256"}, {1000, "1,000"}, {65536, "65,536"}, {16777216, "16,777,216"}, {123456789012, "123,456,789,012"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(GroupedNumber(value), text);
    // A depth of 32 shows the same colour count as 24 bits; alpha is reported separately on its
    // own preview line.
    EXPECT_EQ(ColourCountText(32), "16,777,216");
    EXPECT_EQ(ColourCountText(1), "2");
    EXPECT_EQ(PreviewInformation(640, 480, 32), "Width: 640\nDepth: 480\nColors: 16,777,216\nAlpha:  YES");
    EXPECT_EQ(PreviewInformation(3, 2, 8), "Width: 3\nDepth: 2\nColors: 256\nAlpha:  NO");
    // The scale is not capped at 100: the second case gives 200, so a small picture can be shown
    // enlarged.
    EXPECT_EQ(PreviewScalePercent(208, 108, 400, 100), 50);  // min(50, 100)
    EXPECT_EQ(PreviewScalePercent(208, 208, 50, 100), 200);
}

TEST(OpenSaveRules, FileTypesAndTheExtensionSwap)
{
    // The type comes from the extension of the last path part, in any letter case. A folder's
    // extension, a missing extension or an unknown one like tiff gives 0.
    EXPECT_EQ(FileTypeIndexForPath("/a/b.JPG"), 1);
    EXPECT_EQ(FileTypeIndexForPath("/a/b.webp"), 7);
    EXPECT_EQ(FileTypeIndexForPath("/a.png/b"), 0);
    EXPECT_EQ(FileTypeIndexForPath("/a/b.tiff"), 0);

    struct Case {
        const char* name;
        int type;
        const char* result;
    };
    // Type 8 leaves the name as it is. A name that already has the type's extension, in any case,
    // is kept. A name with no extension gets one added. Only the last extension is replaced. An
    // empty name stays empty.
    const Case cases[] = {
        {"photo.jpg", 6, "photo.png"},  {"photo.jpg", 8, "photo.jpg"},  // All files changes nothing
        {"photo.PNG", 6, "photo.PNG"},  {"photo", 2, "photo.bmp"},
        {"my.holiday.gif", 7, "my.holiday.webp"}, {"", 6, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwapExtensionForType(c.name, c.type), c.result) << c.name << " " << c.type;

    // The folder part keeps its trailing slash.
    EXPECT_EQ(FolderWithSeparator("/home/u/pictures/a.png"), "/home/u/pictures/");
    // Known extensions come back in lower case, and unknown ones give an empty string.
    EXPECT_EQ(KnownPictureExtension("/x/A.WEBP"), "webp");
    EXPECT_EQ(KnownPictureExtension("/x/a.tiff"), "");
}
