// The scrapbook and favourites as the user meets them: the Edit menu's Add to and Paste
// from scrapbook, the Image menu's Pin and Unpin, the Scrapbook window, the Favorites
// window and its gallery management dialog.
#pragma once

#include "collections/Favorites.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TamskPaint;
class TamskPaintTask;

// Registers 213, 214, 306, 307 and 403 with the frame, and keeps Pin and Unpin greyed
// as the current picture is or is not among the favourites. Installed after the Shadows
// command (53), it makes Shift+Shadows pin or unpin the picture.
void InstallCollectionCommands(TamskPaint* frame);

// Add to scrapbook (213): the floating selection as a new scrap named after the picture's
// file ("Untitled" before the first save). 1 on success, 0 otherwise.
int AddToScrapbook(TamskPaintTask* task);

// The scraps with their thumbnails; OK gives the chosen one.
class ScrapbookWindow : public QDialog {
    Q_OBJECT
public:
    // With rebuild set every thumbnail is made again from its picture (Shift at opening).
    ScrapbookWindow(QWidget* parent, bool rebuild);

    // The chosen scrap's name, or empty.
    QString Chosen() const;
    QListWidget* List() const { return list_; }
    // The context menu's commands on a scrap.
    void DeleteScrapItem(QListWidgetItem* item);
    void RenameScrapItem(QListWidgetItem* item);
    void ChooseMatt();

protected:
    void done(int result) override;

private:
    void Fill(bool rebuild);
    void OnItemChanged(QListWidgetItem* item);
    void ShowContextMenu(const QPoint& at);

    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QString folder_;
    QString extension_;
    bool filling_ = false;
};

// The current gallery's pictures with their pins.
class FavoritesWindow : public QDialog {
    Q_OBJECT
public:
    FavoritesWindow(QWidget* parent, FavoritesStore& store);

    QListWidget* List() const { return list_; }
    QComboBox* Galleries() const { return galleries_; }
    // The pictures Open or a double-click asked for, opened once the window has gone.
    const QStringList& PathsToOpen() const { return toOpen_; }
    // Commands 700 to 706: the pin of the item, or with Shift the pin new entries get.
    void PinColourCommand(int id, QListWidgetItem* item, Qt::KeyboardModifiers modifiers);
    void OpenSelected();
    // Close: keeps the session's changes. Close without saving: asks first when there are any.
    void CloseSaving();
    void CloseWithoutSaving();
    void SwitchTo(const QString& gallery);
    void ManageGalleries();
    void Refill();

    static QColor PinColour(int pin);
    static QString PinName(int pin);

protected:
    void done(int result) override;

private:
    void ShowContextMenu(const QPoint& at);
    void FillGalleryList();
    // Reads the thumbnail of a pinned file on the worker; the items show it when it comes.
    void RequestThumbnail(const QString& path);
    bool SaveSession();

    FavoritesStore& store_;
    QListWidget* list_ = nullptr;
    QComboBox* galleries_ = nullptr;
    QStringList toOpen_;
    bool closedWithoutSaving_ = false;
};

// Creating, deleting and choosing galleries.
class GalleryDialog : public QDialog {
    Q_OBJECT
public:
    GalleryDialog(QWidget* parent, FavoritesStore& store);

    QListWidget* List() const { return list_; }
    QLineEdit* NameField() const { return name_; }
    // Each true when it changed the galleries.
    bool CreateNamed(const QString& name);
    bool DeleteNamed(const QString& name);
    bool UseNamed(const QString& name);

private:
    void Fill();
    QString SelectedName() const;

    FavoritesStore& store_;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
};
