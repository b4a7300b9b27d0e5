// vexley-cli kind, run as a user runs it, against the conversions it stands for.
#include "files/ImageFiles.h"
#include "image/ColourConversion.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the command-line tool at the path the build supplies. Returns its exit code, or -1 if it
// runs longer than 120 seconds or does not exit normally.
int RunCli(const QStringList& args)
{
    QProcess cli;
    cli.start(QStringLiteral(VEXLEY_CLI_PATH), args);
    if (!cli.waitForFinished(120000))
        return -1;
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

ImageBuffer Picture()
{
    // Each channel varies on its own: red is 7x, green is 11y, and blue is the low byte of x * y,
    // so the conversions have many distinct colours.
    ImageBuffer b = CreateImageBuffer(37, 23, nullptr, 24);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            SetImagePixel(b.Data(), x, y, (x * 7) | (y * 11) << 8 | ((x * y) & 255) << 16);
    return b;
}

// Same size and the same colour at every pixel.
void ExpectSameColours(const ImageBuffer& got, const ImageBuffer& want)
{
    ASSERT_TRUE(got);
    ASSERT_TRUE(want);
    const ImageBuffer a = ExpandToTrueColour(got), b = ExpandToTrueColour(want);
    ASSERT_EQ(ImageWidth(a.Data()), ImageWidth(b.Data()));
    ASSERT_EQ(ImageHeight(a.Data()), ImageHeight(b.Data()));
    for (int y = 0; y < ImageHeight(a.Data()); ++y)
        for (int x = 0; x < ImageWidth(a.Data()); ++x)
            ASSERT_EQ(GetImagePixel(a.Data(), x, y), GetImagePixel(b.Data(), x, y)) << x << "," << y;
}

} // namespace

TEST(KindCommand, ConvertsAsTheCommandsDo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("in.png");
    const ImageBuffer picture = Picture();
    ASSERT_EQ(WriteImageFile(in, picture, QString()), 1);

    struct Case {
        QStringList args;
        QString out;
        ImageBuffer want;
        int depth;
    };
    std::vector<Case> cases;
    // Each case pairs command arguments with the library call they should equal and the depth the
    // written file must have. Strategy 105 gives 8 bits and 108 gives 4.
    cases.push_back({{"--to", "palette", "--strategy", "105"}, "p105.bmp", ConvertToPaletted(picture, 105), 8});
    cases.push_back({{"--to", "palette", "--strategy", "108"}, "p108.bmp", ConvertToPaletted(picture, 108), 4});
    // No dither settings are given, so the command must match brightness 25 and contrast 25.
    cases.push_back({{"--to", "mono", "--strategy", "102"}, "m102.png", ConvertToMono(picture, 102, 25, 25), 1});
    cases.push_back({{"--to", "grey"}, "grey.png", ConvertToGrey(picture), 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        const QString out = dir.filePath(c.out);
        ASSERT_EQ(RunCli(QStringList{"kind", in, out} + c.args), 0);
        const ImageBuffer got = ReadImageFile(out, QString());
        ASSERT_TRUE(got);
        EXPECT_EQ(ImageDepth(got.Data()), c.depth);
        ExpectSameColours(got, c.want);
    }

    // The strategy and the dither settings come from the configuration when not given.
    const QString mono = dir.filePath("mono.bmp");
    // The --set options come before the command name, and their values take effect for this run.
    ASSERT_EQ(RunCli({"--set", "ToMonoType=101", "--set", "DitherBrightness=90", "--set", "DitherContrast=30", "kind",
                      in, mono, "--to", "mono"}),
              0);
    {
        SCOPED_TRACE("mono from the configuration");
        ExpectSameColours(ReadImageFile(mono, QString()), ConvertToMono(picture, 101, 90, 30));
    }
    const QString ortho = dir.filePath("ortho.bmp");
    ASSERT_EQ(RunCli({"--set", "ToPaletteType=106", "kind", in, ortho, "--to", "palette"}), 0);
    {
        SCOPED_TRACE("palette from the configuration");
        ExpectSameColours(ReadImageFile(ortho, QString()), ConvertToPaletted(picture, 106));
    }

    // Bad usage exits 2, a missing picture 1; a dithered strategy on a mono
    // picture has no result ("Memory error") and exits 1.
    EXPECT_EQ(RunCli({"kind", in, dir.filePath("x.png"), "--to", "sepia"}), 2);
    EXPECT_EQ(RunCli({"kind", in, dir.filePath("x.png"), "--to", "palette", "--strategy", "110"}), 2);
    EXPECT_EQ(RunCli({"kind", in, dir.filePath("x.png"), "--to", "mono", "--strategy", "104"}), 2);
    EXPECT_EQ(RunCli({"kind", in, dir.filePath("x.xyz"), "--to", "grey"}), 2);
    EXPECT_EQ(RunCli({"kind", dir.filePath("missing.png"), dir.filePath("x.png"), "--to", "grey"}), 1);
    // m102.png is the mono file written by the first loop, so this check depends on that loop
    // having run.
    EXPECT_EQ(RunCli({"kind", dir.filePath("m102.png"), dir.filePath("x.png"), "--to", "palette", "--strategy", "101"}), 1);
    // None of the failing runs leaves an output file.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}
