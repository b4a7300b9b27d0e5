// "Grid" and "Shadows": the dialogs that edit a task window's grid and shadow records,
// each with a history list of earlier settings.
#pragma once

#include "fills/Grid.h"
#include "fills/Shadow.h"

#include <QDialog>
#include <QImage>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
class TypedSpinBox;
struct TaskData;

QString GridHistoryPath();
QString ShadowHistoryPath();

// "horizontal,vertical,active,visible".
QString GridHistoryEntry(const GridSettings& grid);
// None when the line does not hold four numbers; values are brought into their ranges.
std::optional<GridSettings> ParseGridHistoryEntry(const QString& entry);
// "colour type,direction,opacity,offset,softness,custom colour".
QString ShadowHistoryEntry(const ShadowSettings& shadow);
std::optional<ShadowSettings> ParseShadowHistoryEntry(const QString& entry);

GridSettings ClampGridSettings(GridSettings grid);
ShadowSettings ClampShadowSettings(ShadowSettings shadow);

// A sample shape of the current tool (rectangle, ellipse or text) over its shadow, in the
// task's colours, on a paper-coloured true-colour picture.
QImage ShadowPreviewImage(const TaskData& task, const ShadowSettings& shadow, int width, int height);

class GridPreview;

class GridDialog : public QDialog {
    Q_OBJECT
public:
    GridDialog(const GridSettings& grid, QWidget* parent = nullptr);
    // The fields' setting, spacings clamped to 4..128.
    GridSettings Settings() const;

    void accept() override;

private:
    void ShowSettings(const GridSettings& grid);
    void FieldsChanged();
    void HistoryChosen(int index);

    TypedSpinBox* horizontal_ = nullptr;
    TypedSpinBox* vertical_ = nullptr;
    QCheckBox* active_ = nullptr;
    QCheckBox* visible_ = nullptr;
    GridPreview* preview_ = nullptr;
    QComboBox* history_ = nullptr;  // when history lists are on
};

class ShadowsDialog : public QDialog {
    Q_OBJECT
public:
    // Works on a copy of the task's shadow record; the task is read for the preview's colours and tool.
    ShadowsDialog(const TaskData& task, QWidget* parent = nullptr);
    const ShadowSettings& Settings() const { return shadow_; }

    void accept() override;

private:
    void ShowSettings();
    void UpdatePreview();
    void ChooseCustomColour();
    void HistoryChosen(int index);

    const TaskData& task_;
    ShadowSettings shadow_;
    QButtonGroup* directions_ = nullptr;
    QButtonGroup* colourTypes_ = nullptr;
    QPushButton* swatch_ = nullptr;
    QSlider* opacity_ = nullptr;
    QLabel* opacityReadout_ = nullptr;
    QScrollBar* softness_ = nullptr;
    QLabel* softnessReadout_ = nullptr;
    TypedSpinBox* offset_ = nullptr;
    QLabel* preview_ = nullptr;
    QComboBox* history_ = nullptr;
};

// Commands 212 (grid settings), 51 with Shift (the same) and 53 (shadows) of the task windows.
void InstallGridAndShadowCommands();
