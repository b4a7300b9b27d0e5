// Print (113) through the real frame and print dialog, and the remembered document
// properties through real task windows being closed and opened again.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "document/DocumentProperties.h"
#include "print/PrintCommand.h"
#include "tools/ToolFramework.h"
#include "support/DialogTestSupport.h"
#include "support/FrameTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QImage>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

ImageBuffer Blank(int width, int height)
{
    ImageBuffer picture = CreateImageBuffer(width, height, nullptr, 24);
    return picture;
}

// Returns what pdfinfo printed within at most 30 seconds; the result is empty if the tool could
// not run.
QString PdfInfo(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the print dialog was offered, and what was seen while the copies went out.
struct DialogWatch {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString outputFile;
    bool shown = false;
    bool help = false;
    QString statusTitle;
    bool statusVisible = false;

    // Sets a one-shot hook for the next print dialog. It records the printer's orientation, output
    // format and file name and whether a button named 1038 exists, then either rejects the dialog
    // or sets the copies and accepts. Each test calls Answer before frame->Command and reads the
    // fields after it.
    void Answer(TamskPaint* frame, bool accept, int copies)
    {
        OnNextDialog<QPrintDialog>([=, this](QPrintDialog* dialog) {
            shown = true;
            orientation = dialog->printer()->pageLayout().orientation();
            format = dialog->printer()->outputFormat();
            outputFile = dialog->printer()->outputFileName();
            help = dialog->findChild<QAbstractButton*>("1038") != nullptr;
            if (!accept) {
                dialog->reject();
                return;
            }
            if (auto* spin = dialog->findChild<QSpinBox*>("copies"))
                spin->setValue(copies);
            // Runs while the status window is up.
            QTimer::singleShot(0, [=, this] {
                if (auto* status = frame->findChild<QWidget*>("PrintFromViewStatus")) {
                    statusTitle = status->windowTitle();
                    statusVisible = status->isVisible();
                }
            });
            dialog->accept();
        });
    }
};

} // namespace

// Each test opens the frame through Open, and cleanup closes it, so one frame exists at a time.
class PrintCommandTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;
    // Holds the pictures' paths and the PDFs printed beside them; it is removed with the test
    // object.
    QTemporaryDir folder;

    // The frame with one task window for a file in the test's folder.
    void Open(const QString& name, ImageBuffer picture)
    {
        // OpenFrame's own 8 x 8 window is closed, and processEvents lets the close finish before
        // the window for the named file is created.
        OpenFrame(frame, box, task, Blank(8, 8));
        task->SubWindow()->close();
        QApplication::processEvents();
        task = frame->CreateTaskWindow(folder.filePath(name));
        QVERIFY(task);
        // No file is written at this path; the picture is attached to the task directly.
        AttachPicture(task->Task(), std::move(picture));
        task->Task().named = true;
        // Installing the print command and refreshing the document commands lets CmdPrint be
        // enabled, as the first test checks.
        InstallPrintCommand();
        frame->UpdateDocumentCommands();
    }

private slots:
    void initTestCase()
    {
        // Without pdfinfo the whole class is skipped. The floating-selection test also runs
        // pdftoppm.
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("poppler-utils are not installed");
    }

    void cleanup()
    {
        if (frame)
            CloseFrame(frame);
        frame = nullptr;
        // Hooks that were not used and remembered documents are cleared, so the next test starts
        // without them.
        DropDialogWatches();
        ForgetDocumentProperties();
    }

    void WidePictureIsOfferedInLandscapeAndEachCopyIsADocument()
    {
        // 2000 x 1000 is wider than tall, so the dialog offers landscape. Three copies go out as
        // three one-page PDFs, the later ones named with -2 and -3. 842 x 595 points is A4
        // landscape.
        Open("Harbour.png", Blank(2000, 1000));
        QVERIFY(frame->Action(CmdPrint)->isEnabled());
        DialogWatch watch;
        watch.Answer(frame, true, 3);
        frame->Command(CmdPrint);

        QVERIFY(watch.shown);
        QCOMPARE(watch.orientation, QPageLayout::Landscape);
        // No printer on this machine: the dialog starts on a PDF file beside the picture.
        QCOMPARE(watch.format, QPrinter::PdfFormat);
        QCOMPARE(watch.outputFile, folder.filePath("Harbour.pdf"));
        QVERIFY(watch.help);
        QCOMPARE(watch.statusTitle, QString("Harbour.png"));
        QVERIFY(watch.statusVisible);
        // The status window is gone once printing ends.
        QVERIFY(!frame->findChild<QWidget*>("PrintFromViewStatus"));
        for (const QString& name : {QString("Harbour.pdf"), QString("Harbour-2.pdf"), QString("Harbour-3.pdf")}) {
            const QString info = PdfInfo(folder.filePath(name));
            QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(name));
            QVERIFY2(info.contains("Page size:       842 x 595"), qPrintable(info));
        }
        QVERIFY(!QFile::exists(folder.filePath("Harbour-4.pdf")));
    }

    void SquarePictureIsOfferedInPortraitAndCancelPrintsNothing()
    {
        Open("Tile.png", Blank(300, 300));
        DialogWatch watch;
        // Rejecting the dialog prints nothing, so no PDF appears.
        watch.Answer(frame, false, 1);
        frame->Command(CmdPrint);
        QVERIFY(watch.shown);
        QCOMPARE(watch.orientation, QPageLayout::Portrait);
        QVERIFY(!QFile::exists(folder.filePath("Tile.pdf")));
    }

    void FloatingSelectionIsPrintedAsTheWindowShowsIt()
    {
        // Blue on the left half, white on the right; the blue square is selected and
        // dragged to the right, so the window shows white, then blue.
        ImageBuffer picture = Blank(40, 20);
        // Colours put red in the low byte, so 0xFF0000 is blue.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                SetImagePixel(picture.Data(), x, y, x < 20 ? 0xFF0000 : 0xFFFFFF);
        Open("Moved.png", std::move(picture));
        task->SizeTaskWindowToPicture();
        QApplication::processEvents();
        box->Command(ToolRectSelect);
        // With the rectangle tool, dragging from (0, 0) to (20, 20) selects the left 20 x 20
        // square as a floating overlay. Dragging the overlay by 20 pixels moves it to x 20.
        Drag(task->viewport(), task->viewport(), {{0, 0}, {20, 20}});
        auto* overlay = qobject_cast<QWidget*>(task->Task().overlay.data());
        QVERIFY(overlay);
        Drag(overlay, task->viewport(), {{10, 10}, {30, 10}});
        QCOMPARE(overlay->geometry(), QRect(20, 0, 20, 20));
        DialogWatch watch;
        watch.Answer(frame, true, 1);
        frame->Command(CmdPrint);
        QVERIFY(watch.shown);
        QVERIFY(task->Task().overlay);  // printing commits nothing

        QProcess render;
        // pdftoppm at 20 dpi writes page-1.png. The middle row is sampled at a quarter and at
        // three quarters of the width.
        render.start(QStandardPaths::findExecutable("pdftoppm"),
                     {"-r", "20", "-png", folder.filePath("Moved.pdf"), folder.filePath("page")});
        QVERIFY(render.waitForFinished(30000));
        const QImage page(folder.filePath("page-1.png"));
        QVERIFY(!page.isNull());
        // The picture spans the page's width in landscape, centred.
        const int y = page.height() / 2;
        QCOMPARE(page.pixelColor(page.width() / 4, y), QColor(Qt::white));
        QCOMPARE(page.pixelColor(page.width() * 3 / 4, y), QColor(Qt::blue));
    }

    void ClosedDocumentReopensWithItsSettings()
    {
        Open("Garden.png", Blank(40, 30));
        // Remembered document properties are read from a file inside the temporary folder.
        LoadDocumentProperties(folder.filePath("BlockObjectCache.bin"));
        TaskData& t = task->Task();
        t.settings.opacity = 77;
        t.settings.brushSize = 33;
        t.paintColour = 0x2040A0;
        t.grid.active = 1;
        t.grid.horizontal = 16;
        // Closing the window records its settings, which makes one remembered document.
        task->SubWindow()->close();
        QApplication::processEvents();
        QCOMPARE(RememberedDocuments().size(), std::size_t(1));

        // Opened again under another letter case.
        TamskPaintTask* again = frame->CreateTaskWindow(folder.filePath("GARDEN.PNG"));
        QVERIFY(again);
        AttachPicture(again->Task(), Blank(40, 30));
        QCOMPARE(again->Task().settings.opacity, 77);
        QCOMPARE(again->Task().settings.brushSize, 33);
        QCOMPARE(again->Task().paintColour, 0x2040A0u);
        QCOMPARE(again->Task().grid.active, 1);
        QCOMPARE(again->Task().grid.horizontal, 16);

        // Switched off in Setup: closing stores nothing more.
        Config.RememberBlockObjectEnable = 0;
        TamskPaintTask* other = frame->CreateTaskWindow(folder.filePath("Other.png"));
        QVERIFY(other);
        other->SubWindow()->close();
        QApplication::processEvents();
        QCOMPARE(RememberedDocuments().size(), std::size_t(1));
    }
};

// QTEST_MAIN builds main for the QObject test class. The class is declared in this source, so its
// meta-object code comes from the included moc file.
QTEST_MAIN(PrintCommandTest)
#include "PrintCommandTest.moc"
