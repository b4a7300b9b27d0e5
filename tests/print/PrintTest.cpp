// Printing: the fit rule and orientation, the mono reduction that keeps black, and
// whole PDF documents read back with the poppler tools.
#include "print/PrintPicture.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace {

// A picture is printed landscape only when it is wider than tall; a square stays portrait.
TEST(PrintLayout, OrientationFollowsThePicturesShape)
{
    EXPECT_EQ(PrintOrientation(2000, 1000), QPageLayout::Landscape);
    EXPECT_EQ(PrintOrientation(500, 500), QPageLayout::Portrait);
    EXPECT_EQ(PrintOrientation(1000, 2000), QPageLayout::Portrait);
}

// Expected placements are percent, x, y, width, height. In the first case 3300 * 100 / 2000 = 165
// is below 2550 * 100 / 1000 = 255, so 165% gives 3300 x 1650 at y = (2550 - 1650) / 2 = 450. For
// 30 x 40, 8250 beats 8500, giving 2475 x 3300 at x = 75 / 2 = 37. For 7000 x 9000 both ratios
// truncate to 36, giving 2520 x 3240 with 15 and 30 left on each side.
TEST(PrintLayout, IntegerFitRuleCentresOnThePrintableArea)
{
    const struct {
        int w, h, pw, ph;
        PrintPlacement expected;
    } cases[] = {
        // Wide picture on a landscape page: the width decides.
        {2000, 1000, 3300, 2550, {165, 0, 450, 3300, 1650}},
        // Small picture enlarged until one direction is full.
        {30, 40, 2550, 3300, {8250, 37, 0, 2475, 3300}},
        // Larger than the page: reduced, the truncation leaves a margin on both sides.
        {7000, 9000, 2550, 3300, {36, 15, 30, 2520, 3240}},
        // Exactly the page.
        {2550, 3300, 2550, 3300, {100, 0, 0, 2550, 3300}},
    };
    for (const auto& c : cases) {
        const PrintPlacement p = PlacePrintedPicture(c.w, c.h, c.pw, c.ph);
        EXPECT_EQ(p.percent, c.expected.percent) << c.w << "x" << c.h;
        EXPECT_EQ(p.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(p.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.expected.height) << c.w << "x" << c.h;
    }
}

// The 9 x 9 picture shrinks by 3 each way, so the black column at x = 4 falls in the middle block.
// The middle output column comes out black (index 0) even though only one of its three source
// columns is black.
TEST(PrintLayout, ShrunkMonoPictureKeepsItsBlackLines)
{
    QImage mono(9, 9, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    for (int y = 0; y < 9; ++y)
        mono.setPixel(4, y, 0);  // one black column
    const QImage small = ShrinkMonoBlackOnWhite(mono, 3, 3);
    ASSERT_EQ(small.size(), QSize(3, 3));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(small.pixelIndex(0, y), 1);
        EXPECT_EQ(small.pixelIndex(1, y), 0);
        EXPECT_EQ(small.pixelIndex(2, y), 1);
    }
    // The colour table passes through unchanged.
    EXPECT_EQ(small.colorTable(), mono.colorTable());
}

// Files go under home. Each test needs both poppler tools and is skipped without them.
class PrintToPdfTest : public PrivateHomeTest {
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        pdftoppm = QStandardPaths::findExecutable("pdftoppm");
        if (pdfinfo.isEmpty() || pdftoppm.isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
    }

    QString Info(const QString& pdf) const
    {
        QProcess p;
        p.start(pdfinfo, {pdf});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The page as pdftoppm draws it at 'dpi', in grey.
    QImage Page(const QString& pdf, int dpi) const
    {
        const QString stem = home.filePath("page");
        QProcess p;
        // With -gray and -singlefile, pdftoppm writes one file, stem plus .pgm, which QImage
        // reads; a failed run gives a null image.
        p.start(pdftoppm, {"-r", QString::number(dpi), "-gray", "-singlefile", pdf, stem});
        p.waitForFinished(30000);
        return QImage(stem + ".pgm");
    }

    QString pdfinfo, pdftoppm;
};

// Three copies give wide.pdf, wide-2.pdf and wide-3.pdf, each one page of A4 landscape (842 x 595
// points), and no fourth file. Letter portrait is 612 x 792.
TEST_F(PrintToPdfTest, EachCopyIsADocumentOfOnePageInThePicturesOrientation)
{
    ImageBuffer wide = CreateImageBuffer(2000, 1000, nullptr, 24);
    const QString out = home.filePath("wide.pdf");
    ASSERT_EQ(PrintPictureToPdf(wide, out, "wide.png", 3, QPageSize(QPageSize::A4)), PrintDone);
    for (const QString& name : {QString("wide.pdf"), QString("wide-2.pdf"), QString("wide-3.pdf")}) {
        const QString info = Info(home.filePath(name));
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << qPrintable(name);
        EXPECT_TRUE(info.contains("842 x 595 pts")) << qPrintable(name);
    }
    EXPECT_FALSE(QFile::exists(home.filePath("wide-4.pdf")));

    ImageBuffer square = CreateImageBuffer(300, 300, nullptr, 24);
    ASSERT_EQ(PrintPictureToPdf(square, home.filePath("square.pdf"), "square.png", 1, QPageSize(QPageSize::Letter)),
              PrintDone);
    EXPECT_TRUE(Info(home.filePath("square.pdf")).contains("612 x 792 pts"));
}

TEST_F(PrintToPdfTest, MonoPictureIsEnlargedBlackOnWhite)
{
    // 4 x 8 pixels: the left half black, the right half white; on A4 portrait the
    // height decides, leaving paper on both sides.
    PaletteTriplets palette{};
    palette[3] = palette[4] = palette[5] = 255;
    ImageBuffer mono = CreateImageBuffer(4, 8, &palette, 1);
    // Entry 0 is black (all zero) and entry 1 is white, so columns 0 and 1 are black.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            SetImagePixel(mono.Data(), x, y, x < 2 ? 0 : 1);
    const QString out = home.filePath("mono.pdf");
    ASSERT_EQ(PrintPictureToPdf(mono, out, "mono.bmp", 1, QPageSize(QPageSize::A4)), PrintDone);
    EXPECT_TRUE(Info(out).contains("595 x 842 pts"));

    const QImage page = Page(out, 36);
    ASSERT_FALSE(page.isNull());
    const int w = page.width(), h = page.height();
    // The picture spans the whole height and half the width, centred.
    const int printedWidth = h / 2;
    const int left = (w - printedWidth) / 2;
    auto grey = [&](int x, int y) { return qGray(page.pixel(x, y)); };
    // The probes sit 2 pixels inside the top and bottom edges, at a quarter of the picture's width
    // from its left.
    EXPECT_EQ(grey(left + printedWidth / 4, 2), 0);
    EXPECT_EQ(grey(left + printedWidth / 4, h - 3), 0);
    EXPECT_EQ(grey(left + printedWidth * 3 / 4, h / 2), 255);
    EXPECT_EQ(grey(left - 4, h / 2), 255);  // paper left of the picture
    EXPECT_EQ(grey(left + 4, h / 2), 0);
}

TEST_F(PrintToPdfTest, PaletteColoursArePrintedAsThePaletteSays)
{
    PaletteTriplets palette{};
    palette[0] = 255;            // index 0 red
    palette[3 * 7 + 2] = 255;    // index 7 blue
    // A 2 x 1 picture on A4 portrait is limited by the page width, so across the middle row each
    // half of the page shows one pixel.
    ImageBuffer picture = CreateImageBuffer(2, 1, &palette, 8);
    SetImagePixel(picture.Data(), 0, 0, 0);
    SetImagePixel(picture.Data(), 1, 0, 7);
    const QString out = home.filePath("palette.pdf");
    ASSERT_EQ(PrintPictureToPdf(picture, out, "palette.gif", 1, QPageSize(QPageSize::A4)), PrintDone);
    QProcess p;
    // Without -gray, pdftoppm writes colour to a .ppm file.
    p.start(pdftoppm, {"-r", "20", "-singlefile", out, home.filePath("colour")});
    p.waitForFinished(30000);
    const QImage page(home.filePath("colour.ppm"));
    ASSERT_FALSE(page.isNull());
    const int y = page.height() / 2;
    EXPECT_EQ(page.pixel(page.width() / 4, y) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(page.pixel(page.width() * 3 / 4, y) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(PrintToPdfTest, DocumentThatCannotBeStartedFailsAndDropsTheRemainingCopies)
{
    ImageBuffer picture = CreateImageBuffer(10, 10, nullptr, 24);
    // The folder named missing does not exist, so the first copy cannot start, and no second file
    // is made.
    EXPECT_EQ(PrintPictureToPdf(picture, home.filePath("missing/out.pdf"), "x", 2, QPageSize(QPageSize::A4)),
              PrintResourceError);
    EXPECT_FALSE(QFile::exists(home.filePath("missing/out-2.pdf")));

    // The second copy cannot be started: the first is kept, the third never tried.
    int begun = 0;
    std::unique_ptr<QPdfWriter> writer;
    PrintDocuments documents;
    // begin receives copies numbered from 1 and returns that copy's device, or null to fail it;
    // finish releases the writer after each copy.
    documents.begin = [&](int copy) -> QPagedPaintDevice* {
        ++begun;
        if (copy == 2)
            return nullptr;
        writer = std::make_unique<QPdfWriter>(home.filePath(QString("copy%1.pdf").arg(copy)));
        return writer.get();
    };
    documents.finish = [&](int) {
        writer.reset();
        return true;
    };
    EXPECT_EQ(PrintPictureCopies(picture, 3, documents), PrintResourceError);
    // Copy 3 was never begun, and copy 1 is a readable PDF.
    EXPECT_EQ(begun, 2);
    EXPECT_TRUE(Info(home.filePath("copy1.pdf")).contains("Pages:"));
}

} // namespace
