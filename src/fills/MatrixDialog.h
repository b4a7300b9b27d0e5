// "Matrix": picks the task's tile from the matrix groups of the data folder, imports
// pictures as tiles and looks after the groups themselves.
#pragma once

#include "fills/Matrix.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class TamskPaintTask;

inline constexpr char MatrixGroupDeletePrompt[] =
    "Do you want to delete the %1 matrix group?\n\nClick on Yes to delete this file, or No to abort.";
inline constexpr char MatrixGroupNamePrompt[] = "Save the matrix group as:";
inline constexpr char MatrixGroupExistsError[] = "The new file name you have selected already exists.";
inline constexpr char MatrixGroupNameError[] = "A matrix group name cannot contain a folder.";

class MatrixDialog : public QDialog {
    Q_OBJECT
public:
    // Works on its own copy of the tile and index; OK hands them back through Tile()
    // and Index(). Changes to the groups are written as they are made.
    MatrixDialog(std::shared_ptr<const ImageBuffer> tile, int index, QWidget* parent = nullptr);

    std::shared_ptr<const ImageBuffer> Tile() const { return tile_; }
    int Index() const { return index_; }
    const MatrixGroup& Group() const { return group_; }
    QListWidget* Tiles() const { return tiles_; }
    QComboBox* Groups() const { return groups_; }
    // The preview as last drawn.
    QImage PreviewImage() const;

    // "+": imports a picture as a tile; with Shift, saves the group under a new name.
    void AddPressed();
    // "-": removes the selected tile; with Shift, deletes the whole group.
    void RemovePressed();
    // The tile list's pop-up menu for a row and its three commands.
    QMenu* TileMenu(int row);
    void ExportTile(int row);
    void EditTile(int row);
    void DeleteTile(int row);
    // Makes the group of that file name current and shows its tiles.
    void ChooseGroup(const QString& name);

private:
    void FillGroupList();
    void LoadGroup();
    void AddTileRow(const ImageBuffer& tile);
    void TileChosen(int row);
    void UpdatePreview();
    void ImportPicture();
    void SaveGroupAs();
    void DeleteGroup();

    std::shared_ptr<const ImageBuffer> tile_;
    int index_ = 0;
    MatrixGroup group_;
    bool groupLoaded_ = true;
    QLabel* preview_ = nullptr;
    QListWidget* tiles_ = nullptr;
    QComboBox* groups_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
};

// The Matrix dialog over the task; OK makes its tile and index the task's and redraws
// the fill swatch. True on OK.
bool OpenMatrixDialog(TamskPaintTask* task);
