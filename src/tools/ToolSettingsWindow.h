// The Tool Settings window: a floating window of the frame that shows the
// settings of the current tool for the current task window and edits them in place.
#pragma once

#include "tools/FloatingWindow.h"
#include "tools/ToolSettings.h"

#include <QPointer>
#include <array>
#include <memory>

class QMainWindow;
class QToolButton;
class TamskPaintTask;
enum class SettingId : int;

class TamskPaintSettings : public FloatingWindow {
    Q_OBJECT
public:
    explicit TamskPaintSettings(QMainWindow* frame);
    ~TamskPaintSettings() override;

    static constexpr int ClientWidth = 260;
    static constexpr int ClientHeight = 216;

    // The tool whose controls are shown, -1 before the first.
    int Tool() const { return tool_; }
    // What the controls hold: the current task window's settings once a tool is shown.
    const ToolSettings& Shown() const { return shown_; }

    // The settings file of the shown tool, as "&Open..." and "&Save as..." use it once a
    // path is chosen. False when nothing was read or written.
    bool OpenSettingsFile(const QString& path);
    bool SaveSettingsFile(const QString& path);

    // To the top-right corner of the workspace, keeping the size.
    void Dock() override;

protected:
    bool event(QEvent* e) override;
    void CaptionMenu(QPoint globalPos) override;
    void Moved() override;

private:
    struct Binding;
    struct Page;

    void BuildPage(int tool);
    void SetUp();
    void ShowTool(int tool);
    void LoadPage(int tool);
    void RefreshPreview();
    void Change(SettingId id, int value);
    void ChangeFont(const QString& family);
    void Notify(TamskPaintTask* task, unsigned notices, bool post);
    void UpdateToleranceFields(Page& page);
    int ToleranceFieldValue() const;
    TamskPaintTask* CurrentTask() const;
    QWidget* ClientArea() const;
    void AskOpen();
    void AskSave();

    QPointer<QMainWindow> frame_;
    std::array<std::unique_ptr<Page>, 18> pages_;
    QToolButton* menuButton_ = nullptr;
    ToolSettings shown_;
    int tool_ = -1;
    bool setUp_ = false;
};

// Creates and shows the window beside the frame's workspace (at SettingsLeft,
// SettingsTop); it sets itself up from the Default keys once events run.
TamskPaintSettings* CreateToolSettingsWindow(QMainWindow* frame);
