// The one way the program asks for a colour: the colour dialog beside the named-colour database,
// and the quick pick list that Shift brings up at the cursor.
#pragma once

#include "dialogs/ColourDatabase.h"

#include <QDialog>
#include <QFrame>
#include <QPixmap>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QColorDialog;
class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

// Asks for a colour, 0x00BBGGRR in and out. With Shift held at the call the quick pick list opens
// first; its pick is the answer unless Shift is still held when it closes, in which case the full
// dialog follows. True when a colour was chosen; the colour is untouched otherwise.
bool ChooseColour(QWidget* owner, std::uint32_t* colour);

// The extended colour dialog. Changes to the named-colour list are saved as they are made, and
// once more on closing if a save failed.
class ColourChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColourChooserDialog(std::uint32_t colour, QWidget* parent = nullptr);

    std::uint32_t Colour() const;
    void SetColour(std::uint32_t colour);
    const NamedColourList& NamedColours() const { return list_; }
    // The file the list was loaded from and is saved to.
    const QString& DatabasePath() const { return databasePath_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadDatabase();
    bool SaveDatabase();
    void FillList();
    void UpdateButtons();
    void EntrySelected();
    void ColourChanged();
    void LookUpName();
    void HexEdited(const QString& text);
    void AddColour();
    void DeleteColour();
    void OpenTable();
    void ToggleGlobal();

    QColorDialog* colourDialog_ = nullptr;
    QListWidget* namedList_ = nullptr;  // 108
    QLineEdit* hexField_ = nullptr;     // 102
    QLineEdit* nameField_ = nullptr;    // 104
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QCheckBox* globalBox_ = nullptr;
    QTimer* nameTimer_ = nullptr;  // timer 17

    NamedColourList list_;
    QString databasePath_;
    bool changed_ = false;
};

// "COMMONAddColourBox": the name of a colour about to join the database.
class AddColourDialog : public QDialog {
    Q_OBJECT
public:
    AddColourDialog(std::uint32_t colour, QWidget* parent = nullptr);
    QByteArray Name() const;

private:
    QLineEdit* nameField_ = nullptr;
};

// "Color Table": one of the data folder's colour tables.
class ColourTableDialog : public QDialog {
    Q_OBJECT
public:
    ColourTableDialog(const QStringList& files, const QString& current, QWidget* parent = nullptr);
    QString File() const;

private:
    QListWidget* list_ = nullptr;
};

// A tip window at the cursor: a picture (or colour swatch) and a line of text.
class TamskCommonFileTipClass : public QWidget {
    Q_OBJECT
public:
    explicit TamskCommonFileTipClass(QWidget* parent = nullptr);
    void ShowTip(const QPoint& globalPosition, const QString& text, const QPixmap& picture = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QPixmap picture_;
};

// Quick pick (9954): a borderless list of named colours at the cursor; a click picks.
class QuickColourList : public QFrame {
    Q_OBJECT
public:
    QuickColourList(const NamedColourList& list, QWidget* parent = nullptr);

    // Shows the list with its top left at the point and waits until it closes. True when an entry
    // was picked; its colour is stored.
    bool Pick(const QPoint& globalPosition, std::uint32_t* colour);
    QListWidget* List() const { return list_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(QListWidgetItem* item);
    void ShowEntryTip(QListWidgetItem* item);

    NamedColourList colours_;
    QListWidget* list_ = nullptr;  // 61
    TamskCommonFileTipClass* tip_ = nullptr;
    int picked_ = -1;
    QEventLoop* loop_ = nullptr;  // while Pick waits
};

// A small picture of a colour for lists and labels.
QPixmap ColourSwatch(std::uint32_t colour, int width, int height);
