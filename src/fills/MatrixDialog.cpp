/*
 * Browses the matrix group files in the data folder and picks the fill tile for one task window.
 * tile_ and index_ hold the pick; OpenMatrixDialog copies them back to the task only on OK. The
 * group list, tile rows and group_ are rebuilt from the file named by Config.MatrixLibrary
 * whenever the group changes. Adding, removing and saving groups or tiles write to disk at once,
 * so Cancel does not undo them. The Shift key, read when a button acts, switches + and - from tile
 * to group operations.
 */
#include "fills/MatrixDialog.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/HelpWindow.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "dialogs/ColourDatabase.h"
#include "document/TaskWindow.h"
#include "files/ImageFiles.h"
#include "files/OpenSaveDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Pixel sizes of the fill preview and of each list icon.
constexpr int PreviewWidth = 160, PreviewHeight = 110;
constexpr int ItemPreviewSize = 48;

// Reads the keyboard state at the moment of the call, not the state recorded with the click.
bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool AskYesNo(QWidget* owner, const QString& question)
{
    // Any answer other than Yes, closing the box included, counts as no.
    QMessageBox box(QMessageBox::NoIcon, "Message", question, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

QString GroupPath(const QString& name)
{
    return DataPath(name);
}

bool IsPrimaryGroup(const QString& name)
{
    // The comparison ignores case, so the primary group is recognised whatever case its name is
    // written in.
    return name.compare(MatrixPrimaryName, Qt::CaseInsensitive) == 0;
}

// A small tile is shown repeated, as it fills; a large one shrunk to fit.
QIcon TileIcon(const ImageBuffer& tile)
{
    const std::uint8_t* dib = tile.Data();
    QImage shown;
    // Example: a 16 x 16 tile is drawn repeated across a 48 x 48 icon, while a 100 x 50 tile is
    // scaled to 48 x 24 and drawn at (0, 12) so it sits centred.
    if (ImageWidth(dib) <= ItemPreviewSize && ImageHeight(dib) <= ItemPreviewSize)
        shown = ImageBufferToQImage(RenderMatrixFill(tile, PixelRect{0, 0, ItemPreviewSize, ItemPreviewSize}));
    else
        shown = ImageBufferToQImage(tile).scaled(ItemPreviewSize, ItemPreviewSize, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
    QPixmap pixmap(ItemPreviewSize, ItemPreviewSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.drawImage((ItemPreviewSize - shown.width()) / 2, (ItemPreviewSize - shown.height()) / 2, shown);
    return QIcon(pixmap);
}

} // namespace

// tile may be null, and index may be negative or point past the rows; both cases are handled
// below.
MatrixDialog::MatrixDialog(std::shared_ptr<const ImageBuffer> tile, int index, QWidget* parent)
    : QDialog(parent), tile_(std::move(tile)), index_(index)
{
    setObjectName("MatrixBox");
    setWindowTitle("Matrix");

    preview_ = new QLabel(this);
    preview_->setObjectName("Preview");
    preview_->setFixedSize(PreviewWidth, PreviewHeight);
    preview_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    tiles_ = new QListWidget(this);
    tiles_->setObjectName("Tiles");
    tiles_->setSelectionMode(QAbstractItemView::SingleSelection);
    tiles_->setIconSize(QSize(ItemPreviewSize, ItemPreviewSize));
    tiles_->setMinimumSize(200, 4 * (ItemPreviewSize + 6));
    tiles_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Selection, not the current row: focus alone moves the current row to the top.
    connect(tiles_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = tiles_->selectedItems();
        if (!selected.isEmpty())
            TileChosen(tiles_->row(selected.first()));
    });
    connect(tiles_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = tiles_->itemAt(at);
        if (!item)
            return;
        // exec blocks until the menu closes and any chosen action has run; the unique_ptr then
        // deletes the menu, which TileMenu creates anew on each request.
        std::unique_ptr<QMenu> menu(TileMenu(tiles_->row(item)));
        menu->exec(tiles_->viewport()->mapToGlobal(at));
    });

    groups_ = new QComboBox(this);
    groups_->setObjectName("Groups");
    // activated fires only on a user choice, so FillGroupList setting the current index never
    // reloads a group.
    connect(groups_, &QComboBox::activated, this, [this](int i) { ChooseGroup(groups_->itemText(i)); });

    add_ = new QPushButton("+", this);
    add_->setObjectName("Add");
    remove_ = new QPushButton("-", this);
    remove_->setObjectName("Remove");
    for (QPushButton* b : {add_, remove_}) {
        // With autoDefault off, Enter pressed while + or - has focus does not press that button.
        b->setAutoDefault(false);
        b->setFixedWidth(32);
    }
    connect(add_, &QPushButton::clicked, this, &MatrixDialog::AddPressed);
    connect(remove_, &QPushButton::clicked, this, &MatrixDialog::RemovePressed);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "TILE"); });

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel("Group:", this));
    groupRow->addWidget(groups_, 1);
    groupRow->addWidget(add_);
    groupRow->addWidget(remove_);

    auto* left = new QVBoxLayout;
    left->addWidget(tiles_, 1);
    left->addLayout(groupRow);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(preview_, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // Both calls go through CurrentMatrixFilePath, which installs the primary group first if it is
    // missing.
    FillGroupList();
    LoadGroup();
    // The task's row is shown only when it holds the task's tile: a tile made from a
    // selection has an index but no row.
    if (tile_ && index_ >= 0 && index_ < tiles_->count()) {
        const ImageBuffer& row = group_.tiles[static_cast<std::size_t>(index_)];
        // Example: the task has index 2 but its tile came from a selection; the bytes differ, so
        // no row is selected and the preview still shows the task's tile.
        if (row.Size() == tile_->Size() && std::memcmp(row.Data(), tile_->Data(), row.Size()) == 0) {
            // Signals are blocked so that selecting the row does not run TileChosen, which would
            // replace tile_ with a fresh copy.
            const QSignalBlocker block(tiles_);
            tiles_->setCurrentRow(index_);
        }
    }
    UpdatePreview();
}

QImage MatrixDialog::PreviewImage() const
{
    // Gives back what the preview label currently shows.
    return preview_->pixmap().toImage();
}

void MatrixDialog::FillGroupList()
{
    // Makes sure the primary group is there to be listed.
    const QString current = QFileInfo(CurrentMatrixFilePath()).fileName();
    const QDir folder = QFileInfo(GroupPath(MatrixPrimaryName)).absoluteDir();
    // Group files are listed from the folder holding the primary group, sorted by name with case
    // ignored.
    QStringList names = folder.entryList({"*.mtx"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (!current.isEmpty() && !names.contains(current))
        names.append(current);
    const QSignalBlocker block(groups_);
    groups_->clear();
    groups_->addItems(names);
    // indexOf gives -1 when current is empty, which leaves the box with no current item.
    groups_->setCurrentIndex(static_cast<int>(names.indexOf(current)));
}

void MatrixDialog::LoadGroup()
{
    // A missing file loads as an empty writeable group. A damaged one leaves groupLoaded_ false,
    // and ImportPicture and DeleteTile then refuse to change it.
    groupLoaded_ = LoadMatrixFile(CurrentMatrixFilePath(), &group_) != 0;
    {
        const QSignalBlocker block(tiles_);
        // Clearing with signals blocked keeps TileChosen from running on rows that are being
        // removed.
        tiles_->clear();
    }
    if (!groupLoaded_) {
        ShowMessageText(this, MatrixLoadError);
        return;
    }
    for (const ImageBuffer& tile : group_.tiles)
        AddTileRow(tile);
}

void MatrixDialog::AddTileRow(const ImageBuffer& tile)
{
    const std::uint8_t* dib = tile.Data();
    // Each row is labelled with the tile's size, for example "32 x 16".
    auto* item = new QListWidgetItem(TileIcon(tile), QString::asprintf("%d x %d", ImageWidth(dib), ImageHeight(dib)));
    item->setSizeHint(QSize(ItemPreviewSize + 8, ItemPreviewSize + 6));
    const QSignalBlocker block(tiles_);
    tiles_->addItem(item);
}

void MatrixDialog::TileChosen(int row)
{
    // The row must index group_.tiles, which is kept in step with the list rows.
    if (row < 0 || row >= static_cast<int>(group_.tiles.size()))
        return;
    // tile_ gets its own copy, so it stays valid when group_ is replaced by a reload or a
    // deletion.
    ImageBuffer copy = DuplicateBlock(group_.tiles[static_cast<std::size_t>(row)]);
    if (!copy) {
        ShowMessage(this, StrMemoryError);
        return;
    }
    tile_ = std::make_shared<const ImageBuffer>(std::move(copy));
    index_ = row;
    UpdatePreview();
}

void MatrixDialog::UpdatePreview()
{
    // An empty block is not well formed, so RenderMatrixFill draws the built-in tile when the
    // dialog has none.
    static const ImageBuffer none;
    const QImage image =
        ImageBufferToQImage(RenderMatrixFill(tile_ ? *tile_ : none, PixelRect{0, 0, PreviewWidth, PreviewHeight}));
    preview_->setPixmap(QPixmap::fromImage(image));
}

void MatrixDialog::ChooseGroup(const QString& name)
{
    if (!IsPlainFileName(name))
        return;
    // The choice is stored in the configuration at once and stays even if the dialog is cancelled.
    Config.MatrixLibrary = name;
    FillGroupList();
    LoadGroup();
}

void MatrixDialog::AddPressed()
{
    if (ShiftHeld())
        SaveGroupAs();
    else
        ImportPicture();
}

void MatrixDialog::RemovePressed()
{
    if (ShiftHeld())
        DeleteGroup();
    else if (tiles_->currentRow() >= 0)
        DeleteTile(tiles_->currentRow());
}

void MatrixDialog::ImportPicture()
{
    // A group that failed to load, or one saved locked, is never written.
    if (!groupLoaded_ || !group_.writeable) {
        ShowMessageText(this, MatrixLockedError);
        return;
    }
    const QString path = AskOpenPicturePath(this);
    if (path.isEmpty())
        return;
    const ImageBuffer picture = ReadImageFile(path);
    if (!picture) {
        ShowMessage(this, StrErrorReadingFile);
        return;
    }
    ImageBuffer tile;
    switch (MakeMatrixTile(picture, &tile)) {
    case MatrixImport::TooLarge:
        ShowMessageText(this, MatrixTooLargeError);
        return;
    case MatrixImport::Memory:
        ShowMessage(this, StrMemoryError);
        return;
    case MatrixImport::Ready:
        break;
    }
    const QString groupPath = CurrentMatrixFilePath();
    bool added;
    if (QFileInfo::exists(groupPath)) {
        added = AppendMatrixTile(groupPath, tile) != 0;
    } else {
        // Appending to a missing file adds nothing: a new group is written whole.
        MatrixGroup created;
        // The tile is copied because tile itself is kept for the new row; a failed copy is an
        // empty block, which makes added false.
        created.tiles.push_back(DuplicateBlock(tile));
        added = created.tiles.back() && SaveMatrixFile(groupPath, created, true, false);
        if (added)
            FillGroupList();
    }
    if (!added) {
        ShowMessageText(this, MatrixAddError);
        return;
    }
    // The row and group_ grow together so that row numbers keep matching tile indices.
    AddTileRow(tile);
    group_.tiles.push_back(std::move(tile));
    // This is not blocked: the selection change runs TileChosen, which makes the new tile the
    // dialog's pick. It must follow the push_back, or TileChosen's range check would reject the
    // row.
    tiles_->setCurrentRow(tiles_->count() - 1);
}

void MatrixDialog::SaveGroupAs()
{
    bool ok = false;
    QString name = QInputDialog::getText(this, "Matrix", MatrixGroupNamePrompt, QLineEdit::Normal, QString(), &ok)
                       .trimmed();
    if (!ok || name.isEmpty())
        return;
    if (!IsPlainFileName(name)) {
        ShowMessageText(this, MatrixGroupNameError);
        return;
    }
    // Example: "stripes" becomes "stripes.mtx", while "stripes.MTX" is kept as typed.
    if (QFileInfo(name).suffix().compare("mtx", Qt::CaseInsensitive) != 0)
        name += ".mtx";
    const QString path = GroupPath(name);
    // Paths of MaximumPathLength characters or more are refused before anything is written.
    if (path.isEmpty() || path.size() >= MaximumPathLength) {
        ShowMessage(this, StrErrorWritingFile);
        return;
    }
    if (QFileInfo::exists(path)) {
        // An existing group is never overwritten by this save.
        ShowMessageText(this, MatrixGroupExistsError);
        return;
    }
    // The key is read as the file is written: holding Shift through the name
    // prompt locks the new group.
    if (!SaveMatrixFile(path, group_, !ShiftHeld(), Config.CreateBackups != 0)) {
        ShowMessage(this, StrErrorWritingFile);
        return;
    }
    // Makes the new group current and reloads the list and rows from its file.
    ChooseGroup(name);
}

void MatrixDialog::DeleteGroup()
{
    const QString name = QFileInfo(CurrentMatrixFilePath()).fileName();
    if (IsPrimaryGroup(name)) {
        ShowMessageText(this, MatrixPrimaryDeleteError);
        return;
    }
    if (!AskYesNo(this, QString(MatrixGroupDeletePrompt).arg(name)))
        return;
    const QString path = GroupPath(name);
    // A group whose file is already gone is not an error; the dialog falls back to the primary
    // group either way.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        ShowMessage(this, StrErrorWritingFile);
        return;
    }
    ChooseGroup(MatrixPrimaryName);
}

QMenu* MatrixDialog::TileMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setObjectName("TileMenu");
    // Each action captures the row that was under the cursor when the menu opened.
    connect(menu->addAction("&Export"), &QAction::triggered, this, [this, row] { ExportTile(row); });
    connect(menu->addAction("E&dit"), &QAction::triggered, this, [this, row] { EditTile(row); });
    menu->addSeparator();
    connect(menu->addAction("&Delete"), &QAction::triggered, this, [this, row] { DeleteTile(row); });
    return menu;
}

void MatrixDialog::ExportTile(int row)
{
    if (row < 0 || row >= static_cast<int>(group_.tiles.size()))
        return;
    const QString extension = Config.DefaultFileExtension.isEmpty() ? QStringLiteral("bmp") : Config.DefaultFileExtension;
    // Example: row 0 with no default extension configured suggests "Tile1.bmp" in the configured
    // open folder.
    const QString start = QDir(Config.OpenPath).filePath(QStringLiteral("Tile%1.%2").arg(row + 1).arg(extension));
    const QString path = AskSavePicturePath(this, start);
    if (path.isEmpty())
        return;
    if (path.size() >= MaximumPathLength) {
        // At most MaximumPathLength - 1 characters are accepted, matching the limit SaveGroupAs
        // applies.
        ShowMessageText(this, QStringLiteral("The file name is longer than %1 characters.").arg(MaximumPathLength - 1));
        return;
    }
    if (!WriteImageFile(path, group_.tiles[static_cast<std::size_t>(row)]))
        ShowMessageText(this, WriteErrorMessage());
}

void MatrixDialog::EditTile(int row)
{
    TamskPaint* frame = TheFrame();
    if (!frame || row < 0 || row >= static_cast<int>(group_.tiles.size()))
        return;
    const ImageBuffer& tile = group_.tiles[static_cast<std::size_t>(row)];
    // The message carries the address of the group's own block, not a copy of it.
    SendWindowMessage(frame, MsgOpenPicture, 0, reinterpret_cast<std::intptr_t>(&tile));
}

void MatrixDialog::DeleteTile(int row)
{
    if (row < 0 || row >= static_cast<int>(group_.tiles.size()))
        return;
    if (!groupLoaded_ || !group_.writeable) {
        ShowMessageText(this, MatrixLockedError);
        return;
    }
    // The new group is built from copies and written before group_ changes, so a failure at any
    // step leaves the file, group_ and the rows as they were.
    MatrixGroup kept;
    kept.writeable = true;
    for (std::size_t i = 0; i < group_.tiles.size(); ++i) {
        if (static_cast<int>(i) == row)
            continue;
        kept.tiles.push_back(DuplicateBlock(group_.tiles[i]));
        if (!kept.tiles.back()) {
            ShowMessage(this, StrMemoryError);
            return;
        }
    }
    if (!SaveMatrixFile(CurrentMatrixFilePath(), kept, true, Config.CreateBackups != 0)) {
        ShowMessage(this, StrErrorWritingFile);
        return;
    }
    group_ = std::move(kept);
    // The dialog's tile is a copy and stays; its index follows the rows that moved up.
    if (index_ > row)
        --index_;
    const QSignalBlocker block(tiles_);
    // The row is removed with signals blocked, so TileChosen does not run for the row that moves
    // into its place.
    delete tiles_->takeItem(row);
    tiles_->clearSelection();
}

bool OpenMatrixDialog(TamskPaintTask* window)
{
    // The task window may close while the modal dialog runs; the QPointer turns null then, and
    // nothing is written back.
    QPointer<TamskPaintTask> task(window);
    MatrixDialog dialog(task->Task().matrixTile, task->Task().matrixIndex, task->window());
    if (dialog.exec() != QDialog::Accepted || !task)
        return false;
    TaskData& t = task->Task();
    // Only the tile and index go back to the task; the group choice and any file changes were
    // already made during the dialog.
    t.matrixTile = dialog.Tile();
    t.matrixIndex = dialog.Index();
    if (task->Frame())
        task->Frame()->RefreshStatusBar();
    return true;
}
