/*
 * Drives a real TamskPaint frame through Qt Test to check its status bar colour swatches, its tool
 * bar buttons and lists, and the picture modes of the workspace background. Before each test, init
 * puts the global Config back to defaults, then each test builds a frame, opens picture task
 * windows and acts through posted messages and the frame's command handler tables. Results are
 * read back by grabbing widget pixels. For posted work, a plain QCOMPARE first shows nothing has
 * happened yet, then QTRY_COMPARE waits for the event loop to deliver it.
 */
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/SetupDialog.h"
#include "app/StatusBar.h"
#include "app/ToolBar.h"
#include "app/WorkspaceBackground.h"
#include "document/TaskWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Opaque ARGB values, so pixels of the saved and grabbed picture compare equal to them directly.
constexpr QRgb Red = 0xFFFF0000, Blue = 0xFF0000FF;

// Refreshing the document commands at the end lets tool bar buttons reflect the new window before
// the caller checks them.
TamskPaintTask* NewPictureWindow(TamskPaint& frame, ImageBuffer picture)
{
    TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
    AttachPicture(task->Task(), std::move(picture));
    task->SizeTaskWindowToPicture();
    frame.UpdateDocumentCommands();
    return task;
}

// Takes the middle pixel of a rendered grab, which for a swatch is its fill, clear of any border.
QRgb Centre(QWidget* w)
{
    const QImage shot = w->grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2);
}

// Colour values keep red in the low byte and blue in bits 16 to 23, so 0x336699 becomes qRgb(0x99,
// 0x66, 0x33).
QRgb FromColourValue(std::uint32_t c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Red with a blue top-left pixel, so the corner shows where the picture landed.
QString WriteMarkedPicture(const QString& path, int w, int h)
{
    // Format_RGB32 has no alpha, so the saved PNG is opaque, which the background tests count on.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Red);
    image.setPixel(0, 0, Blue);
    return image.save(path, "PNG") ? path : QString();
}

} // namespace

class BarsTest : public QObject {
    Q_OBJECT
private slots:
    // Config is global and shared by every test, so resetting it here keeps one test's settings
    // from reaching the next.
    void init()
    {
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
        Config.MDIClientBackground = 0;
    }

    void swatchesShowTheTaskColoursOnRefresh()
    {
        TamskPaint frame;
        frame.show();
        auto* bar = frame.findChild<TamskPaintStatusBar*>("TamskPaintStatusBar");
        QVERIFY(bar);
        QCOMPARE(frame.statusBar(), bar);
        // The swatches are found by object name; 504 and 505 are only checked to exist.
        QWidget* paint = bar->findChild<QWidget*>("501");
        QWidget* fill = bar->findChild<QWidget*>("502");
        QWidget* paper = bar->findChild<QWidget*>("503");
        QVERIFY(paint && fill && paper && bar->findChild<QWidget*>("505") && bar->findChild<QWidget*>("504"));
        // Colour of a swatch with no task window, compared again after every window is closed.
        const QRgb face = Centre(paint);

        TamskPaintTask* task = NewPictureWindow(frame, CreateImageBuffer(32, 32, nullptr, 24));
        TaskData& t = task->Task();
        // Under FromColourValue's byte order these are red paint, green paper and blue fill.
        t.paintColour = 0x0000FF;
        t.paperColour = 0x00FF00;
        t.fillColour = 0xFF0000;
        frame.RefreshStatusBar();
        QTRY_COMPARE(Centre(paint), qRgb(255, 0, 0));
        QCOMPARE(Centre(paper), qRgb(0, 255, 0));
        QCOMPARE(Centre(fill), qRgb(0, 0, 255));

        // The swatches show what the last 1125 found, not the record as it is now.
        t.paintColour = 0x336699;
        QCOMPARE(Centre(paint), qRgb(255, 0, 0));
        // Until this posted message is handled, the swatch still shows the red read by the last
        // refresh.
        PostWindowMessage(bar, MsgStart);
        QTRY_COMPARE(Centre(paint), FromColourValue(0x336699));

        // On a palette picture the colours are indexes into its palette.
        PaletteTriplets triplets{};
        // Fills every palette entry with computed triplets so index 3 has to be looked up, not
        // taken as a colour.
        for (int i = 0; i < 256; ++i) {
            triplets[i * 3] = std::uint8_t(i);
            triplets[i * 3 + 1] = std::uint8_t(255 - i);
            triplets[i * 3 + 2] = std::uint8_t(i * 7);
        }
        // Entry 3 is bytes 9 to 11, so paint index 3 must show as (10, 200, 30).
        triplets[9] = 10, triplets[10] = 200, triplets[11] = 30;
        TamskPaintTask* paletted = NewPictureWindow(frame, CreateImageBuffer(16, 16, &triplets, 8));
        QCOMPARE(paletted->Task().imageKind, KindPaletteColour);
        paletted->Task().paintColour = 3;
        frame.RefreshStatusBar();
        QTRY_COMPARE(Centre(paint), qRgb(10, 200, 30));

        // A click runs the task's command, posted.
        int chosen = 0;
        // The handler records the command only when it is called with the palette picture's
        // window, the one opened last.
        TamskPaint::TaskCommandHandlers[CmdColourPaper] = [&chosen](TamskPaintTask* on) {
            chosen = on->Task().imageKind == KindPaletteColour ? CmdColourPaper : -1;
        };
        QTest::mouseClick(paper, Qt::LeftButton);
        // The click only posts the command, so the handler has not run until events are processed.
        QCOMPARE(chosen, 0);
        QTRY_COMPARE(chosen, int(CmdColourPaper));
        TamskPaint::TaskCommandHandlers.erase(CmdColourPaper);

        // No task window, no colours.
        for (TamskPaintTask* each : frame.TaskWindows())
            each->Task().modified = false;
        // With every modified flag cleared above, closing all task windows is expected to succeed.
        QVERIFY(frame.CloseAllTaskWindows());
        QTRY_COMPARE(Centre(paint), face);
    }

    void toolBarButtonsInOrderFollowTheDocumentCommands()
    {
        // Soft buttons make the tool buttons auto-raise, which the end of the test turns off
        // again.
        Config.SoftButtons = 1;
        TamskPaint frame;
        frame.show();
        auto* bar = frame.findChild<TamskPaintBar*>("TamskPaintBar");
        QVERIFY(bar);

        const QList<std::pair<int, QString>> buttons = {
            {58, "Loads a graphic from disk."},
            {57, "Saves the current graphic to disk."},
            {50, "Undoes the most recent drawing operation."},
            {60, "Redoes the drawing operation that Undo took back."},
            {51, "Toggles the magnetic grid. (Shift for grid settings.)"},
            {53, "Edits the current shadow parameters."},
            {54, "Allows Vexley's options to be configured."},
            {62, "Displays the manual document"},
            {55, "Exits Vexley (Shift to save current options)."},
        };
        // Lists the bar in order: "|" for a separator, a widget's object name, or "gap" for a
        // widget with no name.
        QStringList order;
        for (QAction* a : bar->actions())
            if (a->isSeparator())
                order << "|";
            else if (QWidget* w = bar->widgetForAction(a))
                order << (w->objectName().isEmpty() ? QStringLiteral("gap") : w->objectName());
        // Nine command buttons with an unnamed widget before 54, a separator, then the widgets
        // named 701, 20702 and 702.
        QCOMPARE(order.join(' '), QStringLiteral("58 57 50 60 51 53 gap 54 62 55 | 701 20702 702"));
        for (const auto& [id, tip] : buttons)
            QCOMPARE(bar->Button(id)->toolTip(), tip);

        // One character per button in the order of the list below, '1' when enabled.
        const auto enabled = [bar] {
            QString s;
            for (int id : {58, 57, 50, 60, 51, 53, 54, 62, 55})
                s += bar->Button(id)->isEnabled() ? '1' : '0';
            return s;
        };
        // With no task window only 58, 54, 62 and 55 are enabled.
        QCOMPARE(enabled(), QStringLiteral("100000111"));
        TamskPaintTask* task = NewPictureWindow(frame, CreateImageBuffer(32, 32, nullptr, 24));
        // A task window enables 57, 51 and 53 as well.
        QCOMPARE(enabled(), QStringLiteral("110011111"));  // nothing to undo or redo yet
        PushUndo(task->Task());
        frame.UpdateDocumentCommands();
        // After PushUndo, 50 turns on while 60 stays off.
        QCOMPARE(enabled(), QStringLiteral("111011111"));

        // A click reaches the frame as a posted command.
        int shadows = 0;
        TamskPaint::FrameCommandHandlers[CmdShadows] = [&shadows](TamskPaint*) { ++shadows; };
        // Like the status bar swatches, the button posts its command, hence the wait.
        bar->Button(CmdShadows)->click();
        QCOMPARE(shadows, 0);
        QTRY_COMPARE(shadows, 1);
        TamskPaint::FrameCommandHandlers.erase(CmdShadows);

        // The zoom list's steps come from string 230 and set the task window's zoom.
        QComboBox* zoom = bar->ZoomList();
        QCOMPARE(zoom->count(), 10);
        QCOMPARE(zoom->itemText(0), QStringLiteral("10 percent"));
        QCOMPARE(zoom->itemText(9), QStringLiteral("1600 percent"));
        // Emitting activated as if the eighth step were picked sets the task window's zoomIndex to
        // the same index.
        emit zoom->activated(7);
        QCOMPARE(task->Task().view.zoomIndex, 7);
        QCOMPARE(bar->BlendList()->count(), 23);

        // After Setup the buttons take the soft-button setting again.
        QVERIFY(bar->Button(CmdOpen)->autoRaise());
        Config.SoftButtons = 0;
        // The check follows at once with no wait, so this message takes effect before it returns.
        SendWindowMessage(bar, MsgRedrawButtons);
        QVERIFY(!bar->Button(CmdOpen)->autoRaise());
    }

    void backgroundModesPlaceThePicture()
    {
        QTemporaryDir dir;
        // A 10 by 6 picture whose only blue pixel is (0, 0).
        const QString marked = WriteMarkedPicture(dir.filePath("marked.png"), 10, 6);
        QVERIFY(!marked.isEmpty());
        Config.MDIClientImage = marked;
        // Green, and checked below to differ from the workspace colour, so each mode's fill is
        // told apart.
        Config.MDIClientColor = 0x00FF00;

        TamskPaint frame;
        frame.resize(800, 600);
        frame.show();
        QWidget* viewport = frame.Workspace()->viewport();
        const QRgb workspace = frame.Workspace()->background().color().rgb();
        QVERIFY(workspace != qRgb(0, 255, 0));
        const int cw = viewport->width(), ch = viewport->height();
        QVERIFY(cw > 100 && ch > 100);

        struct Case {
            int mode;
            QPoint origin;  // where the picture's top-left pixel lands
        };
        // Expected top-left corners per mode. For a 781 by 541 viewport, mode 2 gives ((781 - 10)
        // / 2, (541 - 6) / 2) = (385, 267).
        const Case cases[] = {
            {2, {(cw - 10) / 2, (ch - 6) / 2}}, {3, {0, 0}}, {4, {0, ch - 6}}, {5, {cw - 10, 0}},
            {6, {cw - 10, ch - 6}}, {7, {20, 18}}, {9, {(cw - 10) / 2, (ch - 6) / 2}}, {13, {cw - 10, ch - 6}},
            {14, {30, 12}},
        };
        for (const Case& c : cases) {
            Config.MDIClientBackground = std::uint32_t(c.mode);
            const QImage shot = viewport->grab().toImage();
            const QString mode = QString::number(c.mode);
            QVERIFY2(shot.pixel(c.origin) == Blue, qPrintable(mode));
            QVERIFY2(shot.pixel(c.origin + QPoint(1, 1)) == Red, qPrintable(mode));
            // An opaque picture lies on the workspace's colour, even in the modes of MDIClientColor.
            if (c.mode == 7 || c.mode == 14) {
                QVERIFY2(shot.pixel(15, 9) == Red && shot.pixel(cw - 1, ch - 1) != workspace, qPrintable(mode));
            } else {
                // For centred modes (2, 2) lies outside the picture; for the corner modes the
                // viewport centre does.
                const bool centred = c.mode == 2 || c.mode == 9;
                QVERIFY2(shot.pixel(centred ? QPoint(2, 2) : QPoint(cw / 2, ch / 2)) == workspace, qPrintable(mode));
            }
        }

        // Stretched to the whole area whatever the proportions.
        Config.MDIClientBackground = 8;
        QImage shot = viewport->grab().toImage();
        // Stretching the 10 by 6 picture makes its blue pixel cover about a tenth of each side, so
        // (cw / 30, ch / 30) falls inside it.
        QCOMPARE(shot.pixel(cw / 30, ch / 30), Blue);
        for (QPoint corner : {QPoint(cw - 2, 2), QPoint(2, ch - 2), QPoint(cw - 2, ch - 2)})
            QCOMPARE(shot.pixel(corner), Red);

        // Mode 1 fills with MDIClientColor alone; mode 0 leaves the workspace's own colour.
        Config.MDIClientBackground = 1;
        QCOMPARE(viewport->grab().toImage().pixel(cw / 2, ch / 2), qRgb(0, 255, 0));
        Config.MDIClientBackground = 0;
        QCOMPARE(viewport->grab().toImage().pixel(cw / 2, ch / 2), workspace);
    }

    void translucentPictureIsFlattenedOverTheModesColour()
    {
        QTemporaryDir dir;
        QImage half(8, 8, QImage::Format_ARGB32);
        half.fill(qRgba(255, 255, 255, 128));
        QVERIFY(half.save(dir.filePath("half.png"), "PNG"));
        Config.MDIClientImage = dir.filePath("half.png");
        Config.MDIClientColor = 0x0000FF;

        TamskPaint frame;
        frame.resize(800, 600);
        frame.show();
        QWidget* viewport = frame.Workspace()->viewport();
        const QColor workspace = frame.Workspace()->background().color();
        // White at alpha 128 over a channel with integer division: over(0) is 128 and over(255) is
        // 128 + 127 = 255.
        const auto over = [](int background) { return 255 * 128 / 255 + background * 127 / 255; };

        Config.MDIClientBackground = 2;
        QImage shot = viewport->grab().toImage();
        // Mode 2 fills outside the picture with MDIClientColor, 0x0000FF, which is red in this
        // byte order.
        QCOMPARE(shot.pixel(1, 1), qRgb(255, 0, 0));
        // The picture is flattened over that red, giving (255, 128, 128).
        QCOMPARE(Centre(viewport), qRgb(over(255), over(0), over(0)));

        // Mode 9 centres it on the workspace colour instead, and the blend follows that colour.
        Config.MDIClientBackground = 9;
        shot = viewport->grab().toImage();
        QCOMPARE(shot.pixel(1, 1), workspace.rgb());
        QCOMPARE(Centre(viewport), qRgb(over(workspace.red()), over(workspace.green()), over(workspace.blue())));
    }

    void unreadablePictureLeavesTheDefaultUntilSetupClosesWithOk()
    {
        QTemporaryDir dir;
        // The file does not exist yet, so the first read fails.
        Config.MDIClientImage = dir.filePath("later.png");
        Config.MDIClientBackground = 3;
        TamskPaint frame;
        frame.resize(800, 600);
        frame.show();
        QWidget* viewport = frame.Workspace()->viewport();
        const QRgb workspace = frame.Workspace()->background().color().rgb();
        // In mode 3 a readable picture would put blue at (0, 0).
        QCOMPARE(viewport->grab().toImage().pixel(0, 0), workspace);

        // The failure is remembered: the picture that appears later is not read.
        QVERIFY(!WriteMarkedPicture(dir.filePath("later.png"), 10, 6).isEmpty());
        QCOMPARE(viewport->grab().toImage().pixel(0, 0), workspace);

        // The zero-delay timer fires inside the modal dialog's event loop and presses the given
        // button, while Command blocks until the dialog closes.
        const auto runSetup = [&frame](QDialogButtonBox::StandardButton button) {
            QTimer::singleShot(0, [button] {
                auto* sheet = qobject_cast<SetupDialog*>(QApplication::activeModalWidget());
                QVERIFY(sheet);
                sheet->findChild<QDialogButtonBox*>()->button(button)->click();
            });
            frame.Command(CmdSetup);
        };
        runSetup(QDialogButtonBox::Cancel);
        // Cancel keeps the remembered failure; only OK makes the frame read the picture again.
        QCOMPARE(viewport->grab().toImage().pixel(0, 0), workspace);
        runSetup(QDialogButtonBox::Ok);
        QCOMPARE(viewport->grab().toImage().pixel(0, 0), Blue);
    }
};

QTEST_MAIN(BarsTest)
#include "BarsTest.moc"
