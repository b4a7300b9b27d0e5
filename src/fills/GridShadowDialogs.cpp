/*
 * Builds the Grid and Shadows dialogs, their history files, and the handlers that open them from a
 * task window. A history entry is a comma-separated string of numbers. Entries are parsed with
 * clamping, listed in a combo box under readable text (shadow entries also get a small rendered
 * icon), and deleted when chosen with Shift held. On OK each dialog adds its settings to history
 * and, when Config.UpdateDefaults is set, copies them into the configuration defaults. The shadow
 * preview draws the task's current tool as a sample on the paper colour with the shadow applied.
 * The command handlers guard the task window with QPointer across the modal loop.
 */
#include "fills/GridShadowDialogs.h"
#include "app/HelpWindow.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/HistoryList.h"
#include "dialogs/ColourChooser.h"
#include "document/TaskWindow.h"
#include "files/NewFileDialog.h"
#include "tools/ShapeRender.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

// These tool ids are compared with task.tool to choose the preview's sample: text, ellipse, or a
// rectangle for any other tool.
constexpr int ToolEllipse = 13;
constexpr int ToolText = 16;
// This size is shared by the grid preview widget and the shadow preview label.
constexpr int PreviewWidth = 160, PreviewHeight = 110;
constexpr int HistoryIconWidth = 40, HistoryIconHeight = 24;

// The modifier state is asked of the window system when the call is made, not taken from an event.
// A combo-box activation is therefore tested against the keys held at that moment.
bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// Splits "a,b,c,..." into exactly 'count' numbers.
bool ParseNumbers(const QString& entry, int count, qint64* values)
{
    // An empty string splits into one empty part, which fails toLongLong. A wrong number of commas
    // also fails, for example "8,8,1" when four numbers are wanted. Values are read in 64 bits and
    // clamped later, so large numbers are limited rather than wrapped.
    const QStringList parts = entry.split(',');
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// The clamp happens in 64 bits before narrowing, so 5000000000 becomes the upper bound instead of
// a wrapped int.
int Clamped(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

// Settings of 8, 16, active and visible read "Horizontal: 8 - Vertical: 16  ACTIVE VISIBLE".
// VISIBLE appears only when the grid is also active.
QString GridHistoryItemText(const GridSettings& grid)
{
    return QStringLiteral("Horizontal: %1 - Vertical: %2  %3 %4")
        .arg(grid.horizontal)
        .arg(grid.vertical)
        .arg(grid.active ? "ACTIVE" : "")
        .arg(grid.active && grid.visible ? "VISIBLE" : "");
}

QString ShadowHistoryItemText(const ShadowSettings& shadow)
{
    // Opacity is shown plus one, so 0..255 reads 1..256, as in the dialog's readout. Softness is
    // shown in hundredths, so 25 reads "0.25".
    return QString::asprintf("offset: %d - opacity: %d - softness: %2.02f", shadow.offset, shadow.opacity + 1,
                             shadow.softness / 100.0);
}

QString SoftnessText(int softness)
{
    return QString::asprintf("%2.02f", softness / 100.0);
}

// After a Shift-delete the selection moves to the item that took the deleted one's place.
void RemoveHistoryItem(QComboBox* history, const QString& file, int index)
{
    // The entry is removed from the file by its stored raw string, not by the displayed text.
    // Signals are blocked so the index changes below do not reach the dialog.
    RemoveHistoryEntry(file, history->itemData(index).toString());
    const QSignalBlocker block(history);
    history->removeItem(index);
    // Deleting item 2 of 3 leaves 2 items, and min(2, 1) selects the new last one. When the list
    // empties, -1 clears the selection and the combo box is disabled.
    history->setCurrentIndex(std::min(index, history->count() - 1));
    history->setEnabled(history->count() > 0);
}

void SelectEntry(QComboBox* history, const QString& entry)
{
    const QSignalBlocker block(history);
    int found = -1;
    // The match ignores case. When nothing matches, found stays -1 and the combo box shows no
    // item.
    for (int i = 0; i < history->count() && found < 0; ++i)
        if (history->itemData(i).toString().compare(entry, Qt::CaseInsensitive) == 0)
            found = i;
    history->setCurrentIndex(found);
}

PaletteTriplets GreyRamp()
{
    // This identity palette makes each byte of the mask the grey of the same value.
    PaletteTriplets ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return ramp;
}

// The text sample as a full-strength coverage mask of the picture's size.
ImageBuffer TextSampleMask(int width, int height)
{
    QImage glyphs(width, height, QImage::Format_Grayscale8);
    glyphs.fill(0);
    {
        // The painter lives in its own scope, so it has finished drawing before the scan lines are
        // read below.
        QPainter painter(&glyphs);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font("Arial");
        font.setBold(true);
        // The glyph height is two fifths of the picture height, at least 8 pixels: 44 for the
        // 110-pixel preview and 9 for a 24-pixel history icon.
        font.setPixelSize(std::max(8, height * 2 / 5));
        painter.setFont(font);
        // A white pen gives full coverage, 255, inside the glyphs on the zero-filled background.
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, "AaBbCc");
    }
    const PaletteTriplets ramp = GreyRamp();
    ImageBuffer mask = CreateImageBuffer(width, height, &ramp, 8);
    // If the buffer cannot be created, an empty buffer is returned; the caller then draws no text
    // sample.
    if (!mask)
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(ImageRowAddress(mask.Data(), y), glyphs.constScanLine(y), std::size_t(width));
    return mask;
}

} // namespace

// Draws the lattice at one picture pixel per screen pixel: lines when the grid shows,
// only the snapping points when it is active but hidden, nothing when it is off.
class GridPreview : public QWidget {
public:
    explicit GridPreview(QWidget* parent) : QWidget(parent)
    {
        setObjectName("Preview");
        setFixedSize(PreviewWidth, PreviewHeight);
    }
    void SetGrid(const GridSettings& grid)
    {
        grid_ = grid;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (grid_.active) {
            painter.setPen(QColor(128, 128, 128));
            // The steps come from GridDialog::Settings, which clamps them to 4..128, so both loops
            // always advance. At spacing 8 the 160-pixel width gives 20 columns.
            for (int x = 0; x < width(); x += grid_.horizontal)
                for (int y = 0; y < height(); y += grid_.vertical) {
                    if (grid_.visible) {
                        painter.drawLine(x, 0, x, height());
                        painter.drawLine(0, y, width(), y);
                    } else {
                        painter.drawPoint(x, y);
                    }
                }
        }
        painter.setPen(Qt::black);
        // The rectangle is shrunk by one pixel so the right and bottom border lines fall inside
        // the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    GridSettings grid_;
};

QString GridHistoryPath()
{
    return DataPath("GridHistory.txt");
}

QString ShadowHistoryPath()
{
    return DataPath("ShadowHistory.txt");
}

// Flags become exactly 0 or 1 and the spacings are held to the range the spin boxes allow.
GridSettings ClampGridSettings(GridSettings grid)
{
    grid.active = grid.active ? 1 : 0;
    grid.visible = grid.visible ? 1 : 0;
    grid.horizontal = std::clamp(grid.horizontal, 4, 128);
    grid.vertical = std::clamp(grid.vertical, 4, 128);
    return grid;
}

// The ranges match the widgets in ShadowsDialog: 8 direction buttons, 3 colour types, and the
// opacity, offset and softness controls. The custom colour is masked to 24 bits.
ShadowSettings ClampShadowSettings(ShadowSettings shadow)
{
    shadow.colourType = std::clamp(shadow.colourType, 0, 2);
    shadow.customColour &= 0xFFFFFF;
    shadow.direction = std::clamp(shadow.direction, 0, 7);
    shadow.opacity = std::clamp(shadow.opacity, 0, 255);
    shadow.offset = std::clamp(shadow.offset, 1, 256);
    shadow.softness = std::clamp(shadow.softness, 5, 100);
    return shadow;
}

QString GridHistoryEntry(const GridSettings& grid)
{
    // This gives, for example, "8,16,1,0". The same string is stored as the combo item's data and
    // is the key SelectEntry matches.
    return QStringLiteral("%1,%2,%3,%4").arg(grid.horizontal).arg(grid.vertical).arg(grid.active).arg(grid.visible);
}

std::optional<GridSettings> ParseGridHistoryEntry(const QString& entry)
{
    qint64 v[4];
    if (!ParseNumbers(entry, 4, v))
        return std::nullopt;
    GridSettings grid;
    grid.horizontal = Clamped(v[0], 4, 128);
    grid.vertical = Clamped(v[1], 4, 128);
    // Any nonzero number counts as set.
    grid.active = v[2] ? 1 : 0;
    grid.visible = v[3] ? 1 : 0;
    return grid;
}

QString ShadowHistoryEntry(const ShadowSettings& shadow)
{
    // The field order must match the indices ParseShadowHistoryEntry reads.
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(shadow.colourType)
        .arg(shadow.direction)
        .arg(shadow.opacity)
        .arg(shadow.offset)
        .arg(shadow.softness)
        .arg(shadow.customColour);
}

std::optional<ShadowSettings> ParseShadowHistoryEntry(const QString& entry)
{
    qint64 v[6];
    if (!ParseNumbers(entry, 6, v))
        return std::nullopt;
    ShadowSettings shadow;
    shadow.colourType = Clamped(v[0], 0, 2);
    shadow.direction = Clamped(v[1], 0, 7);
    shadow.opacity = Clamped(v[2], 0, 255);
    shadow.offset = Clamped(v[3], 1, 256);
    shadow.softness = Clamped(v[4], 5, 100);
    // Here the colour is clamped rather than masked, so a stored value above 0xFFFFFF becomes
    // 0xFFFFFF.
    shadow.customColour = std::uint32_t(Clamped(v[5], 0, 0xFFFFFF));
    return shadow;
}

QImage ShadowPreviewImage(const TaskData& task, const ShadowSettings& shadow, int width, int height)
{
    // If the 24-bit picture cannot be created, the result is a null QImage, and the preview or
    // icon is blank.
    ImageBuffer picture = CreateImageBuffer(width, height, nullptr, 24);
    if (!picture)
        return {};
    const std::uint32_t paper = TaskColourValue(task, task.paperColour);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetImagePixel(picture.Data(), x, y, paper);

    // The sample is drawn as the renderers would draw it with a shadow: opaque, normal blend, filled.
    ShapeSettings s = ShapeSettingsFromTask(task);
    s.paintColour = TaskColourValue(task, task.paintColour);
    s.fillColour = TaskColourValue(task, task.fillColour);
    s.paperColour = paper;
    s.shadow = 1;
    s.opacity = 255;
    s.blendMode = 0;
    s.solidFillMode = s.solidFillMode == 1 ? 0 : s.solidFillMode;
    s.fillStyle = FillStyle{};
    s.shadowSettings = ClampShadowSettings(shadow);
    // The thickness is capped at 4 whatever the task uses.
    s.thickness = std::clamp(s.thickness, 0, 4);

    // The sample covers the middle half of each axis. For 160 by 110 that is (40, 27) to (120,
    // 82).
    const PixelRect box{width / 4, height / 4, width * 3 / 4, height * 3 / 4};
    if (task.tool == ToolText) {
        const ImageBuffer mask = TextSampleMask(width, height);
        if (mask) {
            // The shadow is built from a copy, because the opacity scaling must not touch the
            // mask, which is later composited as the text at full strength.
            ImageBuffer grey = DuplicateBlock(mask);
            if (!grey)
                return ImageBufferToQImage(picture);
            // The shadow's strength is its opacity: the mask goes in at that grey.
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = ImageRowAddress(grey.Data(), y);
                for (int x = 0; x < width; ++x)
                    row[x] = std::uint8_t(row[x] * s.shadowSettings.opacity / 255);
            }
            const ShadowResult result = ApplyShadow(grey, s.shadowSettings, s.paintColour, s.fillColour);
            if (result.mask)
                CompositeMask(picture, result.mask, result.offsetX, result.offsetY, result.colour, 0);
            CompositeMask(picture, mask, 0, 0, s.fillColour, 0);
        }
    } else if (task.tool == ToolEllipse) {
        s.shape = 0;
        RenderEllipse(picture, s, box);
    } else {
        RenderRectangle(picture, s, box);
    }
    return ImageBufferToQImage(picture);
}

GridDialog::GridDialog(const GridSettings& grid, QWidget* parent) : QDialog(parent)
{
    setObjectName("GridBox");
    setWindowTitle("Grid");

    auto* fields = new QFormLayout;
    // One loop sets up both spin boxes, writing each new widget through a pointer to its member.
    for (auto [field, name] : {std::pair{&horizontal_, "Horizontal"}, std::pair{&vertical_, "Vertical"}}) {
        *field = new TypedSpinBox(this);
        (*field)->setObjectName(name);
        (*field)->setRange(4, 128);
        (*field)->setValue(8);
        // The inner line edit's textChanged drives the preview, so it follows each keystroke and
        // not only committed values.
        connect((*field)->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, &GridDialog::FieldsChanged);
    }
    fields->addRow("Horizontal:", horizontal_);
    fields->addRow("Vertical:", vertical_);

    active_ = new QCheckBox("Grid &active", this);
    active_->setObjectName("GridActive");
    visible_ = new QCheckBox("Grid &visible", this);
    visible_->setObjectName("GridVisible");
    connect(active_, &QCheckBox::toggled, this, &GridDialog::FieldsChanged);
    connect(visible_, &QCheckBox::toggled, this, &GridDialog::FieldsChanged);
    fields->addRow(active_);
    fields->addRow(visible_);

    preview_ = new GridPreview(this);

    // The combo box exists only with history enabled. Otherwise history_ stays null, which the
    // layout code and the constructor's final selection test for.
    if (Config.HistoryEnable) {
        history_ = new QComboBox(this);
        history_->setObjectName("History");
        // Entries that fail to parse are left out. Each item keeps the raw entry string as its
        // data, for deletion and matching.
        for (const QString& entry : HistoryEntries(GridHistoryPath()))
            if (const auto parsed = ParseGridHistoryEntry(entry))
                history_->addItem(GridHistoryItemText(*parsed), entry);
        history_->setEnabled(history_->count() > 0);
        connect(history_, &QComboBox::activated, this, &GridDialog::HistoryChosen);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "GRID"); });

    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(preview_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    if (history_) {
        auto* row = new QFormLayout;
        row->addRow("History:", history_);
        layout->addLayout(row);
    }
    layout->addWidget(buttons);

    // The settings are shown only after every widget exists. They are clamped first, so
    // out-of-range task values appear within the field limits.
    ShowSettings(ClampGridSettings(grid));
    // The key is built from Settings(), that is, from the clamped values actually shown.
    if (history_)
        SelectEntry(history_, GridHistoryEntry(Settings()));
}

GridSettings GridDialog::Settings() const
{
    GridSettings grid;
    // Typed text is clamped again, so 200 typed into a field gives a spacing of 128.
    grid.horizontal = Clamped(horizontal_->TypedValue(), 4, 128);
    grid.vertical = Clamped(vertical_->TypedValue(), 4, 128);
    grid.active = active_->isChecked() ? 1 : 0;
    grid.visible = visible_->isChecked() ? 1 : 0;
    return grid;
}

void GridDialog::ShowSettings(const GridSettings& grid)
{
    horizontal_->SetTypedValue(grid.horizontal);
    vertical_->SetTypedValue(grid.vertical);
    active_->setChecked(grid.active != 0);
    visible_->setChecked(grid.visible != 0);
    FieldsChanged();
}

void GridDialog::FieldsChanged()
{
    // setValue during construction fires textChanged before active_, visible_ and preview_ exist,
    // so early calls return here.
    if (!active_ || !visible_ || !preview_)
        return;
    // Visibility can only be edited while the grid is active; the preview reads the same settings
    // through Settings().
    visible_->setEnabled(active_->isChecked());
    preview_->SetGrid(Settings());
}

void GridDialog::HistoryChosen(int index)
{
    if (index < 0)
        return;
    // With Shift held, choosing an item deletes it instead of applying it.
    if (ShiftHeld()) {
        RemoveHistoryItem(history_, GridHistoryPath(), index);
        return;
    }
    if (const auto parsed = ParseGridHistoryEntry(history_->itemData(index).toString()))
        ShowSettings(*parsed);
}

// The settings are recorded from the widgets at the moment OK is pressed, before the dialog
// closes.
void GridDialog::accept()
{
    const GridSettings grid = Settings();
    if (Config.HistoryEnable)
        AddHistoryEntry(GridHistoryPath(), GridHistoryEntry(grid));
    if (Config.UpdateDefaults) {
        Config.DefaultGridActive = std::uint32_t(grid.active);
        Config.DefaultGridShow = std::uint32_t(grid.visible);
        Config.DefaultGridHorizontal = std::uint32_t(grid.horizontal);
        Config.DefaultGridVertical = std::uint32_t(grid.vertical);
    }
    QDialog::accept();
}

ShadowsDialog::ShadowsDialog(const TaskData& task, QWidget* parent)
    : QDialog(parent), task_(task), shadow_(ClampShadowSettings(task.shadow))
{
    setObjectName("ShadowBox");
    setWindowTitle("Shadows");

    // The buttons sit where their shadows fall: direction 7 at the bottom right.
    static constexpr struct { int row, column; const char* arrow; } Places[8] = {
        {0, 0, "\u2196"}, {0, 1, "\u2191"}, {0, 2, "\u2197"}, {1, 2, "\u2192"},
        {1, 0, "\u2190"}, {2, 0, "\u2199"}, {2, 1, "\u2193"}, {2, 2, "\u2198"},
    };
    auto* directionBox = new QGridLayout;
    directions_ = new QButtonGroup(this);
    for (int d = 0; d < 8; ++d) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("Direction%1").arg(d));
        button->setText(QString::fromUtf8(Places[d].arrow));
        button->setCheckable(true);
        button->setFixedSize(26, 26);
        directions_->addButton(button, d);
        directionBox->addWidget(button, Places[d].row, Places[d].column);
    }
    // idClicked fires only on user clicks, not on setChecked. Changes from ShowSettings therefore
    // do not come back through here.
    connect(directions_, &QButtonGroup::idClicked, this, [this](int d) {
        shadow_.direction = d;
        UpdatePreview();
    });

    colourTypes_ = new QButtonGroup(this);
    auto* colourBox = new QVBoxLayout;
    const char* names[3] = {"PaintColour", "FillColour", "CustomColour"};
    const char* texts[3] = {"&Paint color", "&Fill color", "&Custom color"};
    for (int t = 0; t < 3; ++t) {
        auto* radio = new QRadioButton(texts[t], this);
        radio->setObjectName(names[t]);
        colourTypes_->addButton(radio, t);
        colourBox->addWidget(radio);
    }
    swatch_ = new QPushButton(this);
    swatch_->setObjectName("Swatch");
    swatch_->setIconSize(QSize(32, 14));
    colourBox->addWidget(swatch_);
    connect(colourTypes_, &QButtonGroup::idClicked, this, [this](int t) {
        shadow_.colourType = t;
        UpdatePreview();
    });
    connect(swatch_, &QPushButton::clicked, this, &ShadowsDialog::ChooseCustomColour);

    opacity_ = new QSlider(Qt::Horizontal, this);
    opacity_->setObjectName("Opacity");
    opacity_->setRange(0, 255);
    opacity_->setTickInterval(16);
    opacity_->setPageStep(16);
    opacity_->setTickPosition(QSlider::TicksBelow);
    opacityReadout_ = new QLabel(this);
    opacityReadout_->setObjectName("OpacityReadout");
    opacityReadout_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    opacityReadout_->setMinimumWidth(36);
    connect(opacity_, &QSlider::valueChanged, this, [this](int v) {
        shadow_.opacity = v;
        // The readout shows v + 1, so the slider's 0..255 reads 1..256.
        opacityReadout_->setText(QString::number(v + 1));
        UpdatePreview();
    });

    softness_ = new QScrollBar(Qt::Horizontal, this);
    softness_->setObjectName("Softness");
    // Softness runs 5..100 in hundredths, shown as 0.05..1.00 by SoftnessText.
    softness_->setRange(5, 100);
    softness_->setPageStep(10);
    softnessReadout_ = new QLabel(this);
    softnessReadout_->setObjectName("SoftnessReadout");
    softnessReadout_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    softnessReadout_->setMinimumWidth(36);
    connect(softness_, &QScrollBar::valueChanged, this, [this](int v) {
        shadow_.softness = v;
        softnessReadout_->setText(SoftnessText(v));
        UpdatePreview();
    });

    offset_ = new TypedSpinBox(this);
    offset_->setObjectName("Offset");
    offset_->setRange(1, 256);
    // Every edit updates the offset, clamped to 1..256, and redraws the preview.
    connect(offset_->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, [this] {
        shadow_.offset = Clamped(offset_->TypedValue(), 1, 256);
        UpdatePreview();
    });

    preview_ = new QLabel(this);
    preview_->setObjectName("Preview");
    preview_->setFixedSize(PreviewWidth, PreviewHeight);

    auto* controls = new QGridLayout;
    controls->addWidget(new QLabel("Direction:", this), 0, 0, Qt::AlignTop);
    controls->addLayout(directionBox, 0, 1);
    controls->addLayout(colourBox, 0, 2);
    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(new QLabel("Trans.", this));
    opacityRow->addWidget(opacity_, 1);
    opacityRow->addWidget(new QLabel("Opaque", this));
    opacityRow->addWidget(opacityReadout_);
    controls->addLayout(opacityRow, 1, 0, 1, 3);
    auto* softnessRow = new QHBoxLayout;
    softnessRow->addWidget(new QLabel("Hard", this));
    softnessRow->addWidget(softness_, 1);
    softnessRow->addWidget(new QLabel("Soft", this));
    softnessRow->addWidget(softnessReadout_);
    controls->addLayout(softnessRow, 2, 0, 1, 3);
    auto* offsetRow = new QHBoxLayout;
    auto* offsetLabel = new QLabel("Offset:", this);
    offsetLabel->setBuddy(offset_);
    offsetRow->addWidget(offsetLabel);
    offsetRow->addWidget(offset_);
    offsetRow->addStretch(1);
    controls->addLayout(offsetRow, 3, 0, 1, 3);

    auto* top = new QHBoxLayout;
    top->addLayout(controls);
    top->addWidget(preview_, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);

    if (Config.HistoryEnable) {
        history_ = new QComboBox(this);
        history_->setObjectName("History");
        history_->setIconSize(QSize(HistoryIconWidth, HistoryIconHeight));
        for (const QString& entry : HistoryEntries(ShadowHistoryPath()))
            if (const auto parsed = ParseShadowHistoryEntry(entry))
                history_->addItem(
                    QIcon(QPixmap::fromImage(ShadowPreviewImage(task_, *parsed, HistoryIconWidth, HistoryIconHeight))),
                    ShadowHistoryItemText(*parsed), entry);
        history_->setEnabled(history_->count() > 0);
        // The item matching the task's clamped shadow is selected before ShowSettings runs. If
        // none matches, no item is shown.
        SelectEntry(history_, ShadowHistoryEntry(shadow_));
        connect(history_, &QComboBox::activated, this, &ShadowsDialog::HistoryChosen);
        auto* row = new QFormLayout;
        row->addRow("History:", history_);
        layout->addLayout(row);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "SHADOW"); });
    layout->addWidget(buttons);

    ShowSettings();
}

void ShadowsDialog::ShowSettings()
{
    // shadow_ is copied first and restored after the widget updates. The dialog therefore ends
    // with exactly the values being shown, even if some widget update reached a handler.
    const ShadowSettings shown = shadow_;
    {
        const QSignalBlocker b1(opacity_), b2(softness_), b3(offset_->findChild<QLineEdit*>());
        // The direction and colour type always come from clamped or button-id sources, so they
        // name existing buttons in each group.
        directions_->button(shown.direction)->setChecked(true);
        colourTypes_->button(shown.colourType)->setChecked(true);
        opacity_->setValue(shown.opacity);
        softness_->setValue(shown.softness);
        offset_->SetTypedValue(shown.offset);
    }
    shadow_ = shown;
    // The readouts, swatch and preview are set directly, because the widgets' own signals were
    // blocked above.
    opacityReadout_->setText(QString::number(shadow_.opacity + 1));
    softnessReadout_->setText(SoftnessText(shadow_.softness));
    swatch_->setIcon(QIcon(ColourSwatch(shadow_.customColour, 32, 14)));
    UpdatePreview();
}

void ShadowsDialog::UpdatePreview()
{
    preview_->setPixmap(QPixmap::fromImage(ShadowPreviewImage(task_, shadow_, PreviewWidth, PreviewHeight)));
}

void ShadowsDialog::ChooseCustomColour()
{
    std::uint32_t colour = shadow_.customColour;
    if (!ChooseColour(this, &colour))
        return;
    // Picking a colour also switches to the custom type. ShowSettings then checks that radio
    // button and redraws.
    shadow_.customColour = colour & 0xFFFFFF;
    shadow_.colourType = 2;
    ShowSettings();
}

void ShadowsDialog::HistoryChosen(int index)
{
    if (index < 0)
        return;
    if (ShiftHeld()) {
        RemoveHistoryItem(history_, ShadowHistoryPath(), index);
        return;
    }
    if (const auto parsed = ParseShadowHistoryEntry(history_->itemData(index).toString())) {
        shadow_ = *parsed;
        ShowSettings();
    }
}

void ShadowsDialog::accept()
{
    // The offset is re-read from the field, so the saved value is what the field holds when OK is
    // pressed.
    shadow_.offset = Clamped(offset_->TypedValue(), 1, 256);
    if (Config.HistoryEnable)
        AddHistoryEntry(ShadowHistoryPath(), ShadowHistoryEntry(shadow_));
    if (Config.UpdateDefaults) {
        Config.ShadowType = std::uint32_t(shadow_.colourType);
        Config.ShadowColor = shadow_.customColour;
        Config.ShadowDirection = std::uint32_t(shadow_.direction);
        Config.ShadowOpacity = std::uint32_t(shadow_.opacity);
        Config.ShadowOffset = std::uint32_t(shadow_.offset);
        Config.ShadowSoft = std::uint32_t(shadow_.softness);
    }
    QDialog::accept();
}

namespace {

void OpenGridDialog(TamskPaintTask* window)
{
    // The QPointer notices if the task window is destroyed during the modal loop. In that case the
    // result is dropped and nothing is written.
    QPointer<TamskPaintTask> task(window);
    GridDialog dialog(task->Task().grid, task->window());
    if (dialog.exec() != QDialog::Accepted || !task)
        return;
    task->Task().grid = dialog.Settings();
    // PictureChanged is called so the window redraws with the new grid, and the frame's commands
    // are refreshed to match it.
    task->PictureChanged();
    if (task->Frame())
        task->Frame()->UpdateDocumentCommands();
}

void OpenShadowsDialog(TamskPaintTask* window)
{
    // With Shift the command pins or unpins favourites instead.
    if (ShiftHeld())
        return;
    QPointer<TamskPaintTask> task(window);
    ShadowsDialog dialog(task->Task(), task->window());
    if (dialog.exec() != QDialog::Accepted || !task)
        return;
    // Only the task's shadow record changes; nothing is redrawn here.
    task->Task().shadow = dialog.Settings();
}

} // namespace

void InstallGridAndShadowCommands()
{
    // The handlers are stored in the command table by command id, replacing whatever was there for
    // those ids.
    TamskPaint::TaskCommandHandlers[CmdGridSettings] = OpenGridDialog;
    TamskPaint::TaskCommandHandlers[CmdShadows] = OpenShadowsDialog;
}
