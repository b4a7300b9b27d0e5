/*
 * Edits a task's gradient and its multi-colour fountain, and manages the fountain library.
 * GradientDialog keeps a clamped copy of the settings in settings_ and rebuilds the preview from
 * it after every change. FountainMarkerBar owns its own record_: each edit copies record_, changes
 * the copy with a marker function, and passes it to Store, which clamps it and emits Changed. The
 * dialog then copies the bar's record into settings_ and selects multi-colour.
 * GradientLibraryDialog lists the library's records as serialized bytes, writes the reordered or
 * pruned list back on OK, and reports the selected record to ManageFountainLibrary.
 */
#include "fills/GradientDialog.h"
#include "app/HelpWindow.h"

#include "app/Frame.h"
#include "dialogs/ColourChooser.h"
#include "dialogs/GreyLevelChooser.h"
#include "fills/GradientLibrary.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// UpdatePreview renders at exactly this size, and the label is fixed to the same size.
constexpr int PreviewWidth = 160, PreviewHeight = 110;
constexpr int TypeIconSize = 32;
// The bar's height is StripTop + StripHeight + TrackHeight + 2 = 40 pixels. The markers sit in the
// track below the colour strip.
constexpr int StripMargin = 6, StripTop = 2, StripHeight = 22, TrackHeight = 14;
// A press counts as a hit on a marker when it is at most 5 pixels from it horizontally, because
// MarkerAt starts its best distance at 6.
constexpr int MarkerHitDistance = 5;
constexpr int LibraryItemHeight = 42, LibraryPreviewHeight = 26, LibraryListWidth = 170;
// Items keep their record as FountainRecordBytes output under this role; Entries and accept parse
// it back.
constexpr int RecordRole = Qt::UserRole;
// When the bar's window title contains this text, the looped flag is forced on the record.
constexpr char LoopedText[] = "FountainButtonLooped";

// A number field that takes what is typed, sign included; the value is clamped to the
// range as it is read.
class ClampingSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // At most nine digits with an optional leading minus are allowed, so the later toLongLong
    // cannot overflow. A lone "-" is Intermediate, which lets a negative rotation be typed one key
    // at a time.
    QValidator::State validate(QString& text, int&) const override
    {
        static const QRegularExpression form(QStringLiteral("^-?\\d{0,9}$"));
        if (!form.match(text).hasMatch())
            return QValidator::Invalid;
        return text.isEmpty() || text == "-" ? QValidator::Intermediate : QValidator::Acceptable;
    }
    int valueFromText(const QString& text) const override
    {
        // The value is clamped rather than rejected. For example, typing 500 into Rotation
        // (-360..360) gives 360, and typing -7 into Edge pad gives 0.
        return static_cast<int>(std::clamp<qint64>(text.toLongLong(), minimum(), maximum()));
    }
};

// Colour words are 0x00BBGGRR, so red is the low byte. For example, 0x0000FF gives pure red.
QColor FromColourValue(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The swatch is 32x14 to match the icon size set on the Start and End buttons, with a one-pixel
// black border.
QPixmap Swatch(std::uint32_t colour)
{
    QPixmap pixmap(32, 14);
    pixmap.fill(FromColourValue(colour));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 31, 13);
    return pixmap;
}

// Each type button shows its own kind of gradient, black to white.
QIcon TypeIcon(int type)
{
    // The default settings run from black to white. Only the linear icon sets an angle (90); the
    // others keep 0.
    GradientSettings g;
    g.type = type;
    if (type == GradientLinear)
        g.angle = 90;
    const QImage image = ImageBufferToQImage(RenderGradient(TypeIconSize, TypeIconSize, g));
    return QIcon(QPixmap::fromImage(image));
}

// Keyboard tracking makes valueChanged fire on each keystroke, so the preview follows typing.
QSpinBox* NumberField(QWidget* parent, const char* name, int low, int high)
{
    auto* field = new ClampingSpinBox(parent);
    field->setObjectName(name);
    field->setRange(low, high);
    field->setKeyboardTracking(true);
    field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return field;
}

// Signals are blocked so that a value set from code does not run FieldsChanged or echo back to a
// linked slider.
void SetQuietly(QSpinBox* field, int value)
{
    const QSignalBlocker block(field);
    field->setValue(value);
}

} // namespace

// In a grey-scale image the red byte is the starting level and the chosen level is copied into all
// three bytes; for example, level 0x40 becomes 0x404040. On cancel the grey path returns false and
// leaves *colour unchanged.
bool ChooseGradientColour(QWidget* owner, int imageKind, std::uint32_t* colour)
{
    if (imageKind == KindGreyScale) {
        int level = static_cast<int>(*colour & 0xFF);
        if (!ChooseGreyLevel(owner, &level))
            return false;
        *colour = static_cast<std::uint32_t>(level) * 0x010101u;
        return true;
    }
    return ChooseColour(owner, colour);
}

// ---- marker bar

FountainMarkerBar::FountainMarkerBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("MarkerBar");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FountainMarkerBar::sizeHint() const
{
    return QSize(280, StripTop + StripHeight + TrackHeight + 2);
}

QSize FountainMarkerBar::minimumSizeHint() const
{
    return QSize(120, StripTop + StripHeight + TrackHeight + 2);
}

QRect FountainMarkerBar::StripRect() const
{
    // The width never drops below 2, so the division by width - 1 in PositionAt and MarkerX is
    // never by zero.
    return QRect(StripMargin, StripTop, std::max(width() - 2 * StripMargin, 2), StripHeight);
}

void FountainMarkerBar::SetRecord(const FountainRecord& record)
{
    // The looped flag is added again whenever the title asks for it, so a record loaded without
    // the flag still gets it. This code only ever sets the flag, never clears it.
    record_ = ClampFountainRecord(record);
    if (windowTitle().contains(LoopedText))
        record_.flags |= FountainFlagLooped;
    update();
}

// Every edit of the bar goes through here: it clamps, repaints and then notifies the dialog.
void FountainMarkerBar::Store(const FountainRecord& record)
{
    SetRecord(record);
    emit Changed();
}

void FountainMarkerBar::changeEvent(QEvent* event)
{
    // This covers a title set after the record: the flag is turned on as soon as the title
    // changes.
    if (event->type() == QEvent::WindowTitleChange && windowTitle().contains(LoopedText)) {
        record_.flags |= FountainFlagLooped;
        update();
    }
    QWidget::changeEvent(event);
}

int FountainMarkerBar::PositionAt(int x) const
{
    const QRect strip = StripRect();
    // Maps the strip's pixel span onto 0..255. For a strip 256 pixels wide starting at x = 6, x =
    // 6 gives 0, x = 261 gives 255 and x = 134 gives 128. Points outside the strip are clamped.
    const double position = std::round((x - strip.left()) * 255.0 / (strip.width() - 1));
    return std::clamp(static_cast<int>(position), 0, 255);
}

int FountainMarkerBar::MarkerX(int index) const
{
    const QRect strip = StripRect();
    const int position = MarkerPosition(record_.markers[static_cast<std::size_t>(index)]);
    // This is the inverse of PositionAt. Both round, so a marker's x maps back to its own
    // position.
    return strip.left() + static_cast<int>(std::round(position * (strip.width() - 1) / 255.0));
}

int FountainMarkerBar::MarkerAt(const QPoint& point) const
{
    // Only the track below the strip hits markers, from two pixels above the strip's bottom down
    // to the widget's bottom. On a tie the lower index wins because the comparison is strict.
    if (point.y() < StripRect().bottom() - 2 || point.y() > height())
        return -1;
    int best = -1, bestDistance = MarkerHitDistance + 1;
    for (int i = 0; i < static_cast<int>(record_.markerCount); ++i) {
        const int distance = std::abs(point.x() - MarkerX(i));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void FountainMarkerBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect strip = StripRect();
    // The fountain is re-rendered at the strip's current size on every paint.
    const QImage image = ImageBufferToQImage(RenderFountain(record_, strip.width(), strip.height()));
    p.drawImage(strip.topLeft(), image);
    p.setPen(palette().color(QPalette::Dark));
    // The frame is drawn one pixel up and to the left, so it surrounds the image instead of
    // covering its top row.
    p.drawRect(strip.adjusted(-1, -1, 0, 0));
    p.setRenderHint(QPainter::Antialiasing);
    const int top = strip.bottom() + 2;
    for (int i = 0; i < static_cast<int>(record_.markerCount); ++i) {
        const int x = MarkerX(i);
        QPainterPath triangle;
        // Each marker is an upward-pointing triangle 10 pixels wide, with its tip at the marker's
        // x; the half-pixel offsets line the edges up for antialiasing.
        triangle.moveTo(x + 0.5, top);
        triangle.lineTo(x + 5.5, top + TrackHeight - 2);
        triangle.lineTo(x - 4.5, top + TrackHeight - 2);
        triangle.closeSubpath();
        p.fillPath(triangle, FromColourValue(MarkerColour(record_.markers[static_cast<std::size_t>(i)])));
        // The marker being dragged is outlined in the highlight colour.
        p.setPen(QPen(i == dragging_ ? palette().color(QPalette::Highlight) : QColor(Qt::black), 1));
        p.drawPath(triangle);
    }
}

void FountainMarkerBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A left press on a marker starts a drag; a left press elsewhere adds a marker there, after
    // asking for its colour. A right press opens the marker menu or the strip menu.
    const int marker = MarkerAt(at);
    if (event->button() == Qt::LeftButton) {
        if (marker >= 0) {
            dragging_ = marker;
            update();
        } else {
            AddMarker(PositionAt(at.x()));
        }
    } else if (event->button() == Qt::RightButton) {
        QMenu* menu = marker >= 0 ? MarkerMenu(marker) : StripMenu();
        menu->exec(event->globalPosition().toPoint());
        // exec blocks until the menu closes, so the menu can be scheduled for deletion straight
        // after.
        menu->deleteLater();
    }
}

void FountainMarkerBar::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ < 0)
        return;
    // Moves that do not change the position are ignored, so small mouse jitter emits no Changed.
    const int position = PositionAt(event->position().toPoint().x());
    if (position == MarkerPosition(record_.markers[static_cast<std::size_t>(dragging_)]))
        return;
    FountainRecord record = record_;
    // MoveFountainMarker re-sorts the markers and updates dragging_ to the marker's new index, so
    // later moves keep following the same marker.
    MoveFountainMarker(record, &dragging_, position);
    Store(record);
}

void FountainMarkerBar::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = -1;
    update();
}

QMenu* FountainMarkerBar::MarkerMenu(int index)
{
    auto* menu = new QMenu(this);
    menu->setObjectName("MarkerMenu");
    connect(menu->addAction("Delete marker"), &QAction::triggered, this, [this, index] { DeleteMarker(index); });
    connect(menu->addAction("Change color"), &QAction::triggered, this, [this, index] { ChangeMarkerColour(index); });
    connect(menu->addAction("Adjust position"), &QAction::triggered, this,
            [this, index] { AdjustMarkerPosition(index); });
    return menu;
}

QMenu* FountainMarkerBar::StripMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName("StripMenu");
    connect(menu->addAction("Add to library"), &QAction::triggered, this, &FountainMarkerBar::AddToLibrary);
    connect(menu->addAction("Manage library"), &QAction::triggered, this, &FountainMarkerBar::ManageLibrary);
    return menu;
}

void FountainMarkerBar::AddMarker(int position)
{
    // Checking the count first avoids asking for a colour that could not be added. The Full result
    // below covers the same case after the chooser.
    if (record_.markerCount >= FountainMarkerMaximum) {
        ShowMessageText(this, MarkerSpaceMessage);
        return;
    }
    std::uint32_t colour = 0x808080;
    if (!ChooseGradientColour(this, imageKind_, &colour))
        return;
    FountainRecord record = record_;
    if (AddFountainMarker(record, position, colour) == MarkerResult::Full) {
        ShowMessageText(this, MarkerSpaceMessage);
        return;
    }
    Store(record);
}

void FountainMarkerBar::DeleteMarker(int index)
{
    FountainRecord record = record_;
    // NoMarkers means there are no markers to delete and gets its own message; BadIndex and any
    // other result get the internal message.
    switch (DeleteFountainMarker(record, index)) {
    case MarkerResult::NoMarkers:
        ShowMessageText(this, MarkerDeleteMessage);
        return;
    case MarkerResult::Done:
        Store(record);
        return;
    default:
        ShowMessageText(this, MarkerInternalMessage);
        return;
    }
}

void FountainMarkerBar::ChangeMarkerColour(int index)
{
    // The index was captured when the menu was built, so it is checked against the current count.
    if (index < 0 || index >= static_cast<int>(record_.markerCount)) {
        ShowMessageText(this, MarkerInternalMessage);
        return;
    }
    std::uint32_t colour = MarkerColour(record_.markers[static_cast<std::size_t>(index)]);
    if (!ChooseGradientColour(this, imageKind_, &colour))
        return;
    FountainRecord record = record_;
    RecolourFountainMarker(record, index, colour);
    Store(record);
}

void FountainMarkerBar::AdjustMarkerPosition(int index)
{
    if (index < 0 || index >= static_cast<int>(record_.markerCount)) {
        ShowMessageText(this, MarkerInternalMessage);
        return;
    }
    // exec runs a nested event loop during which the bar may be destroyed; the QPointer stops
    // record_ being touched afterwards.
    QPointer<FountainMarkerBar> self(this);
    MarkerPositionDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    FountainRecord record = record_;
    // The dialog offers positions 1..255. A position already taken is moved to the nearest free
    // one.
    MoveFountainMarker(record, &index, dialog.Position());
    Store(record);
}

void FountainMarkerBar::AddToLibrary()
{
    // The current record is appended exactly as it is, flags included.
    if (!AppendFountainLibrary(FountainLibraryPath(), record_))
        ShowMessageText(this, FountainLibraryAddError);
}

void FountainMarkerBar::ManageLibrary()
{
    QPointer<FountainMarkerBar> self(this);
    // The library dialog runs its own event loop, so the bar's survival is checked again before
    // using record_.
    const std::optional<FountainRecord> chosen = ManageFountainLibrary(this);
    if (!self || !chosen)
        return;
    FountainRecord record = *chosen;
    // The library flag is cleared so the record taken into the task is no longer marked as
    // belonging to a library button.
    record.flags &= ~FountainFlagLibrary;
    Store(record);
    // Store has already emitted Changed; LibraryChosen follows it.
    emit LibraryChosen();
}

// ---- marker position

MarkerPositionDialog::MarkerPositionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("MarkerPositionBox");
    setWindowTitle("Marker Position");
    // The field starts at 64, and 0 cannot be entered.
    position_ = NumberField(this, "Position", 1, 255);
    position_->setValue(64);
    auto* fields = new QFormLayout;
    fields->addRow("Position:", position_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

int MarkerPositionDialog::Position() const
{
    return position_->value();
}

// ---- gradient dialog

GradientDialog::GradientDialog(const GradientSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(ClampGradientSettings(settings))
{
    setObjectName("GradientBox");
    setWindowTitle("Gradient");

    types_ = new QButtonGroup(this);
    auto* typeRow = new QHBoxLayout;
    const char* const tips[] = {"Linear", "Conical", "Elliptical", "Rectangular"};
    // Buttons are laid out in the order linear, elliptical, rectangular, conical, but each uses
    // its type as its id, so tips[type] and types_->button(type) index by enum value.
    for (int type : {GradientLinear, GradientElliptical, GradientRectangular, GradientConical}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("Type%1").arg(type));
        button->setCheckable(true);
        button->setIcon(TypeIcon(type));
        button->setIconSize(QSize(TypeIconSize, TypeIconSize));
        button->setToolTip(tips[type]);
        types_->addButton(button, type);
        typeRow->addWidget(button);
    }
    typeRow->addStretch(1);
    // A type change sets settings_.type directly and repaints, without going through
    // FieldsChanged.
    connect(types_, &QButtonGroup::idClicked, this, [this](int type) {
        settings_.type = type;
        UpdatePreview();
    });

    preview_ = new QLabel(this);
    preview_->setObjectName("Preview");
    preview_->setFixedSize(PreviewWidth, PreviewHeight);
    preview_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    start_ = new QPushButton("Start", this);
    start_->setObjectName("Start");
    end_ = new QPushButton("End", this);
    end_->setObjectName("End");
    for (QPushButton* b : {start_, end_})
        b->setIconSize(QSize(32, 14));
    connect(start_, &QPushButton::clicked, this, [this] { ChooseEndColour(true); });
    connect(end_, &QPushButton::clicked, this, [this] { ChooseEndColour(false); });

    midpointSlider_ = new QSlider(Qt::Horizontal, this);
    midpointSlider_->setObjectName("MidpointSlider");
    midpointSlider_->setRange(1, 99);
    midpointSlider_->setTickInterval(10);
    midpointSlider_->setTickPosition(QSlider::TicksBelow);
    midpointSlider_->setPageStep(10);
    midpoint_ = NumberField(this, "Midpoint", 1, 99);
    rotation_ = NumberField(this, "Rotation", -360, 360);
    edgePad_ = NumberField(this, "EdgePad", 0, 45);
    centerX_ = NumberField(this, "CenterX", -50, 50);
    centerY_ = NumberField(this, "CenterY", -50, 50);
    // The slider and the Midpoint field mirror each other, each blocking the other's signals, so
    // one change runs FieldsChanged once.
    connect(midpointSlider_, &QSlider::valueChanged, this, [this](int v) {
        SetQuietly(midpoint_, v);
        FieldsChanged();
    });
    connect(midpoint_, &QSpinBox::valueChanged, this, [this](int v) {
        const QSignalBlocker block(midpointSlider_);
        midpointSlider_->setValue(v);
        FieldsChanged();
    });
    for (QSpinBox* field : {rotation_, edgePad_, centerX_, centerY_})
        connect(field, &QSpinBox::valueChanged, this, &GradientDialog::FieldsChanged);

    twoColour_ = new QRadioButton("Two-color", this);
    twoColour_->setObjectName("TwoColor");
    multiColour_ = new QRadioButton("Multi-color", this);
    multiColour_->setObjectName("MultiColor");
    // Only the two-colour button is connected: as exclusive buttons, switching either way changes
    // twoColour_'s checked state.
    connect(twoColour_, &QRadioButton::toggled, this, &GradientDialog::FieldsChanged);

    markers_ = new FountainMarkerBar(this);
    // Giving the bar the image kind makes it ask for grey levels in grey-scale images.
    markers_->SetImageKind(settings_.imageKind);
    // Editing the markers is asking for the multi-colour gradient.
    connect(markers_, &FountainMarkerBar::Changed, this, [this] {
        // If two-colour was checked, checking multi-colour here already runs FieldsChanged through
        // the toggle, so it runs twice in that case.
        settings_.fountain = markers_->Record();
        multiColour_->setChecked(true);
        FieldsChanged();
    });
    connect(markers_, &FountainMarkerBar::LibraryChosen, this, [this] { multiColour_->setChecked(true); });

    auto* colours = new QHBoxLayout;
    colours->addWidget(start_);
    colours->addWidget(end_);
    colours->addStretch(1);

    auto* midpointRow = new QHBoxLayout;
    midpointRow->addWidget(midpointSlider_, 1);
    midpointRow->addWidget(midpoint_);

    auto* fields = new QFormLayout;
    fields->addRow("Midpoint:", midpointRow);
    fields->addRow("Rotation:", rotation_);
    fields->addRow("Edge pad (%):", edgePad_);
    fields->addRow("Center X (%):", centerX_);
    fields->addRow("Center Y (%):", centerY_);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(twoColour_);
    kinds->addWidget(multiColour_);
    kinds->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(typeRow);
    left->addLayout(colours);
    left->addLayout(fields);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(preview_, 0, Qt::AlignTop);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "GRADIENT"); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(kinds);
    layout->addWidget(markers_);
    layout->addWidget(buttons);

    // The widgets are filled in only after all of them exist, because ShowSettings touches every
    // field.
    ShowSettings();
}

void GradientDialog::ShowSettings()
{
    if (QAbstractButton* b = types_->button(settings_.type)) {
        const QSignalBlocker block(types_);
        b->setChecked(true);
    }
    start_->setIcon(Swatch(settings_.startColour));
    end_->setIcon(Swatch(settings_.endColour));
    {
        const QSignalBlocker block(midpointSlider_);
        midpointSlider_->setValue(settings_.midpoint);
    }
    SetQuietly(midpoint_, settings_.midpoint);
    SetQuietly(rotation_, settings_.angle);
    SetQuietly(edgePad_, settings_.edgePad);
    SetQuietly(centerX_, settings_.centerX);
    SetQuietly(centerY_, settings_.centerY);
    {
        // Both radio buttons are blocked because a toggle here would run FieldsChanged. That would
        // read markers_->Record() before the SetRecord below and overwrite settings_.fountain with
        // the bar's old record.
        const QSignalBlocker two(twoColour_), multi(multiColour_);
        (settings_.twoColour ? twoColour_ : multiColour_)->setChecked(true);
    }
    // SetRecord is used instead of Store so that no Changed signal fires, which would force
    // multi-colour on.
    markers_->SetRecord(settings_.fountain);
    UpdatePreview();
}

// Every field is read back and the fountain is taken from the bar, so settings_ stays in step with
// the widgets before it is clamped.
void GradientDialog::FieldsChanged()
{
    settings_.midpoint = midpoint_->value();
    settings_.angle = rotation_->value();
    settings_.edgePad = edgePad_->value();
    settings_.centerX = centerX_->value();
    settings_.centerY = centerY_->value();
    settings_.twoColour = twoColour_->isChecked() ? 1 : 0;
    settings_.fountain = markers_->Record();
    settings_ = ClampGradientSettings(settings_);
    UpdatePreview();
}

void GradientDialog::UpdatePreview()
{
    const QImage image = ImageBufferToQImage(RenderGradient(PreviewWidth, PreviewHeight, settings_));
    preview_->setPixmap(QPixmap::fromImage(image));
}

QImage GradientDialog::PreviewImage() const
{
    return preview_->pixmap().toImage();
}

void GradientDialog::ChooseEndColour(bool start)
{
    // The reference picks the colour to edit. The working copy in chosen is written back only if
    // the chooser is accepted.
    std::uint32_t& colour = start ? settings_.startColour : settings_.endColour;
    std::uint32_t chosen = colour;
    if (!ChooseGradientColour(this, settings_.imageKind, &chosen))
        return;
    // Only the low 24 bits are kept. The preview is updated here directly, since FieldsChanged
    // reads no colours.
    colour = chosen & 0xFFFFFF;
    (start ? start_ : end_)->setIcon(Swatch(colour));
    UpdatePreview();
}

// ---- library

GradientLibraryDialog::GradientLibraryDialog(const QString& path, QWidget* parent) : QDialog(parent), path_(path)
{
    setObjectName("GradientLibraryBox");
    setWindowTitle("Gradient Library");

    list_ = new QListWidget(this);
    list_->setObjectName("List");
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Previews leave room for the scroll bar, which is always shown.
    const int previewWidth = LibraryListWidth - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    list_->setIconSize(QSize(previewWidth, LibraryPreviewHeight));
    list_->setFixedWidth(LibraryListWidth + 2 * list_->frameWidth() + 8);
    list_->setMinimumHeight(4 * LibraryItemHeight);

    std::vector<FountainRecord> entries;
    // Any load result other than Failed counts as loaded well. Whatever entries were read are
    // listed either way.
    loadedWell_ = LoadFountainLibrary(path, &entries) != LibraryLoad::Failed;
    for (const FountainRecord& record : entries) {
        auto* item = new QListWidgetItem(list_);
        // The record is kept as bytes, so dragging an item to reorder it keeps its data.
        item->setData(RecordRole, FountainRecordBytes(record));
        item->setIcon(QIcon(QPixmap::fromImage(
            ImageBufferToQImage(RenderFountain(record, previewWidth, LibraryPreviewHeight)))));
        item->setSizeHint(QSize(previewWidth, LibraryItemHeight));
        // Items are not drop-enabled, so InternalMove only reorders them and cannot drop one onto
        // another.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }

    auto* remove = new QPushButton("&Delete", this);
    remove->setObjectName("Delete");
    // Deleting changes only the list; the file is written on OK.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = list_->currentItem())
            delete list_->takeItem(list_->row(item));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "FOUNTAIN"); });

    auto* side = new QVBoxLayout;
    side->addWidget(remove);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(list_);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

std::vector<FountainRecord> GradientLibraryDialog::Entries() const
{
    std::vector<FountainRecord> entries;
    // Items whose bytes do not parse are left out of the saved list.
    for (int i = 0; i < list_->count(); ++i) {
        FountainRecord record;
        if (ParseFountainRecord(list_->item(i)->data(RecordRole).toByteArray(), &record))
            entries.push_back(record);
    }
    return entries;
}

void GradientLibraryDialog::accept()
{
    // A library that could not be read whole is left as it is: writing the list back
    // would drop the entries after the damage.
    if (loadedWell_ && !SaveFountainLibrary(path_, Entries()))
        ShowMessageText(this, FountainLibraryUpdateError);
    // The choice is cleared first so that an earlier choice is not carried over.
    chosen_.reset();
    // A current item may exist without being selected; only a selected item counts as chosen.
    if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected()) {
        FountainRecord record;
        if (ParseFountainRecord(item->data(RecordRole).toByteArray(), &record))
            chosen_ = record;
    }
    QDialog::accept();
}

std::optional<FountainRecord> ManageFountainLibrary(QWidget* parent)
{
    GradientLibraryDialog dialog(FountainLibraryPath(), parent);
    // The warning is shown, but the dialog still opens with whatever was read.
    if (!dialog.LoadedWell())
        ShowMessageText(parent, FountainLibraryLoadError);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // This is nullopt when OK is pressed with nothing selected.
    return dialog.Chosen();
}
