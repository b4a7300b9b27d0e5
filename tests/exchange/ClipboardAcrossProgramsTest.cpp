// The clipboard between Vexley and another program (xclip) on a real X server:
// run under xvfb-run on the xcb platform.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "exchange/Clipboard.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"
#include "support/FrameTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Runs a program while this one keeps serving its clipboard; its standard output.
QByteArray Run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    QEventLoop loop;
    // Quitting on finished or after 10 seconds bounds the wait, and the nested loop keeps
    // processing events, which a blocking waitForFinished would not, so this process can still
    // answer xclip's request for the clipboard it owns.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    // Input is written only when given, and the write channel is closed so the program sees where
    // it ends.
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    loop.exec();
    // After a timeout this returns whatever output arrived, possibly none, which the callers'
    // checks then reject.
    return process.readAllStandardOutput();
}

} // namespace

class ClipboardAcrossProgramsTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;

private slots:
    void initTestCase()
    {
        // Both an X server and the xclip program are needed; without either the tests are skipped
        // rather than failed.
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        if (QStandardPaths::findExecutable("xclip").isEmpty())
            QSKIP("needs xclip");
    }

    void init()
    {
        // Every picture starts as a 60 by 40 fill of 0x0000FF, which holds red in its low byte and
        // which the clipboard therefore shows as 0xFF0000.
        ImageBuffer picture = CreateImageBuffer(60, 40, nullptr, 24);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                SetImagePixel(picture.Data(), x, y, 0x0000FF);
        OpenFrame(frame, box, task, std::move(picture));
    }

    void cleanup() { CloseFrame(frame); }

    void anotherProgramReadsALassoAsAPngWithAlpha()
    {
        box->Command(ToolLasso);
        auto* lasso = qobject_cast<QWidget*>(task->Task().overlay.data());
        // The triangle's bounding box is 30 by 30, the size of the copied PNG; (8, 8) lies inside
        // it and (29, 29) beyond its long side, where alpha must be 0.
        const QList<QPoint> path = {{5, 5}, {35, 5}, {5, 35}};  // a triangle
        Send(lasso, QEvent::MouseButtonPress, path[0], Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& p : path.mid(1))
            Send(lasso, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        Send(lasso, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
        frame->Command(CmdCopy);
        const QByteArray png = Run("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
        // The output has to begin as a PNG file does, showing xclip received the image/png data.
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(png, "PNG");
        QCOMPARE(image.size(), QSize(30, 30));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(8, 8)), 255);
        QCOMPARE(image.pixel(8, 8) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(qAlpha(image.pixel(29, 29)), 0);
    }

    void aPngWithAlphaFromAnotherProgramPastesAsAWandFragment()
    {
        QImage image(6, 4, QImage::Format_ARGB32);
        image.fill(qRgba(0, 255, 0, 255));
        image.setPixel(0, 0, qRgba(0, 0, 0, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        // Nothing of ours may be mistaken for what xclip offers.
        QGuiApplication::clipboard()->clear();
        // The clipboard change is seen asynchronously, so the check polls until the format has
        // gone.
        QTRY_VERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
        // xclip goes on in the background serving the clipboard until another program takes it.
        QProcess writer;
        writer.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-i"});
        writer.write(png);
        writer.closeWriteChannel();
        // The wait covers only the started xclip; the Paste action and the image/png format appear
        // later, hence the polling checks.
        QVERIFY(writer.waitForFinished(10000));
        QTRY_VERIFY(frame->Action(CmdPaste)->isEnabled());
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
        frame->Command(CmdPaste);
        const Fragment* pasted = FloatingFragment(task);
        QVERIFY(pasted);
        QCOMPARE(pasted->kind, int(SelectionWand));
        // Switching to the pen commits the floating fragment, so (0, 0), which was transparent,
        // keeps the picture's red and (1, 0) takes the green.
        box->Command(ToolPen);
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 0, 0), 0x0000FF);  // transparent: the picture shows
        QCOMPARE(GetImagePixel(task->Task().picture.Data(), 1, 0), 0x00FF00);

        // Paste as new makes a further task window from the same clipboard image.
        frame->Command(CmdPasteAsNew);
        QCOMPARE(frame->TaskWindows().last()->windowTitle(), QString("Image from clipboard"));
    }
};

QTEST_MAIN(ClipboardAcrossProgramsTest)
#include "ClipboardAcrossProgramsTest.moc"
