// "Gradient": the dialog that edits a task's gradient, with the multi-colour marker
// bar, and "Gradient Library", the list of saved multi-colour gradients.
#pragma once

#include "fills/Gradient.h"

#include <QDialog>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

inline constexpr char MarkerSpaceMessage[] = "No more marker space is available. Delete an existing marker.";
inline constexpr char MarkerDeleteMessage[] = "That marker cannot be deleted";
inline constexpr char MarkerInternalMessage[] = "Internal error";

// Asks for a gradient colour (0x00BBGGRR) in the picture's terms: grey pictures
// choose a grey level. True when one was chosen.
bool ChooseGradientColour(QWidget* owner, int imageKind, std::uint32_t* colour);

// The strip of a fountain record with its markers under it. A click on a free spot
// adds a marker there, markers drag along the strip, and the right button opens the
// marker's or the strip's pop-up menu.
class FountainMarkerBar : public QWidget {
    Q_OBJECT
public:
    explicit FountainMarkerBar(QWidget* parent = nullptr);

    const FountainRecord& Record() const { return record_; }
    void SetRecord(const FountainRecord& record);
    // Colours are chosen as for a picture of this kind.
    void SetImageKind(int kind) { imageKind_ = kind; }

    // The marker under a point of the bar, or -1; the position 0..255 at an x.
    int MarkerAt(const QPoint& point) const;
    int PositionAt(int x) const;
    int MarkerX(int index) const;
    QRect StripRect() const;

    // The editing operations, each with the program's messages.
    void AddMarker(int position);
    void DeleteMarker(int index);
    void ChangeMarkerColour(int index);
    void AdjustMarkerPosition(int index);
    void AddToLibrary();
    void ManageLibrary();
    // The pop-up menus as they are shown.
    QMenu* MarkerMenu(int index);
    QMenu* StripMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Changed();
    // The library's selection became the record: the gradient is multi-colour now.
    void LibraryChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Store(const FountainRecord& record);

    FountainRecord record_;
    int imageKind_ = KindTrueColour;
    int dragging_ = -1;
};

// "Marker Position": a position 1 to 255.
class MarkerPositionDialog : public QDialog {
    Q_OBJECT
public:
    explicit MarkerPositionDialog(QWidget* parent = nullptr);
    int Position() const;

private:
    QSpinBox* position_ = nullptr;
};

class GradientDialog : public QDialog {
    Q_OBJECT
public:
    // Works on a copy; Settings() is what OK hands back.
    GradientDialog(const GradientSettings& settings, QWidget* parent = nullptr);
    const GradientSettings& Settings() const { return settings_; }
    // The preview as last drawn.
    QImage PreviewImage() const;

private:
    void ShowSettings();
    void FieldsChanged();
    void UpdatePreview();
    void ChooseEndColour(bool start);

    GradientSettings settings_;
    QButtonGroup* types_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* end_ = nullptr;
    QSlider* midpointSlider_ = nullptr;
    QSpinBox* midpoint_ = nullptr;
    QSpinBox* rotation_ = nullptr;
    QSpinBox* edgePad_ = nullptr;
    QSpinBox* centerX_ = nullptr;
    QSpinBox* centerY_ = nullptr;
    QRadioButton* twoColour_ = nullptr;
    QRadioButton* multiColour_ = nullptr;
    FountainMarkerBar* markers_ = nullptr;
};

// "Gradient Library": the entries of a library file with their previews; drag to
// reorder, "&Delete" to remove. OK writes the list back in its order.
class GradientLibraryDialog : public QDialog {
    Q_OBJECT
public:
    explicit GradientLibraryDialog(const QString& path, QWidget* parent = nullptr);
    // False when the file could not be read to its end (the message has not been shown).
    bool LoadedWell() const { return loadedWell_; }
    QListWidget* List() const { return list_; }
    std::vector<FountainRecord> Entries() const;
    // The selected entry, once OK was pressed.
    std::optional<FountainRecord> Chosen() const { return chosen_; }

    void accept() override;

private:
    QString path_;
    QListWidget* list_ = nullptr;
    bool loadedWell_ = true;
    std::optional<FountainRecord> chosen_;
};

// Opens the library dialog over a parent, with the loading message first when the
// file is damaged; the chosen entry, if any.
std::optional<FountainRecord> ManageFountainLibrary(QWidget* parent);
