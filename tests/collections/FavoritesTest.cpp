// The favourites store without windows: gallery files in and out, and the operations.
#include "collections/Favorites.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Each test starts from the private home that PrivateHomeTest prepares, with the store pointed at
// the favourites folder and five one-byte pictures, a.png to e.png, under home/pictures/. Loading
// drops lines whose file is gone, so pictures the tests list must exist on disk.
class FavoritesTest : public PrivateHomeTest {
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        // Gallery paths are built from store.folder, so it must be set before any
        // FavoritesOperation call; the assertion stops the test here if FavoritesFolder gives
        // nothing.
        store.folder = FavoritesFolder();
        ASSERT_FALSE(store.folder.isEmpty());
        // The trailing slash lets Picture append a bare file name.
        pictures = home.path() + "/pictures/";
        QDir().mkpath(pictures);
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
            WriteAll(pictures + name, "x");
    }
    QString Picture(const char* name) const { return pictures + name; }
    // Builds one gallery line: the quoted path, then rest as given. For example, Line("b.png",
    // ",9\r\n") gives "\"<home>/pictures/b.png\",9\r\n".
    QByteArray Line(const char* name, const char* rest) const { return "\"" + Picture(name).toUtf8() + "\"" + rest; }

    // The gallery name is never set here, and these tests expect such a store to read and write
    // the Vexley gallery.
    FavoritesStore store;
    QString pictures;
};

// Of the nine lines, five survive, in file order. The missing file, the unquoted and unclosed
// lines, and A.PNG are dropped; A.PNG differs from a.png only in case.
TEST_F(FavoritesTest, GalleryLinesLoadWithTheirPins)
{
    EXPECT_TRUE(store.folder.endsWith("/" + Config.ToolsFolder + "/"));
    const QByteArray text = Line("a.png", "\r\n")             // no comma: pin 0
                            + Line("b.png", ",9\r\n")         // clamped to 6
                            + Line("c.png", ",-3\n")          // negative: 0
                            + Line("d.png", ", 4 extra\r\n")  // read as a number is read
                            + "\"" + pictures.toUtf8() + "gone.png\",2\r\n"  // the file is gone
                            + "no quotes at all,3\r\n"
                            + "\"unclosed,3\r\n"
                            + Line("A.PNG", ",5\r\n")         // the same picture again
                            + Line("e.png", ",2");            // no line end
    WriteAll(GalleryPath(store.folder, "Vexley"), text);
    // FavLoad with an empty path returns 1 when the gallery was read.
    ASSERT_EQ(FavoritesOperation(store, {}, FavLoad), 1);
    ASSERT_EQ(store.entries.size(), 5u);
    const std::pair<const char*, int> expected[] = {{"a.png", 0}, {"b.png", 6}, {"c.png", 0}, {"d.png", 4}, {"e.png", 2}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(store.entries[i].path, Picture(expected[i].first));
        EXPECT_EQ(store.entries[i].pin, expected[i].second) << expected[i].first;
    }
    // Clamping pins and dropping lines while loading does not mark the store as changed.
    EXPECT_FALSE(store.modified);
}

TEST_F(FavoritesTest, AddRemoveAndLookUp)
{
    ASSERT_EQ(FavoritesOperation(store, {}, FavLoad), 1);
    // Loading a gallery that has no file yet creates it empty.
    EXPECT_TRUE(QFileInfo::exists(GalleryPath(store.folder, "Vexley")));  // created empty
    EXPECT_EQ(FavoritesOperation(store, Picture("a.png"), FavAdd, 9), 1);
    EXPECT_EQ(FavoritesOperation(store, Picture("b.png"), FavAdd, -4), 1);
    // Pins are held to 0..6: 9 becomes 6 and -4 becomes 0.
    EXPECT_EQ(store.entries[0].pin, 6);
    EXPECT_EQ(store.entries[1].pin, 0);
    // Saving first clears modified, so the check below shows that the duplicate add did not set it
    // again.
    ASSERT_EQ(FavoritesOperation(store, {}, FavSave), 1);

    // Pinning a picture that is there already changes nothing, whatever the pin.
    EXPECT_EQ(FavoritesOperation(store, Picture("a.png"), FavAdd, 3), 2);
    EXPECT_EQ(store.entries.size(), 2u);
    EXPECT_EQ(store.entries[0].pin, 6);
    EXPECT_FALSE(store.modified);

    // A lone lookup gives 2 for a pinned picture and 0 otherwise. In combination with other flags,
    // a Save|Lookup with no path gives 0 and a Load|Lookup of b.png gives 1.
    EXPECT_EQ(FavoritesOperation(store, Picture("b.png"), FavLookup), 2);
    EXPECT_EQ(FavoritesOperation(store, Picture("c.png"), FavLookup), 0);
    // Removal matches without regard to case; the slot stays empty until the save.
    EXPECT_EQ(FavoritesOperation(store, Picture("A.PNG"), FavRemove), 1);
    EXPECT_EQ(store.entries.size(), 2u);
    // The blank slot keeps the later entries at their indices until the save compacts the list.
    EXPECT_TRUE(store.entries[0].path.isEmpty());
    EXPECT_EQ(FavoritesOperation(store, Picture("a.png"), FavLookup), 0);
    EXPECT_EQ(FavoritesOperation(store, Picture("a.png"), FavRemove), 0);
    EXPECT_EQ(FavoritesOperation(store, Picture("b.png"), FavSetPin, 5), 1);
    EXPECT_EQ(FavoritesOperation(store, {}, FavSave | FavLookup), 0);
    EXPECT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(FavoritePaths(store), QStringList{Picture("b.png")});
    // Reloading reads back the pin that FavSetPin gave, so the save wrote it.
    EXPECT_EQ(FavoritesOperation(store, Picture("b.png"), FavLoad | FavLookup), 1);
    EXPECT_EQ(store.entries[0].pin, 5);
}

TEST_F(FavoritesTest, SaveWritesCrLfLinesAndKeepsABackup)
{
    // The file afterwards holds a.png, so this one call adds before it saves.
    ASSERT_EQ(FavoritesOperation(store, Picture("a.png"), FavLoad | FavAdd | FavSave, 1), 1);
    // Each line is the quoted path, a comma, the pin and CR LF.
    const QByteArray first = "\"" + Picture("a.png").toUtf8() + "\",1\r\n";
    EXPECT_EQ(ReadAll(GalleryPath(store.folder, "Vexley")), first);
    // The empty file made on loading is what the first save backed up.
    EXPECT_TRUE(QFileInfo::exists(store.folder + "Backup of Vexley.txt"));
    EXPECT_EQ(ReadAll(store.folder + "Backup of Vexley.txt"), "");

    ASSERT_EQ(FavoritesOperation(store, Picture("b.png"), FavAdd | FavSave, 3), 1);
    EXPECT_EQ(ReadAll(GalleryPath(store.folder, "Vexley")), first + "\"" + Picture("b.png").toUtf8() + "\",3\r\n");
    // Each save backs up the gallery as the previous save left it.
    EXPECT_EQ(ReadAll(GalleryBackupPath(store.folder, "Vexley")), first);
}

TEST_F(FavoritesTest, FailedSaveKeepsTheOldGallery)
{
    ASSERT_EQ(FavoritesOperation(store, Picture("a.png"), FavLoad | FavAdd | FavSave), 1);
    const QByteArray before = ReadAll(GalleryPath(store.folder, "Vexley"));
    for (const char* name : {"b.png", "c.png", "d.png", "e.png"})
        FavoritesOperation(store, Picture(name), FavAdd);
    {
        // The cap leaves room for the existing line plus 10 bytes, so writing five lines fails
        // partway. The braces end the limit object before the file is read back.
        FileSizeLimit limit(before.size() + 10);
        // Active reports whether the cap took hold; without it, the failure below could not
        // happen.
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(FavoritesOperation(store, {}, FavSave), 0);
    }
    // The failed write left the old gallery whole, not truncated.
    EXPECT_EQ(ReadAll(GalleryPath(store.folder, "Vexley")), before);
    // The store stays modified, so a later save still has the changes to write.
    EXPECT_TRUE(store.modified);
}

TEST_F(FavoritesTest, UnopenableOrBadlyNamedGalleriesFallBackToTheDefault)
{
    WriteAll(GalleryPath(store.folder, "Vexley"), Line("a.png", ",2\r\n"));
    // A folder in the gallery file's place cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(GalleryPath(store.folder, "Blocked")));
    // The three bad names are a directory, a name climbing out with "..", and an empty name. Each
    // load falls back to Vexley and reads its one line.
    for (const char* gallery : {"Blocked", "../outside", ""}) {
        store.gallery = QString::fromUtf8(gallery);
        ASSERT_EQ(FavoritesOperation(store, {}, FavLoad), 1) << gallery;
        EXPECT_EQ(store.gallery, "Vexley");
        EXPECT_EQ(FavoritePaths(store), QStringList{Picture("a.png")});
    }
    EXPECT_FALSE(QFileInfo::exists(store.folder + "../outside.vxlyfav"));
    EXPECT_TRUE(SwitchGallery(store, "Holiday"));
    EXPECT_EQ(store.gallery, "Holiday");
    EXPECT_TRUE(store.entries.empty());
    // The Blocked directory is left out of the names, which come without the .vxlyfav extension
    // and in sorted order.
    EXPECT_EQ(GalleryNames(store.folder), (QStringList{"Holiday", "Vexley"}));
}

TEST_F(FavoritesTest, DeletedGalleriesGoToTheTrashWhenAsked)
{
    ASSERT_TRUE(CreateGallery(store.folder, "Old"));
    ASSERT_TRUE(CreateGallery(store.folder, "Older"));
    // With true, the file is moved into Trash/files under the generic data location. With false,
    // it is deleted outright.
    EXPECT_TRUE(RemoveGalleryFile(store.folder, "Old", true));
    EXPECT_FALSE(QFileInfo::exists(GalleryPath(store.folder, "Old")));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    EXPECT_TRUE(QFileInfo::exists(trash + "Old.vxlyfav"));
    EXPECT_TRUE(RemoveGalleryFile(store.folder, "Older", false));
    EXPECT_FALSE(QFileInfo::exists(GalleryPath(store.folder, "Older")));
    EXPECT_FALSE(QFileInfo::exists(trash + "Older.vxlyfav"));
}

} // namespace
