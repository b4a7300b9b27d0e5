// "Texture": edits the task's texture and picks textures from the groups of the data
// folder; "+" and "-" add and remove textures, with Shift they save a group under a new
// name and delete a group.
#pragma once

#include "fills/Texture.h"

#include <QDialog>
#include <array>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
class TamskPaintTask;

inline constexpr char TextureGroupNamePrompt[] = "Save the texture group as:";
inline constexpr char TextureGroupExistsError[] = "The new file name you have selected already exists.";
inline constexpr char TextureGroupNameError[] = "A texture group name cannot contain a folder.";

class TextureDialog : public QDialog {
    Q_OBJECT
public:
    // Works on a copy of the record; Record() is what OK hands back. Changes to the
    // groups are written as they are made.
    explicit TextureDialog(const TextureRecord& record, QWidget* parent = nullptr);

    const TextureRecord& Record() const { return record_; }
    const TextureGroup& Group() const { return group_; }
    QListWidget* Textures() const { return textures_; }
    QComboBox* Groups() const { return groups_; }
    // The preview as last drawn.
    QImage PreviewImage() const;
    // Whether the row of a field ("Seed #2:", "Bubbles:", ...) is shown for the type.
    bool FieldShown(const QString& label) const;

    // "+": adds the texture to the group; with Shift, saves the group under a new name.
    void AddPressed(bool shift);
    // "-": removes the selected texture; with Shift, deletes the whole group.
    void RemovePressed(bool shift);
    // Double-click: the "Name" dialog for the row's texture.
    void RenameTexture(int row);
    // Makes the group of that file name current and lists its textures.
    void ChooseGroup(const QString& name);

private:
    void FillGroupList();
    void LoadGroup();
    void AddTextureRow(const Texture& texture, const QImage& icon);
    void TextureChosen(int row);
    void ShowRecord();
    void ReadFields();
    void ShowFieldsForType();
    void UpdatePreview();
    void ChooseFieldColour(int index);
    void SaveGroupAs();
    void DeleteGroup();
    bool SaveGroup();
    QString GroupPath() const;

    TextureRecord record_;
    TextureGroup group_;
    QString groupName_;
    bool groupLoaded_ = true;
    QLabel* preview_ = nullptr;
    QListWidget* textures_ = nullptr;
    QComboBox* groups_ = nullptr;
    QComboBox* type_ = nullptr;
    QFormLayout* form_ = nullptr;
    QSpinBox* matrix_ = nullptr;
    std::array<QPushButton*, 6> colours_{};  // background, then foregrounds 1 to 5
    std::array<QSpinBox*, 5> seeds_{};
    std::array<QDoubleSpinBox*, 5> powers_{};
    std::array<QDoubleSpinBox*, 5> densities_{};
    QSpinBox* craters_ = nullptr;
    QDoubleSpinBox* depth_ = nullptr;
    QSpinBox* bubbles_ = nullptr;
    QSpinBox* bubbleSize_ = nullptr;
    QDoubleSpinBox* bubblePower_ = nullptr;
    QDoubleSpinBox* perturbation_ = nullptr;
    QComboBox* bubbleShape_ = nullptr;
    QTimer* previewTimer_ = nullptr;
};

// The Texture dialog over the task; OK makes its texture the task's and redraws the
// fill swatch. True on OK.
bool OpenTextureDialog(TamskPaintTask* task);
