// The codec table, its option text, the file-type list and the safe write.
#include "CodecTestSupport.h"
#include "files/ImageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace codectest;

TEST(CodecTable, RowsInTheirFixedOrder)
{
    const char* extensions[] = {"jpg", "bmp", "gif", "pcx", "tga", "png", "webp"};
    for (int i = 0; i < CodecCount; ++i) {
        EXPECT_STREQ(CodecTable[std::size_t(i)].extension, extensions[i]);
        EXPECT_NE(CodecTable[std::size_t(i)].information, nullptr);
        EXPECT_NE(CodecTable[std::size_t(i)].read, nullptr);
        EXPECT_NE(CodecTable[std::size_t(i)].write, nullptr);
    }
    EXPECT_EQ(CodecTable[CodecPng].read, &PNGReadImage);
}

TEST(CodecTable, FormatFromTheLastComponentsExtension)
{
    const struct {
        const char* path;
        int index;
    } cases[] = {
        {"photo.jpg", 0},          {"/home/u/PHOTO.JPG", 0},  {"photo.JPEG", -1},   {"a.bmp", 1},
        {"a.Gif", 2},              {"a.pcx", 3},              {"a.tga", 4},         {"x/archive.tar.png", 5},
        {"a.WEBP", 6},             {"noextension", -1},       {"trailingdot.", -1}, {"dir.png/picture", -1},
        {"dir.png/picture.gif", 2}, {"", -1},                 {".png", 5},          {"a.jpg.txt", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodecForPath(QString::fromUtf8(c.path)), c.index) << c.path;
}

TEST(CodecTable, OptionText)
{
    CodecSettings settings;  // the configuration's defaults: 75, 4:1:1
    EXPECT_EQ(WriteOptionsFor("a.jpg", settings), "/Q:75/S:2");
    EXPECT_EQ(WriteOptionsFor("a.JPG", settings), "/Q:75/S:2");
    EXPECT_EQ(WriteOptionsFor("a.webp", settings), "/Q:75");
    settings.webpLossless = true;
    settings.webpQuality = 60;
    EXPECT_EQ(WriteOptionsFor("a.webp", settings), "/Q:60/L");
    EXPECT_EQ(WriteOptionsFor("a.png", settings), "");
    EXPECT_EQ(WriteOptionsFor("a.jpeg", settings), "");
    // Options travel beside the path, so a long path keeps them.
    const QString longPath = "/tmp/" + QString(300, 'x') + ".jpg";
    EXPECT_EQ(WriteOptionsFor(longPath, settings), "/Q:75/S:2");

    EXPECT_EQ(ReadOptionsFor("a.jpg", settings), "/X");
    EXPECT_EQ(ReadOptionsFor("A.JPG", settings), "/X");
    EXPECT_EQ(ReadOptionsFor("a.png", settings), "");
    settings.exifOrientation = false;
    EXPECT_EQ(ReadOptionsFor("a.jpg", settings), "");
}

TEST(CodecTable, FormatsThatKeepAlpha)
{
    for (const char* yes : {"bmp", ".png", "TGA", "a/b.webp", "c.PNG"})
        EXPECT_TRUE(FormatKeepsAlpha(yes)) << yes;
    for (const char* no : {"jpg", ".gif", "pcx", "a/b.jpg", "", "png/x", "webpx"})
        EXPECT_FALSE(FormatKeepsAlpha(no)) << no;
}

TEST(CodecTable, FileTypeList)
{
    ASSERT_EQ(FileTypeList.size(), 8u);
    EXPECT_STREQ(FileTypeList[0].description, "JPG files");
    EXPECT_STREQ(FileTypeList[6].description, "WebP files");
    EXPECT_STREQ(FileTypeList[6].pattern, "*.webp");
    EXPECT_STREQ(FileTypeList[7].description, "All files");
    QStringList seven;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(QString(FileTypeList[std::size_t(i)].pattern), "*." + QString(CodecTable[std::size_t(i)].extension));
        seven << FileTypeList[std::size_t(i)].pattern;
    }
    EXPECT_EQ(QString(FileTypeList[7].pattern), seven.join(';'));
    EXPECT_EQ(FileDialogFilters().first(), "JPG files (*.jpg)");
    EXPECT_EQ(FileDialogFilters().last(), "All files (*.jpg *.bmp *.gif *.pcx *.tga *.png *.webp)");
}

TEST(CodecTable, UnknownFormatsAndMissingFiles)
{
    QTemporaryDir dir;
    const ImageBuffer picture = MakeSample(Sample::TrueColour);
    EXPECT_EQ(WriteImageFile(dir.filePath("a.jpeg"), picture, ""), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("a.jpeg")));
    EXPECT_FALSE(ReadImageFile("", ""));
    EXPECT_FALSE(ReadImageFile(dir.filePath("missing.png"), ""));
    EXPECT_FALSE(ReadImageFile(dir.path() + "/folder.png", ""));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    EXPECT_FALSE(ReadImageFile(dir.path() + "/folder.png", ""));
    EXPECT_EQ(WriteImageFile(dir.path() + "/folder.png", picture, ""), 0);
    EXPECT_EQ(WriteImageFile(dir.filePath("none.png"), ImageBuffer(), ""), 0);
    EXPECT_EQ(WriteImageFile(dir.filePath("nofolder/a.png"), picture, ""), 0);
}

TEST(CodecTable, InformationGivesSizeAndDepth)
{
    QTemporaryDir dir;
    const ImageBuffer picture = MakeSample(Sample::Palette256, 50, 30);
    for (int i = 0; i < CodecCount; ++i) {
        const QString path = dir.filePath(QString("info.") + CodecTable[std::size_t(i)].extension);
        ASSERT_EQ(WriteImageFile(path, picture, ""), 1) << path.toStdString();
        const ImageBuffer info = ReadImageFileInformation(path);
        const ImageBuffer read = ReadImageFile(path, "");
        ASSERT_TRUE(info && read) << path.toStdString();
        EXPECT_EQ(ImageWidth(info.Data()), 50);
        EXPECT_EQ(ImageHeight(info.Data()), 30);
        EXPECT_EQ(ImageDepth(info.Data()), ImageDepth(read.Data())) << path.toStdString();
    }
}

// The safe write: a new file beside the target, renamed over it only when complete.
class SafeWrite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(name); }
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

// For every codec, a picture small enough to fit under the cap is written first; then a 600x400
// picture is written over it with the same option text while the file size is capped.
TEST_F(SafeWrite, FailedWriteKeepsTheOldFile)
{
    const ImageBuffer small = MakeSample(Sample::Mono, 8, 8);
    const ImageBuffer large = MakeSample(Sample::TrueColour, 600, 400);
    for (int i = 0; i < CodecCount; ++i) {
        const QString path = dir.filePath(QString("keep.") + CodecTable[std::size_t(i)].extension);
        ASSERT_EQ(WriteImageFile(path, small, "/Q:100/S:0/L"), 1);
        const QByteArray before = ReadBytes(path);
        // A file size limit makes the disk "full" part way through the new file.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit tight = old;
        // Only the soft limit drops to 4096 bytes; the hard limit is kept, so the old soft limit
        // can be restored.
        tight.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const int result = WriteImageFile(path, large, "/Q:100/S:0/L");
        // The cap is lifted straight after the write and before any check, so later files and
        // tests are written without it.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_EQ(result, 0) << path.toStdString();
        // The old bytes must be unchanged and no dot-named file may be left in the folder, and the
        // reason is the system's text for the size error.
        EXPECT_EQ(ReadBytes(path), before) << path.toStdString();
        EXPECT_EQ(Entries().filter(QRegularExpression("^\\.")).size(), 0) << Entries().join(' ').toStdString();
        EXPECT_EQ(LastWriteError(), "File too large") << path.toStdString();
    }
}

TEST_F(SafeWrite, RefusesAFileTheUserMayNotWrite)
{
    const ImageBuffer picture = MakeSample(Sample::TrueColour);
    for (int i = 0; i < CodecCount; ++i) {
        const QString path = dir.filePath(QString("locked.") + CodecTable[std::size_t(i)].extension);
        ASSERT_EQ(WriteImageFile(path, MakeSample(Sample::Mono), ""), 1);
        // Mode 0444 takes write permission away from everyone, including the owner.
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
        const QByteArray before = ReadBytes(path);
        // Refused even for the superuser, whom the system would let write it.
        EXPECT_EQ(WriteImageFile(path, picture, ""), 0) << path.toStdString();
        // The message joins a fixed prefix to the last reason, and MayReplacePictureFile gives the
        // same refusal without writing.
        EXPECT_EQ(WriteErrorMessage(), "Error writing file: Permission denied");
        EXPECT_FALSE(MayReplacePictureFile(path));
        EXPECT_EQ(ReadBytes(path), before);
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        // The mode is still 0444, so the refusal left the permissions as they were.
        EXPECT_EQ(st.st_mode & 0777, 0444u);
    }
    EXPECT_EQ(Entries().filter(QRegularExpression("^\\.")).size(), 0);
    // A successful write leaves no reason behind.
    ASSERT_EQ(WriteImageFile(dir.filePath("free.png"), picture, ""), 1);
    // After a successful write only the bare prefix remains, with nothing after it.
    EXPECT_EQ(WriteErrorMessage(), "Error writing file");
}

TEST_F(SafeWrite, NamesUpToTheSystemsLimit)
{
    const ImageBuffer picture = MakeSample(Sample::Palette16);
    for (int i = 0; i < CodecCount; ++i) {
        // 255 bytes with the extension, the most a name may have.
        const QString ext = CodecTable[std::size_t(i)].extension;
        // Traced for "jpg": 251 'n' characters, one dot and three letters make 255; for "webp" it
        // is 250 + 1 + 4.
        const QString path = dir.filePath(QString(254 - ext.size(), QChar('n')) + "." + ext);
        ASSERT_EQ(WriteImageFile(path, picture, ""), 1) << LastWriteError().toStdString();
        // The second write replaces an existing file by way of a new file beside it, so this
        // succeeding shows that name also fits.
        ASSERT_EQ(WriteImageFile(path, picture, ""), 1);
        EXPECT_TRUE(ReadImageFile(path, ""));
    }
    // 252 + 4 = 256 bytes, one past the most a name may have, so the write fails with the system's
    // name-length error.
    EXPECT_EQ(WriteImageFile(dir.filePath(QString(252, QChar('n')) + ".png"), picture, ""), 0);
    EXPECT_EQ(LastWriteError(), "File name too long");
}

// A named pipe would block the reader until someone writes to it: it is refused at once.
TEST(CodecTable, NamedPipesAreNotOpened)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    // The read runs on its own thread, so a blocking open is caught by the timeout instead of
    // hanging the test.
    std::thread reader([&] {
        const bool read = bool(ReadImageFile(pipe, "")) || bool(ReadImageFileInformation(pipe));
        done.set_value(read);
    });
    // finished records whether the reader returned within ten seconds on its own, before any help
    // from the loop below.
    const bool finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Let a blocked reader go: a writer that closes at once ends each wait.
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // A non-blocking open for writing fails while no reader has the pipe open, so this only
        // connects while the reader waits; opening and closing at once ends that wait.
        const int fd = open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
    // The thread must be joined before the promise and the future it captures by reference go out
    // of scope.
    reader.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result.get());
    // Writing onto the pipe is refused as well, and returns 0.
    EXPECT_EQ(WriteImageFile(pipe, MakeSample(Sample::Mono), ""), 0);
}

TEST_F(SafeWrite, KeepsPermissionsAndFollowsLinks)
{
    const ImageBuffer picture = MakeSample(Sample::Palette16);
    // With umask 022 a fresh file is expected to come out as 0644, which is checked below; the old
    // mask is put back at the end.
    const mode_t mask = umask(022);
    for (int i = 0; i < CodecCount; ++i) {
        const QString ext = CodecTable[std::size_t(i)].extension;
        const QString fresh = dir.filePath("fresh." + ext);
        ASSERT_EQ(WriteImageFile(fresh, picture, ""), 1);
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << ext.toStdString();

        const QString kept = dir.filePath("kept." + ext);
        ASSERT_EQ(WriteImageFile(kept, picture, ""), 1);
        // 0604 is not what the umask would give, so finding it again after the rewrite shows the
        // old file's mode was carried over.
        ASSERT_EQ(chmod(QFile::encodeName(kept).constData(), 0604), 0);
        ASSERT_EQ(WriteImageFile(kept, picture, ""), 1);
        ASSERT_EQ(stat(QFile::encodeName(kept).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0604u) << ext.toStdString();

        // Writing through a link replaces the file it names and keeps the link.
        ASSERT_TRUE(QDir(dir.path()).mkpath("real"));
        const QString target = dir.filePath("real/target." + ext);
        ASSERT_EQ(WriteImageFile(target, MakeSample(Sample::Mono), ""), 1);
        const QString link = dir.filePath("link." + ext);
        // The link target is relative, so it is resolved from the link's own folder, and it names
        // real/target.
        ASSERT_TRUE(QFile::link("real/target." + ext, link));
        ASSERT_EQ(WriteImageFile(link, picture, ""), 1);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // target now holds the same bytes as kept, which was written from the same picture.
        EXPECT_EQ(ReadBytes(target), ReadBytes(kept)) << ext.toStdString();
    }
    umask(mask);
    EXPECT_EQ(Entries().filter(QRegularExpression("^\\.")).size(), 0);
}
