/*
 * Tests the colour table text format and the functions built on it: how a single line is read,
 * that load and save keep bytes and order, that damaged lines are dropped on their own, that
 * saving keeps a backup and a failed write keeps the old file, which path is used when a global
 * database exists, and hex text and lookups. The fixture adds byte-level file helpers and a Path
 * helper that places files in the private home folder its base class provides.
 */
#include "app/Configuration.h"
#include "dialogs/ColourDatabase.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {

class ColourDatabaseTest : public PrivateHomeTest {
protected:

    // Creates missing folders first; ASSERT_TRUE in a void helper returns from the helper only.
    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file reads as empty, so a comparison with expected bytes fails.
    static QByteArray ReadBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString Path(const QString& name) const { return home.path() + "/" + name; }

};

// Red goes in the lowest byte: Rgb(255, 128, 1) is 0x0180FF.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | g << 8 | b << 16;
}

TEST_F(ColourDatabaseTest, LinesAreReadByTheFileRules)
{
    struct Case {
        QByteArray line;
        bool used;
        QByteArray name;
        std::uint32_t colour;
    };
    // Each case gives a line, whether it yields an entry, and the expected name and colour.
    // Traced: control bytes, blanks and extra '=' after the first one are skipped; a missing
    // channel is 0, so "d=5" gives 5,0,0; text after the third number is ignored, as in
    // "c=1,2,3=4"; in "g", 300 becomes 255, -5 becomes 0 and the 20-digit value becomes 255; a
    // line with an empty name or no '=' is refused.
    const Case cases[] = {
        {"Red=255,0,0", true, "Red", Rgb(255, 0, 0)},
        // Blanks before "=" belong to the name; blanks after it and after commas are skipped.
        {"Dark red =  128, 7 , 9", true, "Dark red ", Rgb(128, 7, 9)},
        {"a=1,,2,,,3", true, "a", Rgb(1, 2, 3)},
        {"b=\b \b==7,8,9", true, "b", Rgb(7, 8, 9)},
        {"c=1,2,3=4", true, "c", Rgb(1, 2, 3)},
        {"d=5", true, "d", Rgb(5, 0, 0)},
        {"e=x,y,z", true, "e", Rgb(0, 0, 0)},
        {"f=12abc,\t34,+56", true, "f", Rgb(12, 34, 56)},
        // Values beyond a byte are brought into range rather than wrapped.
        {"g=300,-5,99999999999999999999", true, "g", Rgb(255, 0, 255)},
        {"h=1,2,3\r", true, "h", Rgb(1, 2, 3)},
        {"=1,2,3", false, "", 0},
        {"no equals sign", false, "", 0},
        {"", false, "", 0},
        {"\r", false, "", 0},
    };
    for (const Case& c : cases) {
        // Labels any failure in the loop with the line under test.
        SCOPED_TRACE(c.line.toStdString());
        NamedColour entry;
        // ASSERT ends the test on a mismatch, so names and colours are compared only for lines
        // that should give an entry.
        ASSERT_EQ(ParseColourLine(c.line, &entry), c.used);
        if (c.used) {
            EXPECT_EQ(entry.name, c.name);
            EXPECT_EQ(entry.colour, c.colour);
        }
    }
}

TEST_F(ColourDatabaseTest, RoundTripIsByteExactAndKeepsOrder)
{
    // Written by this program: CR LF ends, names with blanks and bytes that are not UTF-8.
    const QByteArray text = "Zebra grey=128,128,128\r\n"
                            "Apple =255,8,0\r\n"
                            "Caf\xe9 au lait=166,123,91\r\n"
                            "Zebra grey=128,128,128\r\n"
                            "Blue=0,0,255\r\n";
    WriteBytes(Path("in.ccl"), text);
    // The list starts non-empty; loading replaces it, so the result has 5 entries, not 6.
    NamedColourList list{{"left over", 1}};
    ASSERT_TRUE(LoadColourDatabase(list, Path("in.ccl")));
    // The repeated Zebra grey line is kept, not merged, and stays in file order.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "Zebra grey");
    EXPECT_EQ(list[2].name, "Caf\xe9 au lait");
    EXPECT_EQ(list[4].colour, Rgb(0, 0, 255));
    ASSERT_TRUE(SaveColourDatabase(list, Path("out.ccl")));
    EXPECT_EQ(ReadBytes(Path("out.ccl")), text);
    // Formatting the parsed text gives back the same bytes without any file.
    EXPECT_EQ(FormatColourDatabase(ParseColourDatabase(text)), text);
}

TEST_F(ColourDatabaseTest, DamagedFilesLoseOnlyTheirBadLines)
{
    // LF ends, junk, a very long line and no final line end.
    const QByteArray longName(5000, 'x');
    // Of five lines, the junk, the empty name and the blank line are dropped; the 5000-byte name
    // and the last line, which has no line end, are kept.
    const QByteArray text = "junk\n=0,0,0\n\n" + longName + "=1,2,3\nlast=4,5,6";
    WriteBytes(Path("damaged.ccl"), text);
    NamedColourList list;
    ASSERT_TRUE(LoadColourDatabase(list, Path("damaged.ccl")));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, longName);
    EXPECT_EQ(list[1].name, "last");
    EXPECT_EQ(list[1].colour, Rgb(4, 5, 6));

    // A failed load still empties the list it was given.
    EXPECT_FALSE(LoadColourDatabase(list, Path("missing.ccl")));
    EXPECT_TRUE(list.empty());
}

TEST_F(ColourDatabaseTest, SavingKeepsTheBackupAndAFailedWriteKeepsTheFile)
{
    const QString path = Path("table.ccl");
    // The first save finds no existing file, so it makes no backup.
    ASSERT_TRUE(SaveColourDatabase({{"One", 1}}, path));
    EXPECT_FALSE(QFile::exists(path + ".bak"));
    // The second save moves the one-line file aside to .bak before writing.
    ASSERT_TRUE(SaveColourDatabase({{"Two", 2}}, path));
    EXPECT_EQ(ReadBytes(path), "Two=2,0,0\r\n");
    EXPECT_EQ(ReadBytes(path + ".bak"), "One=1,0,0\r\n");

    // A file size limit makes every write past a few bytes fail, even for a privileged user.
    bool written = true;
    {
        // The limit holds until this scope ends; "Three=3,0,0\r\n" is 13 bytes, more than 4.
        const FileSizeLimit diskFull(4);
        ASSERT_TRUE(diskFull.Active());
        written = SaveColourDatabase({{"Three", 3}}, path);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), "Two=2,0,0\r\n");
    EXPECT_EQ(ReadBytes(path + ".bak"), "One=1,0,0\r\n");
    // Only the table and its backup remain, so the failed save leaves no other file behind.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ColourDatabaseTest, TheGlobalDatabaseWinsOverTheOwnTable)
{
    const QString data = home.path() + "/data/Tamsk";
    EXPECT_EQ(OwnColourTablePath(), data + "/Vexley 16/vexley.ccl");
    EXPECT_EQ(GlobalColourDatabasePath(), data + "/colors.ccl");
    EXPECT_EQ(ColourDatabaseInUse(), OwnColourTablePath());

    // Table names become file names: anything but a plain name falls back to the built-in one.
    for (const char* name : {"../colors.ccl", "sub/x.ccl", "..", ""}) {
        // Each of these names is refused as a table file name.
        Config.ColorTableFile = name;
        EXPECT_EQ(OwnColourTablePath(), data + "/Vexley 16/vexley.ccl") << name;
    }
    Config.ColorTableFile = "mine.ccl";
    WriteBytes(OwnColourTablePath(), "Own=1,2,3\r\n");
    WriteBytes(data + "/Vexley 16/other.ccl", "");
    // Both table files are listed, the empty one included.
    EXPECT_EQ(ColourTableFiles(), QStringList({"mine.ccl", "other.ccl"}));

    // Making the global database copies the own table there and switches the database in use;
    // removing it switches back and leaves the own table untouched.
    ASSERT_TRUE(MakeGlobalColourDatabase());
    EXPECT_EQ(ColourDatabaseInUse(), data + "/colors.ccl");
    EXPECT_EQ(ReadBytes(data + "/colors.ccl"), "Own=1,2,3\r\n");
    ASSERT_TRUE(RemoveGlobalColourDatabase());
    EXPECT_FALSE(GlobalColourDatabaseExists());
    EXPECT_EQ(ColourDatabaseInUse(), data + "/Vexley 16/mine.ccl");
    EXPECT_EQ(ReadBytes(OwnColourTablePath()), "Own=1,2,3\r\n");
}

TEST_F(ColourDatabaseTest, HexTextAndLookups)
{
    // Hex text is upper case with red first.
    EXPECT_EQ(HexColourText(Rgb(255, 128, 1)), "#FF8001");
    std::uint32_t colour = 0;
    ASSERT_TRUE(ParseHexColour("#ff8001", &colour));
    EXPECT_EQ(colour, Rgb(255, 128, 1));
    ASSERT_TRUE(ParseHexColour("0A0B0C", &colour));
    EXPECT_EQ(colour, Rgb(10, 11, 12));
    // Exactly six hex digits are needed; the '#' is optional and lower case is accepted.
    for (const char* bad : {"#FF80", "#GG0000", "#FF800100", ""})
        EXPECT_FALSE(ParseHexColour(bad, &colour)) << bad;

    const NamedColourList list{{"a", Rgb(1, 2, 3)}, {"b", Rgb(4, 5, 6)}, {"c", Rgb(4, 5, 6)}};
    // With two entries of one colour, the first index comes back; no match gives -1.
    EXPECT_EQ(FindNamedColour(list, Rgb(4, 5, 6)), 1);
    EXPECT_EQ(FindNamedColour(list, Rgb(4, 5, 7)), -1);
}

} // namespace
