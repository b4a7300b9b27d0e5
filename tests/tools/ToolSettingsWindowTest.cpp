/*
 * Drives the tool settings window through its public calls and real widget input. It checks that
 * each tool shows only its own page and that typed values are clamped into the current task's
 * settings. It also checks that defaults and the overlay change only in the asserted cases, that
 * settings files load and save, and that the window's position follows the frame and docking. Each
 * test builds a fresh frame, creates the settings window on it, usually opens a picture window,
 * and selects a tool with a start message before touching any control. Controls are found by
 * object name inside a page named "Page" plus the tool number, so renaming either breaks every
 * lookup.
 */
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "document/TaskWindow.h"
#include "tools/ToolSettingsFile.h"
#include "tools/ToolSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Opens a new task window and attaches a 64 by 48 image buffer, so the test has a current task
// whose settings the window edits.
TamskPaintTask* NewPictureWindow(TamskPaint& frame)
{
    TamskPaintTask* task = frame.CreateTaskWindow(frame.NewDocumentPath());
    AttachPicture(task->Task(), CreateImageBuffer(64, 48, nullptr, 24));
    return task;
}

// Finds a tool's page by object name; for example, tool 8 gives "Page8".
QWidget* Page(TamskPaintSettings* settings, int tool)
{
    return settings->findChild<QWidget*>(QString("Page%1").arg(tool));
}

// Looks up a named control inside one tool's page and aborts the whole run with qFatal when it is
// absent, so a renamed control fails at once with its name and page.
template <class T>
T* Control(TamskPaintSettings* settings, int tool, const char* name)
{
    T* control = Page(settings, tool)->findChild<T*>(name);
    if (!control)
        qFatal("no control %s on page %d", name, tool);
    return control;
}

// Selects a tool the way the application does, by sending the start message with the tool number
// as the last parameter.
void ShowTool(TamskPaintSettings* settings, int tool)
{
    SendWindowMessage(settings, MsgStart, 0, tool);
}

// Types into a spin as the user does: the old text selected, then the keys, then Enter.
void Type(QSpinBox* spin, const QString& text)
{
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
}

// Reads one ToolSettings field through the pointer-to-member that SettingField gives for the id,
// so the data-driven test can check any setting by its enum.
int Setting(const ToolSettings& settings, SettingId id)
{
    return settings.*SettingField(id).member;
}

// Stands in for the tool's overlay and records the messages it is sent.
class OverlayRecorder : public QObject {
public:
    QList<int> messages;

protected:
    // Records only event types in the user range, which is where the compared messages fall, and
    // reports every event as handled.
    bool event(QEvent* e) override
    {
        if (e->type() >= QEvent::User)
            messages << static_cast<int>(e->type());
        return true;
    }
};

} // namespace

class ToolSettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test because tests change the shared configuration; per-channel tolerance
    // is the starting state unless a test turns the identical switch on.
    void init()
    {
        ResetConfigurationToDefaults();
        Config.StartMaximized = 0;
        Config.ColorToleranceIdentical = 0;
    }

    void showsExactlyTheControlsOfTheTool()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        QCOMPARE(settings->objectName(), QString("TamskPaintSettings"));
        QCOMPARE(frame.findChild<QWidget*>("TamskPaintSettings"), settings);
        QCOMPARE(settings->windowTitle(), QString("Tool Settings"));
        // The window is a named child of the frame with a fixed 260 by 216 body.
        QVERIFY(settings->Body()->width() == 260 && settings->Body()->height() == 216);
        QCoreApplication::processEvents();

        TamskPaintTask* task = NewPictureWindow(frame);
        // Values written into the task before the tool is shown must appear in the controls, so
        // each start fills the page from the current task.
        task->Task().settings.brushSize = 40;
        task->Task().settings.opacity = 99;
        ShowTool(settings, 8);
        QCOMPARE(settings->windowTitle(), QString("Tool Settings - Soft brush"));
        // Exactly one of the 18 pages is visible: the selected one.
        for (int tool = 0; tool < 18; ++tool)
            QCOMPARE(Page(settings, tool)->isVisibleTo(settings), tool == 8);
        QCOMPARE(Control<QSpinBox>(settings, 8, "Size")->value(), 40);
        auto* opacity = Control<QSlider>(settings, 8, "Opacity");
        QCOMPARE(opacity->value(), 99);
        QCOMPARE(opacity->maximum(), 255);
        QCOMPARE(opacity->tickInterval(), 16);
        QCOMPARE(Control<QLabel>(settings, 8, "OpacityReadout")->text(), QString("99"));  // the value stored
        auto* soft = Control<QSlider>(settings, 8, "Soft");
        QVERIFY(soft->minimum() == 1 && soft->maximum() == 100 && soft->tickInterval() == 9);
        // The menu button sits low on this page (y above 180) but near the top on tool 16 (y below
        // 20), so its place depends on the page shown.
        auto* menu = settings->findChild<QToolButton*>("MenuButton");
        QVERIFY(menu->isVisibleTo(settings));
        QVERIFY(menu->y() > 180);

        ShowTool(settings, 16);
        QVERIFY(menu->y() < 20);
        QCOMPARE(Control<QComboBox>(settings, 16, "Font")->count() > 0, true);

        // Eyedropper and zoom: no settings, their help, no file menu.
        ShowTool(settings, 5);
        QCOMPARE(settings->windowTitle(), QString("Tool Settings - Eyedropper"));
        QVERIFY(Page(settings, 5)->findChildren<QSlider*>().isEmpty());
        QVERIFY(Control<QLabel>(settings, 5, "Help")->text().startsWith("Left click to choose the paint color."));
        QVERIFY(!menu->isVisibleTo(settings));

        // An out-of-range tool number such as 99 lands on the last page, 17.
        ShowTool(settings, 99);
        QCOMPARE(settings->Tool(), 17);
        QCOMPARE(settings->windowTitle(), QString("Tool Settings - Selective undo"));
    }

    void typedValuesAreClampedIntoTheTask_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("stored");
        // Each row types a value into one spin and names the field that must hold the result; for
        // example, 300 typed into Red stores 255, and 3 typed into Size stores 4. Values at the
        // bottom of a range, such as pen size 1, pass unchanged.
        auto row = [](const char* name, int tool, const char* control, const char* typed, SettingId id, int stored) {
            // The setting id travels as an int column and is turned back into SettingId in the
            // test.
            QTest::newRow(name) << tool << QString(control) << QString(typed) << static_cast<int>(id) << stored;
        };
        row("red above 255", 0, "Red", "300", SettingId::RedTolerance, 255);
        row("brush size below 4", 8, "Size", "3", SettingId::BrushSize, 4);
        row("roundness above 99", 12, "Round", "100", SettingId::RectangleRoundness, 99);
        row("replacer size below its steps", 3, "Size", "5", SettingId::ReplacerSize, 5);
        row("pen size 1", 7, "Size", "1", SettingId::PenSize, 1);
        row("thickness above 64", 11, "Thickness", "65", SettingId::LineThickness, 64);
        row("font size above 288", 16, "FontSize", "300", SettingId::TextSize, 288);
        row("outline above 6", 16, "OutlineSize", "9", SettingId::TextOutlineSize, 6);
        row("spacing below 50", 16, "CharSpace", "20", SettingId::CharacterSpacing, 50);
        row("spray size below 16", 9, "Size", "8", SettingId::SpraySize, 16);
    }

    void typedValuesAreClampedIntoTheTask()
    {
        QFETCH(int, tool);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(int, setting);
        QFETCH(int, stored);
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        TamskPaintTask* task = NewPictureWindow(frame);
        ShowTool(settings, tool);
        auto* spin = Control<QSpinBox>(settings, tool, control.toUtf8().constData());
        Type(spin, typed);
        // Both the task and the spin must show the clamped value, so the spin's own text is
        // corrected after Enter, not just the stored setting.
        QCOMPARE(Setting(task->Task().settings, SettingId(setting)), stored);
        QCOMPARE(spin->value(), stored);
    }

    void valueSetsEveryChannelWhileIdentical()
    {
        // With the identical switch on, tool 15's Value spin drives all three channel tolerances
        // and the per-channel spins are disabled.
        Config.ColorToleranceIdentical = 1;
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        TamskPaintTask* task = NewPictureWindow(frame);
        ShowTool(settings, 15);
        auto* red = Control<QSpinBox>(settings, 15, "Red");
        auto* value = Control<QSpinBox>(settings, 15, "Value");
        QVERIFY(!red->isEnabled());
        QVERIFY(value->isEnabled());
        Type(value, "30");
        const ToolSettings& s = task->Task().settings;
        QVERIFY(s.redTolerance == 30 && s.greenTolerance == 30 && s.blueTolerance == 30);

        // Switching away and back must reload Value from the task, giving 30.
        ShowTool(settings, 0);
        ShowTool(settings, 15);
        QCOMPARE(value->value(), 30);

        // Off, the channels take over; the switch is the application's.
        QTest::mouseClick(Control<QCheckBox>(settings, 15, "Identical"), Qt::LeftButton);
        QCOMPARE(Config.ColorToleranceIdentical, 0u);
        QVERIFY(red->isEnabled());
        QVERIFY(!value->isEnabled());
        // Once the switch is off, typing 7 into Green changes only green, and red keeps the 30 set
        // earlier.
        Type(Control<QSpinBox>(settings, 15, "Green"), "7");
        QVERIFY(s.redTolerance == 30 && s.greenTolerance == 7);
    }

    void defaultsFollowOnlyWithUpdateDefaults()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        NewPictureWindow(frame);
        ShowTool(settings, 8);
        // Without UpdateDefaults, typing 40 changes only the current task: the default stays 16
        // and a new window starts at 16.
        Type(Control<QSpinBox>(settings, 8, "Size"), "40");
        QCOMPARE(Config.DefaultBrushThickness, 16u);
        QCOMPARE(NewPictureWindow(frame)->Task().settings.brushSize, 16);

        Config.UpdateDefaults = 1;
        ShowTool(settings, 8);
        // With UpdateDefaults set, the typed 3 is clamped to 4, and that 4 becomes the
        // configuration default.
        Type(Control<QSpinBox>(settings, 8, "Size"), "3");
        QCOMPARE(Config.DefaultBrushThickness, 4u);
        ShowTool(settings, 16);
        auto* fonts = Control<QComboBox>(settings, 16, "Font");
        const int last = fonts->count() - 1;
        // Emitting activated directly stands for the user picking the last font, without opening
        // the popup.
        emit fonts->activated(last);
        QCOMPARE(Config.DefaultTextFontName, fonts->itemText(last));
        const TamskPaintTask* fresh = NewPictureWindow(frame);
        QCOMPARE(fresh->Task().settings.brushSize, 4);
        QCOMPARE(fresh->Task().settings.fontName, fonts->itemText(last));
    }

    void changesTellTheOverlay()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        TamskPaintTask* task = NewPictureWindow(frame);
        OverlayRecorder overlay;
        task->Task().overlay = &overlay;

        ShowTool(settings, 11);
        // Thickness and antialias changes on tool 11 send nothing to the overlay, while the
        // opacity change sends exactly one brush-changed message.
        Type(Control<QSpinBox>(settings, 11, "Thickness"), "5");
        QTest::mouseClick(Control<QCheckBox>(settings, 11, "Antialias"), Qt::LeftButton);
        QCOMPARE(task->Task().settings.antialias, 0);
        QVERIFY(overlay.messages.isEmpty());
        Control<QSlider>(settings, 11, "Opacity")->setValue(100);
        QCOMPARE(overlay.messages, QList<int>{MsgBrushChanged});
        QCOMPARE(task->Task().settings.opacity, 100);

        overlay.messages.clear();
        ShowTool(settings, 16);
        // Each style or alignment click sends one text-changed message; clicking Right stores
        // justification 2.
        QTest::mouseClick(Control<QToolButton>(settings, 16, "Italic"), Qt::LeftButton);
        QTest::mouseClick(Control<QToolButton>(settings, 16, "Right"), Qt::LeftButton);
        QCOMPARE(task->Task().settings.textItalic, 1);
        QCOMPARE(task->Task().settings.textJustification, 2);
        QCOMPARE(overlay.messages, (QList<int>{MsgTextChanged, MsgTextChanged}));
        // Detached before the stack-local recorder goes out of scope.
        task->Task().overlay = nullptr;
    }

    void withoutTaskWindowChangesDoNothing()
    {
        Config.UpdateDefaults = 1;
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        // With no task window open, the spin shows the configuration default 16. Typing changes
        // neither the configuration nor later windows, even with UpdateDefaults on.
        ShowTool(settings, 8);
        QCOMPARE(Control<QSpinBox>(settings, 8, "Size")->value(), 16);
        Type(Control<QSpinBox>(settings, 8, "Size"), "40");
        QCOMPARE(Config.DefaultBrushThickness, 16u);
        QCOMPARE(NewPictureWindow(frame)->Task().settings.brushSize, 16);
    }

    void settingsFilesLoadAsTheControlsDo()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Writes raw bytes to a file in the temporary directory and returns its path; the QFile
        // closes as the lambda returns, before the path is used.
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(text);
            return file.fileName();
        };
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        TamskPaintTask* task = NewPictureWindow(frame);
        OverlayRecorder overlay;
        task->Task().overlay = &overlay;

        task->Task().settings.rectangleRoundness = 40;
        ShowTool(settings, 12);
        // A file with CRLF line ends sets only the keys it names: size 7 becomes lineThickness 7
        // and the paper-fill flag becomes solidFillMode 2, while roundness keeps the 40 set
        // beforehand. The controls update to match.
        QVERIFY(settings->OpenSettingsFile(
            write("a.rectangle", "[vexleyRectangleTool]\r\nRectangleSize = 7\r\nRectangleSolidFillPaper = 1\r\n")));
        QCOMPARE(task->Task().settings.lineThickness, 7);
        QCOMPARE(task->Task().settings.solidFillMode, 2);
        QCOMPARE(task->Task().settings.rectangleRoundness, 40);
        QCOMPARE(Control<QSpinBox>(settings, 12, "Thickness")->value(), 7);
        QVERIFY(Control<QAbstractButton>(settings, 12, "FillPaper")->isChecked());
        // A missing file makes the load report failure.
        QVERIFY(!settings->OpenSettingsFile(dir.filePath("missing.rectangle")));

        ShowTool(settings, 16);
        // With all three alignment keys set to 2, the stored justification is 2 and the Right
        // button shows checked.
        QVERIFY(settings->OpenSettingsFile(write(
            "a.texttool",
            "[vexleyTextTool]\nTextFontBold = 1\nTextFontLeft = 2\nTextFontCenter = 2\nTextFontRight = 2\n")));
        QCOMPARE(task->Task().settings.textJustification, 2);
        QCOMPARE(task->Task().settings.textBold, 1);
        QVERIFY(Control<QToolButton>(settings, 16, "Right")->isChecked());
        QVERIFY(Control<QToolButton>(settings, 16, "Bold")->isChecked());
        // Pending events are processed before the check, and the whole file load yields exactly
        // one text-changed message.
        QCoreApplication::processEvents();
        QCOMPARE(overlay.messages, QList<int>{MsgTextChanged});
        task->Task().overlay = nullptr;

        // What one window saves, another loads whole.
        ShowTool(settings, 10);
        Type(Control<QSpinBox>(settings, 10, "Size"), "50");
        Control<QSlider>(settings, 10, "Flow")->setValue(70);
        QTest::mouseClick(Control<QAbstractButton>(settings, 10, "ShapeSquare"), Qt::LeftButton);
        const QString saved = dir.filePath("Untitled.airbrush");
        QVERIFY(settings->SaveSettingsFile(saved));
        // The new picture window becomes the current task and starts from the default size 16, so
        // only the following load can change it.
        TamskPaintTask* other = NewPictureWindow(frame);
        QCOMPARE(frame.CurrentTask(), other);
        ShowTool(settings, 10);
        QCOMPARE(Control<QSpinBox>(settings, 10, "Size")->value(), 16);
        QVERIFY(settings->OpenSettingsFile(saved));
        const ToolSettings& s = other->Task().settings;
        // The saved square shape reads back as airbrushShape 1, and the flow readout follows the
        // loaded 70.
        QVERIFY(s.airbrushSize == 50 && s.airbrushFlow == 70 && s.airbrushShape == 1);
        QCOMPARE(Control<QLabel>(settings, 10, "FlowReadout")->text(), QString("70"));
    }

    void placeFollowsTheFrameAndDocks()
    {
        TamskPaint frame;
        frame.show();
        TamskPaintSettings* settings = CreateToolSettingsWindow(&frame);
        QWidget* area = frame.Workspace();
        // The window starts at workspace x of frame width minus 272, at the top, and records that
        // x in Config.SettingsLeft.
        QCOMPARE(Config.SettingsLeft, static_cast<std::uint32_t>(frame.width() - 272));
        QCOMPARE(settings->pos(), area->mapToGlobal(QPoint(frame.width() - 272, 0)));

        // A move is recorded as a position relative to the workspace, here 40 and 30.
        settings->move(area->mapToGlobal(QPoint(40, 30)));
        QCOMPARE(Config.SettingsLeft, 40u);
        QCOMPARE(Config.SettingsTop, 30u);
        const QPoint before = settings->pos();
        // High word 7 and low word -5 (0xFFFB as 16 bits) make a frame-move message; the window
        // shifts by (-5, 7), so the low word is x and the high word y, each read as signed.
        const std::intptr_t packed = (static_cast<std::uint16_t>(7) << 16) | static_cast<std::uint16_t>(-5);
        SendWindowMessage(settings, MsgFrameMoved, 0, packed);
        QCOMPARE(settings->pos(), before + QPoint(-5, 7));

        // Docking puts the window's outer frame flush with the workspace's right edge at the top,
        // and stores top 0.
        settings->Dock();
        QCOMPARE(settings->pos(), area->mapToGlobal(QPoint(area->width() - settings->frameGeometry().width(), 0)));
        QCOMPARE(Config.SettingsTop, 0u);
    }
};

// QTEST_MAIN supplies main with a QApplication, which the widgets need; the moc include builds the
// Q_OBJECT test class declared in this file.
QTEST_MAIN(ToolSettingsWindowTest)
#include "ToolSettingsWindowTest.moc"
