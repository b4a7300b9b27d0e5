// The frame at a scale factor of 1.5: the screen check, the view and the mouse in
// device pixels, and new windows at the default zoom.
#include "app/Application.h"
#include "app/Commands.h"
#include "files/FileCommands.h"
#include "support/FrameTestSupport.h"
#include "tools/ToolIcons.h"

#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr QRgb Magenta = 0xFFFF00FF;

ImageBuffer Filled(int w, int h)
{
    ImageBuffer image = CreateImageBuffer(w, h, nullptr, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(image.Data(), x, y, 0xFF00FF);
    return image;
}

// The frame as the screen shows it, in device pixels.
QImage Screenshot(TamskPaint* frame)
{
    QApplication::processEvents();
    return frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixels of a colour and their bounding box.
int CountColour(const QImage& image, QRgb colour, QRect* box)
{
    int count = 0;
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) {
                ++count;
                r |= QRect(x, y, 1, 1);
            }
    *box = r;
    return count;
}

// The logical point of a widget that the platform reports for a client device pixel.
QPointF LogicalAt(const TamskPaintTask* task, const QWidget* w, QPoint clientDevice)
{
    const qreal r = task->Client()->devicePixelRatioF();
    const QPoint origin = ClientDeviceOrigin(task->Client());
    const QPointF window = QPointF(origin + clientDevice) / r;
    return window - QPointF(w->mapTo(w->window(), QPoint(0, 0)));
}

void SendAt(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class HighDensityTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(qFuzzyCompare(qApp->devicePixelRatio(), 1.5)); }

    void theScreenCheckCountsDevicePixels()
    {
        // The offscreen screen is 800 x 800 device pixels: logically narrower than 800.
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen->size().width() < 800);
        QCOMPARE(ScreenDeviceSize(screen), QSize(800, 800));
        QVERIFY(ScreenIsSuitable(ScreenDeviceSize(screen), 24));
        struct Case { QSize size; int depth; bool suitable; } cases[] = {
            {{1920, 1080}, 24, true}, {{800, 600}, 16, true}, {{799, 600}, 24, false},
            {{800, 599}, 32, false},  {{1920, 1080}, 8, false},
        };
        for (const Case& c : cases)
            QVERIFY2(ScreenIsSuitable(c.size, c.depth) == c.suitable, qPrintable(QString::number(c.size.width())));
    }

    // At 100 percent a 200 x 150 picture is 200 x 150 device pixels on the screen; at
    // 400 percent a pen click on a device pixel paints the picture pixel drawn there.
    void theViewAndThePenWorkInDevicePixels()
    {
        TamskPaint* frame = nullptr;
        TamskPaintToolbox* box = nullptr;
        TamskPaintTask* task = nullptr;
        OpenFrame(frame, box, task, Filled(200, 150));
        // The screen is only some 533 logical pixels high: the single column of tools
        // would run off it, so the box lays them out in two.
        QVERIFY(box->height() <= QGuiApplication::primaryScreen()->availableGeometry().height());
        QCOMPARE(Config.ToolBoxMode, 2u);
        QCOMPARE(task->Task().view.zoomIndex, ZoomIndex100);
        QCOMPARE(task->PictureClientRect(), QRect(0, 0, 200, 150));
        QRect shown;
        QCOMPARE(CountColour(Screenshot(frame), Magenta, &shown), 200 * 150);
        QCOMPARE(shown.size(), QSize(200, 150));

        task->SetZoomIndex(7);  // 400 percent
        task->Task().settings.penSize = 1;
        SwitchTool(task, ToolPen);
        auto* pen = qobject_cast<ToolOverlay*>(task->Task().overlay.data());
        QVERIFY(pen);
        // Picture pixel (7, 5) covers client device pixels 28..31 and 20..23: press on
        // the last of them, where a logical mapping would already be one pixel on.
        const QPointF at = LogicalAt(task, pen, QPoint(31, 23));
        SendAt(pen, QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendAt(pen, QEvent::MouseButtonRelease, at, Qt::NoButton);
        const std::uint8_t* dib = task->Task().picture.Data();
        // The smallest pen is 2 x 2 from the pressed pixel: nothing above or left of it.
        QCOMPARE(GetImagePixel(dib, 7, 5), std::int64_t(0));
        for (QPoint n : {QPoint(6, 5), QPoint(7, 4), QPoint(6, 4)})
            QCOMPARE(GetImagePixel(dib, n.x(), n.y()), std::int64_t(0xFF00FF));

        // On the screen the pressed pixel starts exactly at device pixel (28, 20), four
        // device pixels per picture pixel.
        QRect black;
        const QImage client = Screenshot(frame).copy(QRect(ClientDeviceOrigin(task->Client()), task->ClientSize()));
        QCOMPARE(CountColour(client, 0xFF000000, &black), 8 * 8);
        QCOMPARE(black, QRect(28, 20, 8, 8));
        CloseFrame(frame);
    }

    // Tool buttons and cursors are drawn for the device pixels they cover, not stretched.
    void iconsAndCursorsAreDrawnAtTheRatio()
    {
        for (qreal ratio : {1.0, 1.5, 2.0}) {
            for (int tool : {ToolRectSelect, ToolPen, ToolText}) {
                const QPixmap shown = ToolIcon(tool).pixmap(QSize(24, 24), ratio);
                const int side = qRound(24 * ratio);
                QCOMPARE(shown.size(), QSize(side, side));
                QImage drawn = ToolPixmap(tool, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                drawn.setDevicePixelRatio(shown.devicePixelRatio());
                QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
            }
        }
        const QPixmap cursor = ToolCursor(ToolPen).pixmap();
        QCOMPARE(cursor.devicePixelRatio(), 1.5);
        QCOMPARE(cursor.size(), QSize(48, 48));
    }

    // A picture opened as the user opens one comes up at DefaultViewMode.
    void openedPicturesStartAtTheDefaultZoom()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p400.png");
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Magenta);
        QVERIFY(picture.save(path));
        for (int mode : {ZoomIndex100, 4, 6}) {
            ResetConfigurationToDefaults();
            Config.StartMaximized = 0;
            Config.DefaultViewMode = static_cast<std::uint32_t>(mode);
            auto* frame = new TamskPaint;
            frame->resize(1200, 700);
            frame->show();
            InstallToolFramework();
            CreateToolBox(frame);
            InstallFileCommands(frame);
            frame->QueueCommandLinePath(path);
            QTRY_VERIFY(frame->CurrentTask());
            TamskPaintTask* task = frame->CurrentTask();
            QCOMPARE(task->Task().view.zoomIndex, mode);
            // The window shows the whole picture at that zoom where there is room.
            if (mode <= ZoomIndex100)
                QCOMPARE(task->PictureClientRect().size(),
                         QSize(ScaleToScreen(task->Task().view, 400), ScaleToScreen(task->Task().view, 300)));
            CloseFrame(frame);
        }
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    HighDensityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HighDensityTest.moc"
