// The one reading path of the program's own files, and every reader and rewriter that
// goes through it, faced with what is not a regular file of a sensible size.
#include "files/SafeRead.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/HistoryList.h"
#include "collections/Favorites.h"
#include "collections/Scrapbook.h"
#include "dialogs/ColourDatabase.h"
#include "document/DocumentProperties.h"
#include "document/Recovery.h"
#include "files/RecentFiles.h"
#include "fills/GradientLibrary.h"
#include "fills/Matrix.h"
#include "fills/Texture.h"
#include "tools/ToolSettingsFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every path the tests use lies inside the home folder that PrivateHomeTest provides.
class SafeReadTest : public PrivateHomeTest {
protected:
    QString Path(const QString& name) const { return home.filePath(name); }

    // What a path is, to compare before and after.
    static QString Fingerprint(const QString& path)
    {
        const QFileInfo info(path);
        // A link is described by its target text without being followed, so a loop or a dangling
        // link still gives a stable answer.
        if (info.isSymLink())
            return "link " + info.symLinkTarget();
        struct stat st {};
        // lstat does not follow links; a path that does not exist gives "none".
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return "none";
        // A pipe is named before any open, since opening one for reading would wait for a writer.
        if (S_ISFIFO(st.st_mode))
            return "pipe";
        // Size, modification time to the nanosecond and the first 64 bytes in hex: any rewrite,
        // truncation or touch of the file changes the string.
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
        return QString("file %1 %2.%3 %4")
            .arg(st.st_size)
            .arg(st.st_mtim.tv_sec)
            .arg(st.st_mtim.tv_nsec)
            .arg(QString::fromLatin1(head.toHex()));
    }
};

// The kinds of path the readers must refuse: a pipe, a link to /dev/zero, two links naming each
// other, a link to nothing, a folder and a very large sparse file.
enum class Variant { Pipe, Zero, Loop, Dangling, Folder, Huge };

// Puts something other than a sensible file at path.
void Make(Variant variant, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (variant) {
    case Variant::Pipe:
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        break;
    case Variant::Zero:
        // Through this link, /dev/zero reads without end and is a character device, not a regular
        // file.
        ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0);
        break;
    case Variant::Loop:
        // path links to path.other, which links back, so resolving either name never ends.
        ASSERT_EQ(::symlink((name + ".other").constData(), name.constData()), 0);
        ASSERT_EQ(::symlink(name.constData(), (name + ".other").constData()), 0);
        break;
    case Variant::Dangling:
        // The link names path.gone, which is never created.
        ASSERT_EQ(::symlink((name + ".gone").constData(), name.constData()), 0);
        break;
    case Variant::Folder:
        ASSERT_TRUE(QDir().mkdir(path));
        break;
    case Variant::Huge: {
        // Larger than any of the program's own files, and sparse, so it costs no disk.
        QFile file(path);
        // qint64(300) << 20 is 314,572,800 bytes (300 MiB), and the resize sets the length without
        // writing any data.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(300) << 20));
        break;
    }
    }
}

TEST_F(SafeReadTest, ReadsOnlyRegularFilesWithinTheirLimit)
{
    // "good" holds the five bytes that the head reads near the end use.
    WriteAll(Path("good"), "hello");
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        qint64 limit;
        FileRead expected;
    };
    // A limit equal to the size reads the file, and one byte less (4 for "hello") reports
    // TooLarge, so the limit is inclusive.
    const Case cases[] = {
        {"regular file", [](const QString&) {}, 5, FileRead::Read},
        {"over the limit", [](const QString&) {}, 4, FileRead::TooLarge},
        {"missing", [](const QString& p) { QFile::remove(p); }, 100, FileRead::Missing},
        {"pipe", [](const QString& p) { QFile::remove(p); Make(Variant::Pipe, p); }, 100, FileRead::NotRegular},
        {"link to /dev/zero", [](const QString& p) { QFile::remove(p); Make(Variant::Zero, p); }, ReadLimit::Memory,
         FileRead::NotRegular},
        {"link loop", [](const QString& p) { QFile::remove(p); Make(Variant::Loop, p); }, 100, FileRead::NotRegular},
        {"link to nothing", [](const QString& p) { QFile::remove(p); Make(Variant::Dangling, p); }, 100,
         FileRead::NotRegular},
        {"folder", [](const QString& p) { QFile::remove(p); Make(Variant::Folder, p); }, 100, FileRead::NotRegular},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file of its own, written with "hello" first and then changed by make.
        const QString path = Path(QString("case%1").arg(n++));
        WriteAll(path, "hello");
        c.make(path);
        // Starting from "stale" shows that the output is replaced: on any refusal it comes back
        // empty instead of being left as it was.
        QByteArray bytes = "stale";
        EXPECT_EQ(ReadFileSafely(path, c.limit, &bytes), c.expected) << c.what;
        EXPECT_EQ(bytes, c.expected == FileRead::Read ? QByteArray("hello") : QByteArray()) << c.what;
        // InspectFile classifies without a limit, so the case that is TooLarge under its limit
        // reports Read here.
        EXPECT_EQ(InspectFile(path), c.expected == FileRead::TooLarge ? FileRead::Read : c.expected) << c.what;
    }

    QByteArray head;
    qint64 size = 0;
    // ReadFileHeadSafely gives at most the asked count (2 gives "he") together with the full size
    // 5; asking 50 of a 5-byte file gives all of it.
    EXPECT_EQ(ReadFileHeadSafely(Path("good"), 100, 2, &head, &size), FileRead::Read);
    EXPECT_EQ(head, "he");
    EXPECT_EQ(size, 5);
    EXPECT_EQ(ReadFileHeadSafely(Path("good"), 100, 50, &head, &size), FileRead::Read);
    EXPECT_EQ(head, "hello");
    // The program's own resources read as files do.
    EXPECT_EQ(ReadFileSafely(":/textures/vexley.fft", ReadLimit::TextureGroup, &head), FileRead::Read);
    EXPECT_TRUE(head.startsWith("TAMSK VEXLEY TEXTURE FILE"));
    // A missing resource reports Missing, as a missing file does.
    EXPECT_EQ(ReadFileSafely(":/textures/none", 100, &head), FileRead::Missing);
}

TEST_F(SafeReadTest, LinesEndAtLineFeedsWithOrWithoutCarriageReturns)
{
    // Collects every line; the callback returns true to go on to the next line.
    const auto lines = [](const QByteArray& text) {
        QList<QByteArray> out;
        ForEachLine(text, [&out](const QByteArray& line) {
            out << line;
            return true;
        });
        return out;
    };
    // Empty text yields no line at all, and a final line feed ends the last line without adding an
    // empty one.
    EXPECT_EQ(lines(""), QList<QByteArray>{});
    EXPECT_EQ(lines("a"), QList<QByteArray>{"a"});
    EXPECT_EQ(lines("a\n"), QList<QByteArray>{"a"});
    // Traced: the three line feeds end "a\r", "b\rc" and an empty line; a carriage return is
    // dropped only just before a line feed, and a lone one stays inside the line.
    EXPECT_EQ(lines("a\r\nb\rc\n\n"), (QList<QByteArray>{"a", "b\rc", ""}));
    // Each line ends in a terminator of its own, for readers that hand constData() on.
    ForEachLine("key=value\r\nnext", [](const QByteArray& line) {
        EXPECT_EQ(line.constData()[line.size()], '\0');
        return true;
    });
}

TEST_F(SafeReadTest, WritesFollowLinksToRegularFilesOnly)
{
    WriteAll(Path("target"), "old");
    // The relative target "target" names the file beside the link.
    ASSERT_EQ(::symlink("target", QFile::encodeName(Path("link")).constData()), 0);
    // Writing through a link to a regular file replaces the file it names and leaves the link
    // itself in place.
    ASSERT_TRUE(WriteFileSafely(Path("link"), "new"));
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    EXPECT_EQ(ReadAll(Path("target")), "new");
    // Pipes, /dev/zero, loops and dangling links are all refused, both as write targets and as
    // copy sources; the path is unchanged afterwards and no copy is made.
    for (Variant variant : {Variant::Pipe, Variant::Zero, Variant::Loop, Variant::Dangling}) {
        const QString path = Path(QString("bad%1").arg(int(variant)));
        Make(variant, path);
        const QString before = Fingerprint(path);
        EXPECT_FALSE(WriteFileSafely(path, "x")) << int(variant);
        EXPECT_FALSE(CopyFileSafely(path, Path("copy"))) << int(variant);
        EXPECT_EQ(Fingerprint(path), before) << int(variant);
        EXPECT_FALSE(QFile::exists(Path("copy")));
    }
}

// Each reader and rewriter of the program's own files against each variant: refused, and
// every file as it was (the test would hang on a reader that blocks).
TEST_F(SafeReadTest, EveryOwnFileReaderRefusesWhatIsNoSensibleFile)
{
    struct Reader {
        const char* what;
        const char* name;
        // refused returns true when the call declined the file, judged by each reader's own way of
        // reporting failure.
        std::function<bool(const QString&)> refused;
        // Writers of the whole file replace a regular one, however large: that is their job.
        bool replacesRegularFiles = false;
    };
    // A 2x2 24-bit block for the matrix append to add.
    const ImageBuffer block = CreateImageBuffer(2, 2, nullptr, 24);
    FavoritesStore store;
    // The gallery load ignores the path it is handed and finds Damaged.vxlyfav through this
    // folder, which ends in '/'.
    store.folder = home.path() + '/';
    const Reader readers[] = {
        {"gradient library load", "lib.fll",
         [](const QString& p) {
             std::vector<FountainRecord> entries;
             return LoadFountainLibrary(p, &entries) == LibraryLoad::Failed;
         }},
        {"gradient library append", "lib.fll", [](const QString& p) { return !AppendFountainLibrary(p, {}); }},
        {"gradient library save", "lib.fll", [](const QString& p) { return !SaveFountainLibrary(p, {}); }, true},
        {"texture group load", "group.fft",
         [](const QString& p) {
             TextureGroup group;
             return LoadTextureGroup(p, &group) == 0;
         }},
        {"texture group save", "group.fft", [](const QString& p) { return SaveTextureGroup(p, {}, true) == 0; },
         true},
        {"matrix group load", "tiles.mtx",
         [](const QString& p) {
             MatrixGroup group;
             return LoadMatrixFile(p, &group) == 0;
         }},
        {"matrix tile", "tiles.mtx", [](const QString& p) { return !ReadMatrixTile(p, 0); }},
        {"matrix append", "tiles.mtx", [&](const QString& p) { return AppendMatrixTile(p, block) == 0; }},
        {"matrix save", "tiles.mtx", [](const QString& p) { return SaveMatrixFile(p, {}, true, true) == 0; }, true},
        {"gallery", "Damaged.vxlyfav",
         [](const QString& p) {
             QByteArray text;
             return ReadGallery(p, &text) != FileRead::Read;
         }},
        {"gallery load", "Damaged.vxlyfav",
         [&store](const QString&) {
             store.gallery = "Damaged";
             FavoritesOperation(store, {}, FavLoad);
             // A refusal shows up as the store moving away from the "Damaged" gallery.
             return store.gallery != "Damaged";
         }},
        {"properties cache", "cache.bin",
         [](const QString& p) {
             bool refused = false;
             // Both are needed: a zero result and the refused flag set.
             return LoadDocumentProperties(p, &refused) == 0 && refused;
         }},
        {"configuration", "config.ini", [](const QString& p) { return !ReadConfigurationFile(p); }},
        {"history list", "list.txt", [](const QString& p) { return ReadHistoryLines(p).isEmpty(); }},
        {"history add", "list.txt", [](const QString& p) { return !AddHistoryEntry(p, "x"); }},
        {"history remove", "list.txt", [](const QString& p) { return !RemoveHistoryEntry(p, "x"); }},
        {"recent files", "recent.txt", [](const QString& p) { return LoadRecentFileList(p, 10).empty(); }},
        {"colour database", "colours.ccl",
         [](const QString& p) {
             NamedColourList list;
             return !LoadColourDatabase(list, p);
         }},
        {"colour database save", "colours.ccl", [](const QString& p) { return !SaveColourDatabase({}, p); }, true},
        {"tool settings", "brush.ini", [](const QString& p) { return !ReadToolSettingsFile(p, 8); }},
        {"thumbnail", "scrap.THN",
         [](const QString& p) {
             ImageBuffer thumbnail;
             // Traced: "scrap.THN" without its last four characters is "scrap", so the reader is
             // handed scrap.png while the variant sits at scrap.THN.
             return ReadThumbnail(p.chopped(4) + ".png", &thumbnail) == 0;
         }},
        {"recovery sidecar", "recovery/copy.info",
         [](const QString& p) {
             // The sidecar is found by listing the recovery folder; a refusal means no copy is
             // listed or the copy is flagged as damaged.
             const QList<RecoveryCopy> copies = ListRecoveryCopies(QFileInfo(p).path());
             return copies.isEmpty() || copies.front().damaged;
         }},
    };
    // The recovery folder has to exist before Make can put the sidecar inside it.
    QDir().mkpath(Path("recovery"));
    for (const Reader& reader : readers) {
        for (Variant variant : {Variant::Pipe, Variant::Zero, Variant::Loop, Variant::Dangling, Variant::Huge}) {
            // Writers that replace the whole file are skipped for the huge regular file, since
            // replacing it is their job.
            if (variant == Variant::Huge && reader.replacesRegularFiles)
                continue;
            const QString path = Path(reader.name);
            Make(variant, path);
            // The folder is listed before the call, so that any entry the reader creates can be
            // found afterwards.
            const QStringList before = QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::System |
                                                                               QDir::Hidden | QDir::NoDotAndDotDot);
            const QString fingerprint = Fingerprint(path);
            EXPECT_TRUE(reader.refused(path)) << reader.what << " " << int(variant);
            EXPECT_EQ(Fingerprint(path), fingerprint) << reader.what << " " << int(variant);
            const QStringList after = QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::System |
                                                                              QDir::Hidden | QDir::NoDotAndDotDot);
            // The gallery load falls back to the default gallery, which it makes when missing.
            QStringList added = after;
            for (const QString& name : before)
                added.removeAll(name);
            added.removeAll("Vexley.vxlyfav");
            EXPECT_TRUE(added.isEmpty()) << reader.what << " " << int(variant) << " made "
                                         << added.join(' ').toStdString();
            // Both the path and a loop's partner are removed, so Make can create the next variant
            // under the same name.
            QFile::remove(path);
            QFile::remove(path + ".other");
        }
    }
}

} // namespace
