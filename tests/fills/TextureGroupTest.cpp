// Texture group files: the writer's exact lines, what the reader accepts (case, blanks,
// unknown keys, LF or CR LF), damaged and missing files, clamping, backups, and the
// shipped primary group painting through the task's fill style.
#include "fills/FillStyle.h"
#include "fills/Texture.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "document/TaskData.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Each test reads and writes group.fft in the fixture's home directory.
class TextureGroupTest : public PrivateHomeTest {
protected:
    QString Path() const { return home.filePath("group.fft"); }

    // Gives an empty array for a file that can't be opened.
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ASSERT_TRUE is allowed here only because the function returns void. A failed open returns
    // from Write, not from the test.
    void Write(const QByteArray& bytes) const
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Sets a non-default value in many fields, so a round trip catches a field the writer or reader
// drops. 2147483647 is the largest 32-bit long, and the negative perturbation power checks that
// the sign survives.
Texture Sample()
{
    Texture t;
    t.name = "Rust";
    t.record.type = TexturePerturbation;
    t.record.matrixSize = 700;
    t.record.seeds = {1, 2, 3, 2147483647u, 0};
    t.record.powers[2] = 1.125f;
    t.record.foreColours[4] = 0x123456;
    t.record.backColour = 0xABCDEF;
    t.record.craterCount = 7;
    t.record.craterDepth = 0.5f;
    t.record.green = {0.25f, 0.5f, 0.75f, 1.0f};
    t.record.bubbleCount = 12;
    t.record.bubbleSize = 3;
    t.record.bubblePower = 0.125f;
    t.record.perturbationPower = -2.5f;
    t.record.bubbleShape = BubbleSphere;
    return t;
}

TEST_F(TextureGroupTest, WritesTheExactLinesAndReadsThemBack)
{
    TextureGroup group;
    group.textures = {Sample(), Texture{}};
    // The header must still say Writeable=1, and the loaded group comes back writeable.
    group.writeable = false;  // the writer always marks a group writeable
    const QByteArray bytes = TextureGroupBytes(group, 0);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GT(lines.size(), 100);
    // Splitting on '\n' leaves an empty last piece after the final newline. Every real line must
    // end in '\r', giving CR LF endings.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ASSERT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_TRUE(bytes.startsWith("TAMSK VEXLEY TEXTURE FILE\r\n"
                                 ";This is a machine-generated text file. If you edit it by hand, you\r\n"
                                 ";run the very real and tangible risk of causing all time and space to\r\n"
                                 ";implode upon itself and bring about the extinction of reality as we\r\n"
                                 ";know it. Think carefully...\r\n"
                                 "Version=16.0a\r\n"
                                 "Patch=2\r\n"
                                 "Itemcount=2\r\n"
                                 "Writeable=1\r\n"
                                 "UpdateTimeDate="));
    // Only the length of the timestamp is fixed: 24 characters after the key, plus the '\r'.
    EXPECT_EQ(lines[9].size(), qsizetype(strlen("UpdateTimeDate=") + 24 + 1));
    EXPECT_EQ(lines[10], ";Items begin\r");
    // Power1 and Power2 come out as 0.750000 though Sample leaves them alone, so that is their
    // default. Floats are written with six decimals.
    EXPECT_TRUE(bytes.contains(":BEGINITEM\r\nTextureName=Rust\r\nPower1=0.750000\r\nPower2=0.750000\r\n"
                               "Power3=1.125000\r\n"));
    EXPECT_TRUE(bytes.contains("SeedValue4=2147483647\r\nSeedValue5=0\r\nDimension1=2.150000\r\n"));
    // 0x123456 and 0xABCDEF are written in decimal, as 1193046 and 11259375. TextureType=5 is
    // TexturePerturbation, and keys must match their spelling exactly.
    EXPECT_TRUE(bytes.contains("Dimension5=2.150000\r\nMatrixSize=700\r\nTextureType=5\r\nForeColour1=16777215\r\n"));
    EXPECT_TRUE(bytes.contains("ForeColour5=1193046\r\nBackColour=11259375\r\nCreaterCount=7\r\n"
                               "CreaterDepth=0.500000\r\nColorRed0=0.000000\r\n"));
    EXPECT_TRUE(bytes.contains("ColorBlue3=1.000000\r\nBubbleCount=12\r\nBubbleSize=3\r\nBubblePower=0.125000\r\n"
                               "BubbleShape=3\r\nPerturbationPower=-2.500000\r\n:ENDITEM\r\n"));
    // An empty name is written as UNKNOWN NAME, and that is the name that reads back.
    EXPECT_TRUE(bytes.contains("TextureName=UNKNOWN NAME\r\n"));
    EXPECT_TRUE(bytes.endsWith(":ENDITEM\r\n;Items end -- beyond this point be dragons.\r\n"));

    // A result of 1 means success. The false argument asks for no backup.
    ASSERT_EQ(SaveTextureGroup(Path(), group, false), 1);
    TextureGroup loaded;
    ASSERT_EQ(LoadTextureGroup(Path(), &loaded), 1);
    EXPECT_TRUE(loaded.writeable);
    ASSERT_EQ(loaded.textures.size(), 2u);
    EXPECT_EQ(loaded.textures[0], Sample());
    EXPECT_EQ(loaded.textures[1].name, "UNKNOWN NAME");
    EXPECT_EQ(loaded.textures[1].record, TextureRecord{});
}

TEST_F(TextureGroupTest, ReaderMatchesKeysIgnoringCaseAndSkipsWhatItDoesNotKnow)
{
    // The header and keys may carry spaces. Keys match in any case, and a key before the first
    // :BEGINITEM is ignored unless it is a header key like Writeable.
    Write("TAMSK VEXLEY TEXTURE FILE  \n"
          "; a comment\n"
          "  writeable = 0 \n"
          "MatrixSize=999\n"               // before any item: ignored
          ":BEGINITEM\n"
          "  texturename =  Two words  \n"
          "MATRIXSIZE=128\n"
          "seedvalue2=  42abc\n"           // atol stops at the letters
          "Power1=1.5e0xyz\n"              // atof likewise
          "NoSuchKey=17\n"
          "Writeable=1\n"                  // inside an item it names no field
          "not a key line\n"
          ":ENDITEM\n"
          ":BEGINITEM\n"
          "TextureName=Unfinished\n");     // no :ENDITEM: dropped
    TextureGroup group;
    ASSERT_EQ(LoadTextureGroup(Path(), &group), 1);
    // The top-level "writeable = 0" is honoured in spite of its spaces. The Writeable=1 inside the
    // item changes nothing.
    EXPECT_FALSE(group.writeable);
    ASSERT_EQ(group.textures.size(), 1u);
    TextureRecord expected;
    expected.matrixSize = 128;
    expected.seeds[1] = 42;
    expected.powers[0] = 1.5f;
    EXPECT_EQ(group.textures[0].name, "Two words");
    EXPECT_EQ(group.textures[0].record, expected);
}

TEST_F(TextureGroupTest, ValuesFromAFileAreClamped)
{
    // Values out of range are pulled back rather than rejected.
    Write("TAMSK VEXLEY TEXTURE FILE\r\n:BEGINITEM\r\n"
          "MatrixSize=5\r\nTextureType=9\r\nBubbleCount=5000\r\nCreaterCount=-1\r\nBubbleShape=12\r\n"
          "Power1=nan\r\nDimension2=40\r\nColorRed1=-3\r\nForeColour1=4294967295\r\nSeedValue1=3000000000\r\n"
          ":ENDITEM\r\n:BEGINITEM\r\nMatrixSize=100000\r\n:ENDITEM\r\n");
    TextureGroup group;
    ASSERT_EQ(LoadTextureGroup(Path(), &group), 1);
    ASSERT_EQ(group.textures.size(), 2u);
    const TextureRecord& r = group.textures[0].record;
    // MatrixSize is held between 32 and 1024: 5 becomes 32, and 100000 in the second item becomes
    // 1024.
    EXPECT_EQ(r.matrixSize, 32u);
    EXPECT_EQ(r.type, 5u);
    EXPECT_EQ(r.bubbleCount, TextureBubbleMaximum);
    // CreaterCount=-1 ends at the maximum, not at zero.
    EXPECT_EQ(r.craterCount, TextureCraterMaximum);
    EXPECT_EQ(r.bubbleShape, 3u);
    // NaN falls back to the 0.75 default. Dimension 40 is cut to 3.0, and the red value -3 is
    // raised to 0.
    EXPECT_EQ(r.powers[0], 0.75f);
    EXPECT_EQ(r.dimensions[1], 3.0f);
    EXPECT_EQ(r.red[1], 0.0f);
    // atol of a 32-bit long stops at its limit.
    EXPECT_EQ(r.foreColours[0], 0xFFFFFFu & 2147483647u);
    EXPECT_EQ(r.seeds[0], 2147483647u);
    EXPECT_EQ(group.textures[1].record.matrixSize, 1024u);
}

TEST_F(TextureGroupTest, DamagedMissingAndEmptyFiles)
{
    TextureGroup group;
    group.textures.push_back(Sample());
    // A missing file counts as success and leaves the group empty, even though it held a texture
    // before the call.
    ASSERT_EQ(LoadTextureGroup(home.filePath("missing.fft"), &group), 1);
    EXPECT_TRUE(group.textures.empty());

    // A wrong header word, a commented-out header and a blank first line each make the load return
    // 0.
    for (const QByteArray& bad : {QByteArray("TAMSK VEXLEY TEXTURE FILES\n:BEGINITEM\n:ENDITEM\n"),
                                  QByteArray("; TAMSK VEXLEY TEXTURE FILE\n"), QByteArray("\n")}) {
        SCOPED_TRACE(bad.constData());
        Write(bad);
        group.textures.push_back(Sample());
        EXPECT_EQ(LoadTextureGroup(Path(), &group), 0);
    }
    // A group saved with no textures is an empty file, and reads back as one.
    ASSERT_EQ(SaveTextureGroup(Path(), TextureGroup{}, false), 1);
    EXPECT_TRUE(Bytes(Path()).isEmpty());
    ASSERT_EQ(LoadTextureGroup(Path(), &group), 1);
    EXPECT_TRUE(group.textures.empty());
}

// The first save has no earlier file to back up. The second copies the earlier bytes to .bak, and
// the third, without a backup, leaves that .bak as it was.
TEST_F(TextureGroupTest, SaveKeepsABackupWhenAsked)
{
    TextureGroup first;
    first.textures.push_back(Sample());
    ASSERT_EQ(SaveTextureGroup(Path(), first, true), 1);
    EXPECT_FALSE(QFileInfo::exists(Path() + ".bak"));  // nothing to back up yet
    const QByteArray before = Bytes(Path());

    TextureGroup second;
    second.textures = {Texture{}, Texture{}};
    ASSERT_EQ(SaveTextureGroup(Path(), second, true), 1);
    EXPECT_EQ(Bytes(Path() + ".bak"), before);
    ASSERT_EQ(SaveTextureGroup(Path(), first, false), 1);
    EXPECT_EQ(Bytes(Path() + ".bak"), before) << "no backup without CreateBackups";
    TextureGroup loaded;
    ASSERT_EQ(LoadTextureGroup(Path(), &loaded), 1);
    EXPECT_EQ(loaded.textures, first.textures);
}

TEST_F(TextureGroupTest, PrimaryGroupIsInstalledLockedAndPaintsTheTaskFill)
{
    const QString path = CurrentTextureFilePath();
    EXPECT_EQ(QFileInfo(path).fileName(), "vexley.fft");
    ASSERT_TRUE(QFileInfo::exists(path));
    TextureGroup group;
    ASSERT_EQ(LoadTextureGroup(path, &group), 1);
    EXPECT_FALSE(group.writeable);
    ASSERT_GE(group.textures.size(), 12u);
    // Each shipped texture is rendered at 160 by 120, and at least one pixel must differ from the
    // top-left one, so none paints a flat colour.
    for (const Texture& texture : group.textures) {
        SCOPED_TRACE(texture.name.toStdString());
        EXPECT_FALSE(texture.name.isEmpty());
        TextureRecord record = texture.record;
        record.rect = {0, 0, 160, 120};
        const ImageBuffer image = GenerateTexture(record);
        ASSERT_TRUE(image);
        const std::int64_t first = GetImagePixel(image.Data(), 0, 0);
        bool varied = false;
        for (int y = 0; y < 120 && !varied; ++y)
            for (int x = 0; x < 160 && !varied; ++x)
                varied = GetImagePixel(image.Data(), x, y) != first;
        EXPECT_TRUE(varied);
    }

    // A task that has not chosen a texture paints with the group's first one; another
    // current group changes that.
    TaskData task;
    // The task has not chosen a texture, so its fill style takes the first texture of the current
    // group.
    ASSERT_TRUE(InitTaskData(task, "untitled"));
    task.fillType = FillTexture;
    FillStyle style = TaskFillStyle(task);
    ASSERT_TRUE(style.texture);
    EXPECT_EQ(*style.texture, group.textures[0].record);

    TextureGroup mine;
    mine.textures.push_back(Sample());
    ASSERT_EQ(SaveTextureGroup(DataPath("mine.fft"), mine, false), 1);
    // Changing the configured group takes effect at the next TaskFillStyle call, with nothing
    // cached from the earlier one.
    Config.DefaultTextureFileName = "mine.fft";
    EXPECT_EQ(*TaskFillStyle(task).texture, Sample().record);
    // A chosen texture wins over the group.
    task.texture = std::make_shared<const TextureRecord>(group.textures[3].record);
    EXPECT_EQ(*TaskFillStyle(task).texture, group.textures[3].record);
}

} // namespace
