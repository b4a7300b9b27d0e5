/*
 * Exercises the configuration layer in a private home folder. It checks the table of configuration
 * entries, the exact bytes of the written file, and how lines are read back and clamped. It also
 * covers rotating backups, keeping the old files when a write fails, setting a value from user
 * text, the standard folders, history list files and migration from a previous version. Keys
 * absent from a file keep their current value, as DefaultDepth shows below. Tests that read
 * several files therefore call ResetConfigurationToDefaults between cases.
 */
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/HistoryList.h"
#include "app/Migration.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// Every test gets its own home so the user's files are never touched.
class ConfigurationTest : public PrivateHomeTest {
protected:

    // Replaces the file's contents with the given bytes. ASSERT_TRUE inside a void helper only
    // returns from the helper, so a failed open skips the write but does not end the calling test.
    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file gives an empty array, so it compares as empty content.
    static QByteArray ReadBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads a configuration made of the given lines.
    void ReadText(const QByteArray& text)
    {
        // ReadConfiguration takes no path, so the lines must go through the real configuration
        // file path for it to see them.
        WriteBytes(ConfigurationFilePath(), text);
        ASSERT_TRUE(ReadConfiguration());
    }

};

// A fixed timestamp makes the header's last-updated line, and so the whole written text, the same
// on every run.
const QDateTime FixedTime(QDate(2022, 1, 5), QTime(9, 3, 7));

TEST_F(ConfigurationTest, TableRowsAreWellFormed)
{
    std::set<std::string> keys;
    int writeOnly = 0;
    for (const ConfigEntry& entry : ConfigTable) {
        // std::set::insert reports false for a key already present, so a duplicate key fails here
        // and names itself.
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
        // Exactly one kind of value storage, matching the flags.
        EXPECT_NE(entry.value.number == nullptr, entry.value.text == nullptr) << entry.key;
        EXPECT_EQ((entry.flags & ConfigText) != 0, entry.value.text != nullptr) << entry.key;
        EXPECT_FALSE((entry.flags & ConfigText) && (entry.flags & (ConfigOnOff | ConfigNumber))) << entry.key;
        if (entry.flags & ConfigColour) {
            EXPECT_TRUE(entry.flags & ConfigNumber) << entry.key;
        }
        if (entry.flags & ConfigWriteOnly)
            ++writeOnly;
        // A row bound to a dialog control must be found again through that control. If two rows
        // shared one control, the lookup could return only one of them and the check would fail
        // for the other.
        if (entry.control) {
            EXPECT_EQ(FindConfigEntryByControl(entry.control), &entry);
        }
    }
    // The key count and the first and last keys pin the table's order, which the written file
    // follows line by line.
    EXPECT_EQ(keys.size(), 185u);
    EXPECT_EQ(writeOnly, 4);
    EXPECT_STREQ(ConfigTable[0].key, "AccentCompensation");
    EXPECT_STREQ(ConfigTable[182].key, "ShowWelcomeWizard");
    EXPECT_STREQ(ConfigTable[183].key, "FitLargePicturesOnOpen");
    EXPECT_STREQ(ConfigTable[184].key, "AutosaveSeconds");
    // These defaults are the values the later tests compare against after a reset.
    EXPECT_EQ(Config.UndoLevelMaximum, 10u);
    EXPECT_EQ(Config.DefaultFillColour, 0x808080u);
    EXPECT_EQ(Config.StickyWindowTop, 2147483647u);
    EXPECT_EQ(Config.DocumentFolder, "My Vexley 16 Documents");
    EXPECT_EQ(Config.PatchLevel, 2u);
    EXPECT_EQ(Config.VersionNumber, 512u);
    // Lookup by key is case-sensitive: the all-lowercase spelling finds nothing. The exact
    // spelling returns the row whose storage points at the global field.
    EXPECT_EQ(FindConfigEntry(u"undolevelmaximum"), nullptr);
    EXPECT_EQ(FindConfigEntry(u"UndoLevelMaximum")->value.number, &Config.UndoLevelMaximum);
}

TEST_F(ConfigurationTest, WritesTheExactFormat)
{
    const QByteArray text = ConfigurationFileText(FixedTime);
    // The header is five comment lines and the section line, then one "Key = value" line per table
    // entry in table order, each ended by CR LF.
    const QByteArray header = ";Vexley configuration file\r\n"
                              ";Edit this at your own risk\r\n"
                              ";Vexley 16.0a revision 2\r\n"
                              ";Last updated Wed Jan  5 09:03:07 2022\r\n"
                              ";\r\n"
                              "[Tamsk Paint]\r\n"
                              "AccentCompensation = 1\r\n"
                              "AirbrushMotion = 4\r\n";
    EXPECT_TRUE(text.startsWith(header)) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("\r\nColorTableFile = vexley.ccl\r\n"));
    EXPECT_TRUE(text.contains("\r\nDefaultTextureFileName = vexley.fft\r\n"));
    // An empty text value is still written, with nothing after " = ".
    EXPECT_TRUE(text.contains("\r\nDefaultFilterType = \r\n"));
    EXPECT_TRUE(text.endsWith("\r\nShowWelcomeWizard = 1\r\nFitLargePicturesOnOpen = 0\r\nAutosaveSeconds = 60\r\n"));
    // 6 header lines plus 185 entries. Counting bare LF as well shows that no line ends with LF
    // alone.
    EXPECT_EQ(text.count("\r\n"), 6 + 185);
    EXPECT_EQ(text.count('\n'), 6 + 185);
}

TEST_F(ConfigurationTest, RoundTripIsByteExact)
{
    Config.UndoLevelMaximum = 20;
    Config.DefaultPaintColour = 0x123456;
    // A negative number kept unsigned must survive as the same bit pattern.
    Config.StickyWindowLeft = static_cast<std::uint32_t>(-8);
    Config.OpenPath = QString("/home/u/Pictures with spaces/") + QChar(0x00E9);
    // Text of exactly ConfigTextMaximum characters, the longest kept, must come back uncut.
    Config.MDIClientImage = QString(ConfigTextMaximum, 'x');
    const QString path = ConfigurationFilePath();
    ASSERT_TRUE(WriteConfigurationFile(path, FixedTime));
    const QByteArray first = ReadBytes(path);
    EXPECT_EQ(first, ConfigurationFileText(FixedTime));

    // Resetting first means the values checked below can only have come from the file.
    ResetConfigurationToDefaults();
    ASSERT_TRUE(ReadConfiguration());
    EXPECT_EQ(Config.UndoLevelMaximum, 20u);
    EXPECT_EQ(Config.StickyWindowLeft, static_cast<std::uint32_t>(-8));
    // The longest text comes back whole and nothing of it lands on another key.
    EXPECT_EQ(Config.MDIClientImage, QString(ConfigTextMaximum, 'x'));
    // A second write after reading must give the same bytes, so reading loses nothing that writing
    // put out, including the path with spaces and a non-ASCII character.
    ASSERT_TRUE(WriteConfigurationFile(path, FixedTime));
    EXPECT_EQ(ReadBytes(path), first);
}

TEST_F(ConfigurationTest, LinesAreParsedAsTheProgramAlwaysHas)
{
    struct Case {
        const char* line;
        const std::uint32_t* value;
        std::uint32_t expected;
    };
    // Each row is one line read alone after a reset. Where the expected value is the default (800
    // for DefaultWidth, 1 for AccentCompensation), the line was ignored. Spaces and repeated '='
    // around the value are skipped. Digits stop at the first non-digit, and 99999999999 saturates
    // to 0xFFFFFFFF.
    const Case cases[] = {
        {"DefaultWidth=1024", &Config.DefaultWidth, 1024},
        {"DefaultWidth = 1024", &Config.DefaultWidth, 1024},
        {"DefaultWidth  ==  1024", &Config.DefaultWidth, 1024},
        {"defaultwidth = 1024", &Config.DefaultWidth, 800},       // keys are case-sensitive
        {"DefaultWidth = 1024abc", &Config.DefaultWidth, 1024},   // trailing garbage dropped
        {"DefaultWidth = abc", &Config.DefaultWidth, 0},          // no digits read as 0
        {";DefaultWidth = 1024", &Config.DefaultWidth, 800},      // comment
        {"DefaultWidth\t= 1024", &Config.DefaultWidth, 0},        // the tab ends the line
        {"Default=0", &Config.DefaultAntialias, 0},               // the first row beginning with the key
        {"Default=5", &Config.DefaultAntialias, 1},               // on/off brought to 1
        {"StickyWindowLeft = -5", &Config.StickyWindowLeft, static_cast<std::uint32_t>(-5)},
        {"DefaultWidth = 99999999999", &Config.DefaultWidth, 0xFFFFFFFFu},
        {"PatchLevel = 7", &Config.PatchLevel, 2},                // written only
        {"VersionNumber = 7", &Config.VersionNumber, 512},
        {" = 0", &Config.AccentCompensation, 1},                  // no key
        {"", &Config.AccentCompensation, 1},
        {"NoSuchKey = 0", &Config.AccentCompensation, 1},
    };
    // The reset inside the loop keeps one case's value from leaking into the next.
    for (const Case& c : cases) {
        ResetConfigurationToDefaults();
        ReadText(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(*c.value, c.expected) << c.line;
    }
}

TEST_F(ConfigurationTest, ValuesReadAreBroughtIntoRange)
{
    struct Case {
        const char* line;
        const std::uint32_t* value;
        std::uint32_t expected;
    };
    // Values outside a key's range are brought to the nearest bound: UndoLevelMaximum 0 becomes 3
    // and 99 becomes 32. GradientAngle -400 becomes -360 while -90 is kept, so that key's range is
    // signed, and a full 32-bit colour comes down to 0xFFFFFF.
    const Case cases[] = {
        {"UndoLevelMaximum = 0", &Config.UndoLevelMaximum, 3},
        {"UndoLevelMaximum = 99", &Config.UndoLevelMaximum, 32},
        {"DefaultViewMode = 12", &Config.DefaultViewMode, 9},
        {"RememberFileHistoryCount = 50", &Config.RememberFileHistoryCount, 20},
        {"DefaultGridHorizontal = 0", &Config.DefaultGridHorizontal, 4},
        {"DefaultGridVertical = 1000", &Config.DefaultGridVertical, 128},
        {"HistoryMaximumCount = 1", &Config.HistoryMaximumCount, 6},
        {"MDIClientBackground = 16", &Config.MDIClientBackground, 15},
        {"DefaultPaintColour = 4294967295", &Config.DefaultPaintColour, 0xFFFFFF},
        {"GradientAngle = -400", &Config.GradientAngle, static_cast<std::uint32_t>(-360)},
        {"GradientAngle = -90", &Config.GradientAngle, static_cast<std::uint32_t>(-90)},
        {"GradientCenterX = 70", &Config.GradientCenterX, 50},
        {"FloodFillStackSize = 1", &Config.FloodFillStackSize, 512},
    };
    for (const Case& c : cases) {
        ResetConfigurationToDefaults();
        // These lines end with a bare LF, which reading accepts as well as CR LF.
        ReadText(QByteArray(c.line) + "\n");
        EXPECT_EQ(*c.value, c.expected) << c.line;
    }
    // An extension that is not accepted falls back to png, while webp is kept.
    ReadText("DefaultFileExtension = exe\n");
    EXPECT_EQ(Config.DefaultFileExtension, "png");
    ReadText("DefaultFileExtension = webp\n");
    EXPECT_EQ(Config.DefaultFileExtension, "webp");
}

TEST_F(ConfigurationTest, TextsAndDuplicates)
{
    const QByteArray longer(300, 'y');
    // The section line is skipped, and a repeated key takes its last value. A tab ends the value,
    // so "second\tcut" gives "second". A 300-character value is cut to ConfigTextMaximum, and an
    // empty value stores empty text.
    ReadText("[Tamsk Paint]\n"
             "OpenPath = first\n"
             "OpenPath = second\tcut\n"
             "MDIClientImage = " + longer + "\n"
             "ThemeCurrent = \n"
             "DefaultWidth = 1\n"
             "DefaultWidth = 2\n");
    EXPECT_EQ(Config.OpenPath, "second");
    EXPECT_EQ(Config.MDIClientImage, QString(ConfigTextMaximum, 'y'));
    EXPECT_EQ(Config.ThemeCurrent, "");
    EXPECT_EQ(Config.DefaultWidth, 2u);
    // DefaultDepth is not in the text, so it keeps its default of 600.
    EXPECT_EQ(Config.DefaultDepth, 600u);
}

TEST_F(ConfigurationTest, ResetRequestedKeepsDefaultsAndMissingFileIsNoError)
{
    WriteBytes(ConfigurationFilePath(), "UndoLevelMaximum = 20\r\nOpenPath = x\r\n");
    // With true the file is opened but every value stays at its default, as the checks below show.
    ASSERT_TRUE(ReadConfiguration(true));
    EXPECT_EQ(Config.UndoLevelMaximum, 10u);
    EXPECT_EQ(Config.OpenPath, "");
    QFile::remove(ConfigurationFilePath());
    // A missing file makes ReadConfiguration return false and changes no value.
    EXPECT_FALSE(ReadConfiguration());
    EXPECT_EQ(Config.UndoLevelMaximum, 10u);
}

TEST_F(ConfigurationTest, BackupsRotate)
{
    const QString path = ConfigurationFilePath();
    const QString backup = ConfigPath("Backup of Vexley 16.ini");
    const QString backupOfBackup = ConfigPath("Backup of Backup of Vexley 16.ini");
    // The backup lives in the same folder, with "Backup of " put before the file name.
    EXPECT_EQ(ConfigurationBackupPath(path), backup);

    WriteBytes(path, "oldest\r\n");
    Config.DefaultWidth = 1;
    // Each write moves the backup to the backup-of-backup name and the current file to the backup
    // before writing. After two writes the original "oldest" is therefore two steps back.
    ASSERT_TRUE(WriteConfigurationFile(path, FixedTime));
    const QByteArray first = ReadBytes(path);
    Config.DefaultWidth = 2;
    ASSERT_TRUE(WriteConfigurationFile(path, FixedTime));
    EXPECT_EQ(ReadBytes(backup), first);
    EXPECT_EQ(ReadBytes(backupOfBackup), "oldest\r\n");
    EXPECT_TRUE(ReadBytes(path).contains("\r\nDefaultWidth = 2\r\n"));
}

TEST_F(ConfigurationTest, FailedWriteKeepsThePreviousFiles)
{
    const QString path = ConfigurationFilePath();
    WriteBytes(path, "UndoLevelMaximum = 20\r\n");
    WriteBytes(ConfigPath("Backup of Vexley 16.ini"), "backup\r\n");
    WriteBytes(ConfigPath("Backup of Backup of Vexley 16.ini"), "older\r\n");

    // A file size limit makes every write past a few bytes fail, even for a privileged user.
    bool written = true;
    {
        // The size limit holds only in this scope, so the reads below run without it.
        const FileSizeLimit diskFull(4);
        ASSERT_TRUE(diskFull.Active());
        written = WriteConfigurationFile(path, FixedTime);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), "UndoLevelMaximum = 20\r\n");
    EXPECT_EQ(ReadBytes(ConfigPath("Backup of Vexley 16.ini")), "backup\r\n");
    EXPECT_EQ(ReadBytes(ConfigPath("Backup of Backup of Vexley 16.ini")), "older\r\n");
    // Exactly three files remain, so no partial or temporary file is left beside them.
    EXPECT_EQ(QDir(ConfigPath(QString())).entryList(QDir::Files).size(), 3);
}

TEST_F(ConfigurationTest, SettingFromText)
{
    QString error;
    // Hex with 0x is accepted, and 200 is clamped to 32 and accepted. Trailing characters, a value
    // above 32 bits and text longer than the limit are refused with an error message, and the
    // refused text leaves OpenPath unchanged.
    EXPECT_TRUE(SetConfigValueFromText(*FindConfigEntry(u"DefaultPaintColour"), "0xFF00", &error));
    EXPECT_EQ(Config.DefaultPaintColour, 0xFF00u);
    EXPECT_TRUE(SetConfigValueFromText(*FindConfigEntry(u"UndoLevelMaximum"), "200", &error));
    EXPECT_EQ(Config.UndoLevelMaximum, 32u);
    EXPECT_FALSE(SetConfigValueFromText(*FindConfigEntry(u"UndoLevelMaximum"), "12x", &error));
    EXPECT_FALSE(SetConfigValueFromText(*FindConfigEntry(u"DefaultWidth"), "4294967296", &error));
    EXPECT_FALSE(SetConfigValueFromText(*FindConfigEntry(u"OpenPath"), QString(261, 'p'), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Config.OpenPath, "");
}

TEST_F(ConfigurationTest, FoldersLieUnderTheStandardLocations)
{
    // Configuration sits under the home's config folder and data under a per-version data folder,
    // which asking for a data path creates.
    EXPECT_EQ(ConfigPath("Vexley 16.ini"), home.path() + "/config/Tamsk/Vexley 16.ini");
    EXPECT_EQ(DataPath("FileMenuHistory.txt"), home.path() + "/data/Tamsk/Vexley 16/FileMenuHistory.txt");
    EXPECT_TRUE(QDir(home.path() + "/data/Tamsk/Vexley 16").exists());
    EXPECT_EQ(TemporaryFolder(), home.path() + "/data/Tamsk/Vexley 16/temp/");
    EXPECT_TRUE(QDir(TemporaryFolder()).exists());
    // Temporary names put "Temp" before the stem and pad the number to five digits.
    EXPECT_EQ(TemporaryFileName("Paste", 7, ".bmp"), TemporaryFolder() + "TempPaste_00007.bmp");
    // A name too long for a path gives an empty result.
    EXPECT_EQ(DataPath(QString(300, 'n')), QString());
}

TEST_F(ConfigurationTest, HistoryLists)
{
    Config.HistoryMaximumCount = 6;
    const QString file = DataPath("GridHistory.txt");
    // Nine entries go into a list capped at six: the newest comes first and the oldest three are
    // dropped.
    for (int i = 1; i <= 9; ++i)
        ASSERT_TRUE(AddHistoryEntry(file, QString("entry %1").arg(i)));
    EXPECT_EQ(ReadHistoryLines(file),
              QStringList({"entry 9", "entry 8", "entry 7", "entry 6", "entry 5", "entry 4"}));
    // The file itself is CR LF separated, newest first.
    EXPECT_TRUE(ReadBytes(file).startsWith("entry 9\r\nentry 8\r\n"));

    // A known entry, in any case, changes nothing (not even its place).
    ASSERT_TRUE(AddHistoryEntry(file, "ENTRY 6"));
    EXPECT_EQ(ReadHistoryLines(file).first(), "entry 9");

    // Removal also matches ignoring case.
    ASSERT_TRUE(RemoveHistoryEntry(file, "Entry 8"));
    EXPECT_EQ(ReadHistoryLines(file), QStringList({"entry 9", "entry 7", "entry 6", "entry 5", "entry 4"}));

    // Lists written elsewhere with bare line feeds read the same; empty lines are not offered.
    WriteBytes(file, "a\n\nb\nc");
    EXPECT_EQ(HistoryEntries(file), QStringList({"a", "b", "c"}));
    EXPECT_EQ(HistoryEntries(DataPath("Missing.txt")), QStringList());
}

TEST_F(ConfigurationTest, MigrationFromThePreviousVersion)
{
    const QString previousData = home.path() + "/data/Tamsk/Vexley 15/";
    QDir().mkpath(previousData);
    WriteBytes(previousData + "GridHistory.txt", "old grid\r\n");
    WriteBytes(previousData + "colors.ccl", "old colours\r\n");
    WriteBytes(previousData + "notes.doc", "not copied\r\n");
    WriteBytes(DataPath("colors.ccl"), "kept\r\n");

    int asked = 0;
    // Nothing to migrate from: no question.
    EXPECT_FALSE(MigratePreviousVersion([&](const QString&) { return ++asked, true; }));
    EXPECT_EQ(asked, 0);

    WriteBytes(PreviousConfigurationFilePath(), "UndoLevelMaximum = 20\r\n");
    // A refused question migrates nothing and writes no configuration file.
    EXPECT_FALSE(MigratePreviousVersion([&](const QString&) { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(ConfigurationFilePath()));

    QString question;
    // An accepted migration copies the previous configuration and the history file. It does not
    // overwrite a data file this version already has, and leaves other file types behind.
    EXPECT_TRUE(MigratePreviousVersion([&](const QString& q) { return question = q, true; }));
    EXPECT_TRUE(question.startsWith("A previous version of Vexley is installed"));
    EXPECT_EQ(ReadBytes(ConfigurationFilePath()), "UndoLevelMaximum = 20\r\n");
    EXPECT_EQ(ReadBytes(DataPath("GridHistory.txt")), "old grid\r\n");
    EXPECT_EQ(ReadBytes(DataPath("colors.ccl")), "kept\r\n");
    EXPECT_FALSE(QFile::exists(DataPath("notes.doc")));

    // Once this version has its own file the question never comes again.
    asked = 0;
    EXPECT_FALSE(MigratePreviousVersion([&](const QString&) { return ++asked, true; }));
    EXPECT_EQ(asked, 0);
}

} // namespace
