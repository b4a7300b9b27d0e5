/*
 * Google Test cases for the tool settings file. Settings become per-tool numbers through
 * ToolFileValuesFromSettings, those numbers become sectioned key = value text, and the text is
 * parsed and applied back onto a ToolSettings by ApplyToolFileValues, which clamps or ignores bad
 * values and returns the notice the change needs. Other cases cover StoreToolSetting and
 * StoreFontName, the seeding of new settings from Config defaults, and writing and reading whole
 * files on disk. Each test starts from reset configuration defaults because some calls write into
 * the global Config.
 */
#include "app/Configuration.h"
#include "tools/ToolSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tool ids that have a file layout and are round-tripped below; 5, 6 and 18 are checked to have
// none.
constexpr int FileTools[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// Every setting away from its seed, so a key that reads into the wrong setting shows.
ToolSettings Varied()
{
    ToolSettings s;
    s.opacity = 201;
    s.pasteMode = 2;
    s.redTolerance = 11;
    s.greenTolerance = 22;
    s.blueTolerance = 33;
    s.textSize = 72;
    s.textBold = 1;
    s.textItalic = 1;
    s.textUnderline = 1;
    s.textJustification = 1;
    s.characterSpacing = 150;
    s.lineSpacing = 60;
    s.textFillUse = 0;
    s.textOutlineUse = 1;
    s.textOutlineSize = 5;
    s.fontName = "DejaVu Serif";
    s.antialias = 0;
    s.solidFillMode = 2;
    s.lineThickness = 9;
    s.rectangleRoundness = 45;
    s.lineStartCap = 3;
    s.lineEndCap = 5;
    s.ellipseShape = 12;
    s.brushSize = 40;
    s.brushShape = 1;
    s.brushType = 1;
    s.brushSoftness = 77;
    s.airbrushSize = 41;
    s.airbrushShape = 1;
    s.airbrushSoftness = 78;
    s.airbrushFlow = 12;
    s.eraserSize = 42;
    s.eraserShape = 1;
    s.eraserType = 0;
    s.eraserSoftness = 79;
    s.penSize = 3;
    s.penShape = 1;
    s.penAngle = 270;
    s.penFlatness = 48;
    s.replacerSize = 20;
    s.replacerMatch = 1;
    s.spraySize = 50;
    s.sprayFlow = 14;
    s.undoSize = 43;
    s.undoShape = 1;
    s.undoType = 1;
    s.undoSoftness = 80;
    s.shadow = 1;
    return s;
}

// Parses the text as the given tool's file and applies it onto the copy start, so settings without
// a usable key keep start's values; the file's Identical key may overwrite *identical, and with
// the final false the tests expect Config's defaults to stay as they are.
ToolSettings Loaded(int tool, const QByteArray& text, std::uint32_t* identical, ToolSettings start = {})
{
    ApplyToolFileValues(tool, ParseToolSettingsText(text, tool), start, identical, false);
    return start;
}

class ToolSettingsFileTest : public ::testing::Test {
protected:
    // Runs before each test, since StoreToolSetting and the seeding loop below change the global
    // Config.
    void SetUp() override { ResetConfigurationToDefaults(); }
};

TEST_F(ToolSettingsFileTest, EveryToolRoundTripsThroughItsFile)
{
    const ToolSettings saved = Varied();
    for (int tool : FileTools) {
        SCOPED_TRACE(tool);
        // The false and the 22 fill the file's Identical and tolerance-value fields, so the tools
        // with tolerance fields load identical as 0.
        const ToolFileValues values = ToolFileValuesFromSettings(tool, saved, false, 22);
        const QByteArray text = ToolSettingsFileText(tool, values);
        std::uint32_t identical = 1;
        const ToolSettings loaded = Loaded(tool, text, &identical);
        // Only the tools with tolerance fields carry the "Identical" box.
        const bool tolerance = tool <= 3 || tool == 15;
        EXPECT_EQ(identical, tolerance ? 0u : 1u);
        // Compares the numbers re-derived from the loaded settings rather than single fields, so
        // every value the file carries must have landed back in its own setting.
        EXPECT_EQ(ToolFileValuesFromSettings(tool, loaded, false, 22).numbers, values.numbers);
        EXPECT_EQ(loaded.opacity, 201);
        if (tool == 16) {
            EXPECT_EQ(loaded.fontName, "DejaVu Serif");
        }
        // The defaults stay as they were while UpdateDefaults is off.
        EXPECT_EQ(Config.DefaultOpacity, 255u);
    }
    // Tool ids without a layout have no file at all.
    EXPECT_EQ(ToolFileLayoutOf(5), nullptr);
    EXPECT_EQ(ToolFileLayoutOf(6), nullptr);
    EXPECT_EQ(ToolFileLayoutOf(18), nullptr);
}

TEST_F(ToolSettingsFileTest, FileTextIsTheSectionThenEveryKeyInOrderWithCrLf)
{
    ToolSettings s = Varied();
    // Solid fill mode 2 is written as three radio keys with only the third set; each key carries
    // the tool's own prefix, comes in fixed order and ends in CR LF.
    EXPECT_EQ(ToolSettingsFileText(12, ToolFileValuesFromSettings(12, s, true, 0)),
              QByteArray("[vexleyRectangleTool]\r\n"
                         "RectangleOpacity = 201\r\n"
                         "RectangleAntialias = 0\r\n"
                         "RectangleSolidFillHollow = 0\r\n"
                         "RectangleSolidFillFill = 0\r\n"
                         "RectangleSolidFillPaper = 1\r\n"
                         "RectangleSize = 9\r\n"
                         "RectangleShadow = 1\r\n"
                         "RectangleRoundSize = 45\r\n"));

    // Justification 2 is written into each of the left, centre and right keys alike.
    s.textJustification = 2;
    const QByteArray text = ToolSettingsFileText(16, ToolFileValuesFromSettings(16, s, true, 0));
    EXPECT_TRUE(text.startsWith("[vexleyTextTool]\r\nTextOpacity = 201\r\nTextFontName = DejaVu Serif\r\n"));
    EXPECT_TRUE(text.contains("TextFontLeft = 2\r\nTextFontCenter = 2\r\nTextFontRight = 2\r\n"));

    // With true and 30 the selector file carries the tolerance value 30 and Identical = 1, then
    // its three radio keys.
    const QByteArray selector = ToolSettingsFileText(0, ToolFileValuesFromSettings(0, s, true, 30));
    EXPECT_TRUE(selector.contains("RectselectToleraceValue = 30\r\nRectselectIdentical = 1\r\n"
                                  "RectselectNone = 0\r\nRectselectExact = 0\r\nRectselectTolx = 1\r\n"));
}

TEST_F(ToolSettingsFileTest, ReadsLikeAnInitialisationFile)
{
    // LF and CR LF lines, blanks around names, any case, other sections and later
    // duplicates ignored.
    const QByteArray text = "; saved by hand\n"
                            "[vexleyLineTool]\r\n"
                            "LineOpacity = 7\r\n"
                            "[  VEXLEYbrushTOOL ]\n"
                            "  brushsize=   33  \n"
                            "BRUSHSOFT\t=\t12\r\n"
                            "BrushSize = 50\n"
                            "BrushTypeHard = 1\n"
                            "BrushOpacity\n";
    std::uint32_t identical = 1;
    // Only the brush section counts: the first brushsize (33) wins over the later 50, tabs around
    // = are trimmed, and the bare BrushOpacity with no = leaves opacity at 255.
    const ToolSettings s = Loaded(8, text, &identical);
    EXPECT_EQ(s.brushSize, 33);
    EXPECT_EQ(s.brushSoftness, 12);
    EXPECT_EQ(s.brushType, 1);
    EXPECT_EQ(s.opacity, 255);
    // The brush file has no Identical key, so the passed-in 1 stays.
    EXPECT_EQ(identical, 1u);
}

TEST_F(ToolSettingsFileTest, OnlyUsableKeysChangeSettings)
{
    ToolSettings start;
    start.rectangleRoundness = 40;
    start.lineThickness = 5;
    start.solidFillMode = 1;
    std::uint32_t identical = 1;

    // Missing, negative and garbage values leave their settings alone; numbers out of range
    // are clamped as typed values are; a radio of 0 only clears its own button.
    ToolSettings s = Loaded(12,
                            "[vexleyRectangleTool]\n"
                            "RectangleOpacity = -1\n"
                            "RectangleAntialias = 7\n"
                            "RectangleSolidFillHollow = 0\n"
                            "RectangleSolidFillFill = 0\n"
                            "RectangleSize = twelve\n"
                            "RectangleShadow = 12x\n",
                            &identical, start);
    // The -1 is ignored and opacity stays 255, antialias 7 clamps to 1, the two zero radios leave
    // mode 1, and the unparsable size and shadow keep 5 and 0.
    EXPECT_EQ(s.opacity, 255);
    EXPECT_EQ(s.antialias, 1);
    EXPECT_EQ(s.solidFillMode, 1);
    EXPECT_EQ(s.lineThickness, 5);
    EXPECT_EQ(s.shadow, 0);
    EXPECT_EQ(s.rectangleRoundness, 40);

    s = Loaded(12, "[vexleyRectangleTool]\nRectangleSize = 500\nRectangleRoundSize = 100\n", &identical, start);
    // 500 clamps to a thickness of 64 and 100 to a roundness of 99.
    EXPECT_EQ(s.lineThickness, 64);
    EXPECT_EQ(s.rectangleRoundness, 99);

    s = Loaded(13, "[vexleyEllipseTool]\nEllipseShape = 18\n", &identical, start);
    // An ellipse shape of 18 ends at 0 and an end cap of 6 at 0, while a start cap of 5 is kept.
    EXPECT_EQ(s.ellipseShape, 0);
    s = Loaded(11, "[vexleyLineTool]\nLineStartcap = 5\nLineEndcap = 6\n", &identical, start);
    EXPECT_EQ(s.lineStartCap, 5);
    EXPECT_EQ(s.lineEndCap, 0);

    // Another tool's section is not this tool's file.
    s = Loaded(12, "[vexleyEllipseTool]\nRectangleRoundSize = 10\n", &identical, start);
    EXPECT_EQ(s.rectangleRoundness, 40);
}

TEST_F(ToolSettingsFileTest, TextFlagsAndJustification)
{
    std::uint32_t identical = 1;
    ToolSettings s = Loaded(16,
                            "[vexleyTextTool]\n"
                            "TextFontName = \"Liberation Serif\"\n"
                            "TextFontSize = 1000\n"
                            "TextFontBold = 1\n"
                            "TextFontItal = 0\n"
                            "TextFontLeft = 2\nTextFontCenter = 2\nTextFontRight = 2\n"
                            "TextFontCharSpace = 10\n",
                            &identical);
    // The quotes around the name are removed, size 1000 clamps down to 288 and character spacing
    // 10 rises to 50.
    EXPECT_EQ(s.fontName, "Liberation Serif");
    EXPECT_EQ(s.textSize, 288);
    EXPECT_EQ(s.textBold, 1);
    EXPECT_EQ(s.textItalic, 0);
    EXPECT_EQ(s.textJustification, 2);
    EXPECT_EQ(s.characterSpacing, 50);

    // An empty name and an impossible justification change nothing.
    ToolSettings start;
    start.textJustification = 1;
    s = Loaded(16, "[vexleyTextTool]\nTextFontName =\nTextFontLeft = 3\n", &identical, start);
    // The empty name leaves the default font name, and justification 3 keeps start's 1.
    EXPECT_EQ(s.fontName, "ARIAL");
    EXPECT_EQ(s.textJustification, 1);
}

TEST_F(ToolSettingsFileTest, IdenticalDecidesWhichToleranceFieldsCount)
{
    const QByteArray channels = "[vexleyBucketfillTool]\n"
                                "BucketfillToleraceRed = 300\nBucketfillToleraceGreen = 20\n"
                                "BucketfillToleraceBlue = 30\nBucketfillToleraceValue = 40\n";
    std::uint32_t identical = 1;
    // With Identical = 0 the three channel keys count and red 300 clamps to 255, while the shared
    // value 40 is not used.
    ToolSettings s = Loaded(15, channels + "BucketfillIdentical = 0\n", &identical);
    EXPECT_EQ(identical, 0u);
    EXPECT_EQ(s.redTolerance, 255);
    EXPECT_EQ(s.greenTolerance, 20);
    EXPECT_EQ(s.blueTolerance, 30);

    // With Identical = 1 the value key's 40 goes into all three channels and the channel keys are
    // not used.
    s = Loaded(15, channels + "BucketfillIdentical = 1\n", &identical);
    EXPECT_EQ(identical, 1u);
    EXPECT_EQ(s.redTolerance, 40);
    EXPECT_EQ(s.greenTolerance, 40);
    EXPECT_EQ(s.blueTolerance, 40);

    // Without the key the application-wide switch stays and decides.
    identical = 0;
    s = Loaded(15, channels, &identical);
    EXPECT_EQ(identical, 0u);
    EXPECT_EQ(s.greenTolerance, 20);
}

TEST_F(ToolSettingsFileTest, NoticesFollowWhatChanged)
{
    ToolSettings s;
    std::uint32_t identical = 1;
    // A line size change needs no notice, a brush size the brush notice and an underline flag the
    // font notice; the brush size of 3 is raised to 4 on the way in.
    EXPECT_EQ(ApplyToolFileValues(11, ParseToolSettingsText("[vexleyLineTool]\nLineSize = 3\n", 11), s, &identical,
                                  false),
              unsigned(NoticeNone));
    EXPECT_EQ(ApplyToolFileValues(8, ParseToolSettingsText("[vexleyBrushTool]\nBrushSize = 3\n", 8), s, &identical,
                                  false),
              unsigned(NoticeBrush));
    EXPECT_EQ(ApplyToolFileValues(16, ParseToolSettingsText("[vexleyTextTool]\nTextFontUnder = 1\n", 16), s,
                                  &identical, false),
              unsigned(NoticeFont));
    EXPECT_EQ(s.brushSize, 4);
}

TEST_F(ToolSettingsFileTest, StoringClampsAndUpdatesDefaultsOnlyWhenAsked)
{
    ToolSettings s;
    // With false the value is clamped from 3 to 4 and stored while the Config default stays 16;
    // with true the clamped value also goes into the matching Config default,
    // DefaultHardBrushThickness for the pen size.
    EXPECT_EQ(StoreToolSetting(s, SettingId::BrushSize, 3, false), 4);
    EXPECT_EQ(s.brushSize, 4);
    EXPECT_EQ(Config.DefaultBrushThickness, 16u);
    EXPECT_EQ(StoreToolSetting(s, SettingId::RedTolerance, 300, true), 255);
    EXPECT_EQ(Config.DefaultRedTolerance, 255u);
    EXPECT_EQ(StoreToolSetting(s, SettingId::PenSize, 1, true), 1);
    EXPECT_EQ(Config.DefaultHardBrushThickness, 1u);

    EXPECT_TRUE(StoreFontName(s, "DejaVu Sans", true));
    EXPECT_EQ(Config.DefaultTextFontName, "DejaVu Sans");
    // A name one character over FontNameMaximum is refused and the stored name stays.
    EXPECT_FALSE(StoreFontName(s, QString(FontNameMaximum + 1, 'x'), true));
    EXPECT_EQ(s.fontName, "DejaVu Sans");

    // Every field's range and Default key agree with the seeding of new task windows.
    for (int i = 0; i < static_cast<int>(SettingId::Count); ++i) {
        const ToolSettingField& field = SettingField(static_cast<SettingId>(i));
        SCOPED_TRACE(i);
        // Writes one past the field's high limit into Config through its pointer-to-member, and
        // seeding must clamp it back to high; the next write goes one below low and must come back
        // as low.
        Config.*field.defaultKey = static_cast<std::uint32_t>(field.high + 1);
        ToolSettings seeded;
        SeedToolSettings(seeded);
        EXPECT_EQ(seeded.*field.member, field.high);
        Config.*field.defaultKey = static_cast<std::uint32_t>(field.low - 1);
        SeedToolSettings(seeded);
        EXPECT_EQ(seeded.*field.member, field.low);
    }
}

TEST_F(ToolSettingsFileTest, FilesAreWrittenWholeAndUnreadableOnesChangeNothing)
{
    // A temporary directory keeps the written files apart from everything else and removes them
    // afterwards.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Untitled.pen");
    const ToolFileValues values = ToolFileValuesFromSettings(7, Varied(), false, 0);
    ASSERT_TRUE(WriteToolSettingsFile(path, 7, values));
    const auto read = ReadToolSettingsFile(path, 7);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->numbers, values.numbers);

    // Only our own temporary names may be left behind: none once written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Untitled.pen"});

    // A missing file, tool id 5 without a layout, a missing folder and tool id 6 each make the
    // call fail rather than produce values.
    EXPECT_FALSE(ReadToolSettingsFile(dir.filePath("missing.pen"), 7).has_value());
    EXPECT_FALSE(ReadToolSettingsFile(path, 5).has_value());
    EXPECT_FALSE(WriteToolSettingsFile(dir.filePath("nofolder/x.pen"), 7, values));
    EXPECT_FALSE(WriteToolSettingsFile(dir.filePath("zoom.x"), 6, values));
}

} // namespace
