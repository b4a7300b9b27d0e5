// The edit commands through the real frame and the process's clipboard.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "exchange/Clipboard.h"
#include "files/ImageFiles.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"
#include "support/DialogTestSupport.h"
#include "support/FrameTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Pixel values hold red in the low byte, so Red is 0x0000FF here while the clipboard reports it as
// 0xFF0000.
constexpr std::uint32_t Red = 0x0000FF, White = 0xFFFFFF;

// White with a red square at (10, 10)-(20, 20).
ImageBuffer Picture()
{
    // The upper bounds are exclusive, so the square covers columns and rows 10 to 19.
    ImageBuffer picture = CreateImageBuffer(60, 40, nullptr, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            SetImagePixel(picture.Data(), x, y, x >= 10 && x < 20 && y >= 10 && y < 20 ? Red : White);
    return picture;
}

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;
    QTemporaryDir folder;

    // Reads the task's current picture, so it sees only what is committed at the moment of the
    // call.
    std::int64_t At(int x, int y) const { return GetImagePixel(task->Task().picture.Data(), x, y); }
    // Null when the task has no overlay widget, which the cut test waits for after the selection
    // is taken away.
    QWidget* Overlay() const { return qobject_cast<QWidget*>(task->Task().overlay.data()); }

    // A triangular lasso whose right angle lies on the red square's top-left corner.
    void SelectLasso()
    {
        box->Command(ToolLasso);
        QWidget* lasso = Overlay();
        // The path's bounding box runs from 6 to 24 on both axes, so the copied image must be 18
        // by 18.
        const QList<QPoint> path = {{6, 6}, {24, 6}, {6, 24}};
        Send(lasso, QEvent::MouseButtonPress, path[0], Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& p : path.mid(1))
            Send(lasso, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        Send(lasso, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
    }

private slots:
    void init()
    {
        OpenFrame(frame, box, task, Picture());
    }

    void cleanup()
    {
        CloseFrame(frame);
        DropDialogWatches();
    }

    void aCopiedLassoCarriesItsOutlineAsAlpha()
    {
        SelectLasso();
        QVERIFY(FloatingFragment(task));
        frame->Command(CmdCopy);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat("image/png"));
        const QImage image = QImage::fromData(data->data("image/png"));
        QCOMPARE(image.size(), QSize(18, 18));
        QVERIFY(image.hasAlphaChannel());
        // Image (6, 6) is picture (12, 12), inside both the square and the lasso; (1, 1) is
        // picture (7, 7), white and inside; (17, 17) lies beyond the triangle's long side.
        QCOMPARE(qAlpha(image.pixel(6, 6)), 255);
        QCOMPARE(image.pixel(6, 6) & 0xFFFFFF, 0xFF0000u);  // red as the clipboard has it
        QCOMPARE(qAlpha(image.pixel(1, 1)), 255);
        QCOMPARE(image.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(qAlpha(image.pixel(17, 17)), 0);  // outside the lasso
        QVERIFY(frame->Action(CmdPaste)->isEnabled());
        QVERIFY(frame->Action(CmdPasteAsNew)->isEnabled());
    }

    void cutTakesTheSelectionAwayAndPasteBringsItBack()
    {
        box->Command(ToolRectSelect);
        // The press goes to the viewport, but the move and release go to the overlay the press
        // creates, so the end point is mapped into overlay coordinates.
        Send(task->viewport(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        const QPoint end = Overlay()->mapFrom(task->viewport(), QPoint(20, 20));
        Send(Overlay(), QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        Send(Overlay(), QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        QVERIFY(FloatingFragment(task));
        frame->Command(CmdCut);
        // The overlay may not vanish at once, so the check polls before confirming the cut area is
        // white.
        QTRY_VERIFY(!Overlay());
        QCOMPARE(At(12, 12), White);

        frame->Command(CmdPaste);
        const Fragment* pasted = FloatingFragment(task);
        QVERIFY(pasted);
        QCOMPARE(pasted->kind, int(SelectionRectangle));
        // The 10 by 10 fragment is pasted at the picture's top-left corner and the rectangle tool
        // becomes current.
        QCOMPARE(Overlay()->geometry(), QRect(0, 0, 10, 10));
        QCOMPARE(task->Task().tool, int(ToolRectSelect));
        // Choosing the pen commits the floating fragment into the picture.
        box->Command(ToolPen);
        QCOMPARE(At(0, 0), Red);
        QCOMPARE(At(9, 9), Red);
        frame->Command(CmdUndo);  // the paste had its own undo level
        QCOMPARE(At(0, 0), White);
    }

    void aPictureWithAlphaPastesAsAWandFragment()
    {
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(qRgba(0, 255, 0, 255));
        image.setPixel(0, 0, qRgba(0, 0, 0, 0));
        QGuiApplication::clipboard()->setImage(image);
        frame->Command(CmdPaste);
        const Fragment* pasted = FloatingFragment(task);
        QVERIFY(pasted);
        QCOMPARE(pasted->kind, int(SelectionWand));
        QCOMPARE(Overlay()->objectName(), QString("TamskPaintWand"));
        QTRY_COMPARE(task->Task().tool, int(ToolWand));
        frame->Command(CmdGridActive);  // another command leaves it floating
        box->Command(ToolPen);
        QCOMPARE(At(0, 0), White);      // transparent: the picture shows
        QCOMPARE(At(1, 0), 0x00FF00);
    }

    void pasteAsNewDocumentMakesAWindowOfTheClipboardPicture()
    {
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        QGuiApplication::clipboard()->setImage(image);
        const int before = static_cast<int>(frame->TaskWindows().size());
        frame->Command(CmdPasteAsNew);
        QCOMPARE(static_cast<int>(frame->TaskWindows().size()), before + 1);
        TamskPaintTask* made = frame->TaskWindows().last();
        QCOMPARE(made->SubWindow()->windowTitle(), QString("Image from clipboard"));
        QCOMPARE(ImageWidth(made->Task().picture.Data()), 5);
        // qRgb(1, 2, 3) comes back as 0x030201, with red in the low byte.
        QCOMPARE(GetImagePixel(made->Task().picture.Data(), 4, 2), 0x030201);
    }

    void textOnTheClipboardPastesIntoATextBox()
    {
        QGuiApplication::clipboard()->setText("words");
        // Text can go into a text box but cannot make a new picture, so only Paste is enabled.
        QVERIFY(!frame->Action(CmdPasteAsNew)->isEnabled());
        QVERIFY(frame->Action(CmdPaste)->isEnabled());
        frame->Command(CmdPaste);
        QVERIFY(!FloatingFragment(task));
        QVERIFY(Overlay());
        QCOMPARE(Overlay()->objectName(), QString("TamskPaintText"));
        QCOMPARE(task->Task().tool, int(ToolText));
        box->Command(ToolPen);  // the box commits: the words land at the top-left
        // Glyph pixels depend on the font, so the test looks only for some non-white pixel in the
        // top-left 40 by 30 area.
        bool inked = false;
        for (int x = 0; x < 40 && !inked; ++x)
            for (int y = 0; y < 30 && !inked; ++y)
                inked = At(x, y) != White;
        QVERIFY(inked);
        // One undo removes the text and restores the original: the square is still red and the
        // area to its left white.
        frame->Command(CmdUndo);
        QCOMPARE(At(12, 12), Red);
        QCOMPARE(At(2, 12), White);

        auto message = AnswerMessage();
        // Running Paste as new on text anyway must report an error and open no window.
        frame->Command(CmdPasteAsNew);
        QCOMPARE(*message, QString("There has been an error accessing the clipboard."));
        QTRY_COMPARE(frame->TaskWindows().size(), 1);
    }

    void nothingUsableOnTheClipboardSaysSo()
    {
        // A format the program does not understand must fail with a message and leave no fragment.
        auto* data = new QMimeData;
        data->setData("application/x-nothing-usable", "1");
        QGuiApplication::clipboard()->setMimeData(data);
        auto message = AnswerMessage();
        frame->Command(CmdPaste);
        QCOMPARE(*message, QString("There has been an error accessing this block."));
        QVERIFY(!FloatingFragment(task));
    }

    void copyToKeepsTheOutlineWhereTheFormatCan()
    {
        SelectLasso();
        const QString png = folder.filePath("lasso.png"), jpg = folder.filePath("lasso.jpg");
        // Each CopyTo asks the handler for a path, so the one selection is written once as PNG and
        // once as JPEG.
        for (const QString& path : {png, jpg}) {
            AskCopyToPathHandler = [path](TamskPaintTask*, const QString&) { return path; };
            frame->Command(CmdCopyTo);
        }
        const ImageBuffer withAlpha = ReadImageFile(png);
        QVERIFY(withAlpha);
        QCOMPARE(ImageDepth(withAlpha.Data()), 32);
        // The top byte of a 32-bit pixel is read as alpha: 0 outside the lasso, 255 inside.
        QCOMPARE(GetImagePixel(withAlpha.Data(), 17, 17) >> 24, 0);
        QCOMPARE(GetImagePixel(withAlpha.Data(), 6, 6) >> 24, 255);
        const ImageBuffer flat = ReadImageFile(jpg);
        QVERIFY(flat);
        // JPEG has no alpha, so the outside is filled instead of made transparent and the file
        // reads back at depth 24.
        QCOMPARE(ImageDepth(flat.Data()), 24);
        QVERIFY((GetImagePixel(flat.Data(), 17, 17) & 0xFF) > 240);  // the paper colour, near enough for JPEG
        QVERIFY(FloatingFragment(task));  // still floating
    }

    void aDamagedFileInPasteFromChangesNothing()
    {
        const QString path = folder.filePath("damaged.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file starts with a valid PNG signature followed by junk, so it is taken as PNG but
        // fails to decode.
        file.write("\x89PNG\r\n\x1a\n this is not a picture");
        file.close();
        AskPasteFromPathHandler = [path](TamskPaintTask*) { return path; };
        // The level count is kept to show that a failed paste pushes no undo level.
        const int levels = task->Task().undo.count;
        auto message = AnswerMessage();
        frame->Command(CmdPasteFrom);
        QCOMPARE(*message, QString("Error reading file"));
        QVERIFY(!FloatingFragment(task));
        QCOMPARE(task->Task().undo.count, levels);
        QCOMPARE(At(12, 12), Red);
    }
};

QTEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
