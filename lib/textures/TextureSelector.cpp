/*
 * Shows a dialog for choosing a CGI texture material and setting its parameters, working on its
 * own copy of a TextureState, which State() hands back. Each material has a list item, whose icon
 * is a small render, and a page of fields in a stacked widget. The list row, the page index and
 * state_.material are kept equal. Every edit (material row, spin box, colour picker, Defaults)
 * writes into state_ first and then starts the single-shot refresh_ timer, whose timeout renders
 * the previews again. ShowParams copies state_ back into the widgets with their signals blocked,
 * so the two directions never feed each other.
 */
#include "TextureSelector.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace cgi {

namespace {

// Side of the square list icons; the icons are rendered at exactly this size, so they are never
// scaled.
constexpr int IconSize = 64;
constexpr int PreviewSize = 240;
constexpr int SwatchWidth = 48;
constexpr int SwatchHeight = 16;

// Colours are packed with red in the low byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
QColor ToColour(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of ToColour, with alpha dropped: red 0x99, green 0x66 and blue 0x33 pack back to
// 0x336699.
int FromColour(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A flat chip of the packed colour for a colour button, outlined in black so that white and
// near-white still show against the button.
QIcon Swatch(int value)
{
    QPixmap pixmap(SwatchWidth, SwatchHeight);
    pixmap.fill(ToColour(value));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // With a one-pixel pen, drawRect covers one pixel past the given width and height, so (w-1,
    // h-1) outlines exactly the 48 by 16 pixmap.
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

} // namespace

// RenderTexture fills image.bits() with three bytes per pixel at the image's own row stride, which
// may be padded: a width of 10 needs 30 bytes and is given a 32-byte row.
QImage RenderPreview(const TextureState& state, int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    // A zero or negative size, or a failed allocation, gives a null image, which is returned
    // without rendering into it.
    if (image.isNull())
        return image;
    // The renderer lays rows bottom-up, as pictures are stored: turn them over.
    RenderTexture(state, width, height, image.bits(), std::size_t(image.bytesPerLine()));
    return image.mirrored(false, true);
}

TextureSelector::TextureSelector(const TextureState& state, bool softButtons, QWidget* parent)
    : QDialog(parent), state_(state), softButtons_(softButtons)
{
    // state_.material is used below as a list row and page index, so the copy is clamped before
    // any of its values reach the widgets.
    ClampTextureState(state_);
    setObjectName("CgiTextureSelector");
    setWindowTitle("CGI Textures");

    // Changes that come together (a field typed into, Defaults) are drawn once.
    refresh_ = new QTimer(this);
    // With an interval of 0 the timeout fires once control returns to the event loop, and start()
    // on a pending timer only restarts it.
    refresh_->setSingleShot(true);
    refresh_->setInterval(0);
    connect(refresh_, &QTimer::timeout, this, &TextureSelector::RefreshPreviews);

    materials_ = new QListWidget;
    materials_->setObjectName("MaterialList");
    materials_->setViewMode(QListView::IconMode);
    materials_->setIconSize(QSize(IconSize, IconSize));
    // Each grid cell is 28 pixels wider and 26 taller than the icon, leaving room for the
    // material's name: 92 by 90 pixels.
    materials_->setGridSize(QSize(IconSize + 28, IconSize + 26));
    materials_->setMovement(QListView::Static);
    materials_->setResizeMode(QListView::Adjust);
    // Wide enough for three grid columns: 3 × 92 + 24 = 300 pixels.
    materials_->setMinimumWidth(3 * (IconSize + 28) + 24);
    for (int m = 0; m < MaterialCount(); ++m)
        materials_->addItem(new QListWidgetItem(Material(m).name));
    // currentRowChanged reports -1 when no row is current; that case is ignored.
    connect(materials_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ChooseMaterial(row);
    });

    preview_ = new QLabel;
    preview_->setObjectName("Preview");
    // The label is 2 pixels larger than the preview to leave room for the box frame's one-pixel
    // line on each side.
    preview_->setFixedSize(PreviewSize + 2, PreviewSize + 2);
    preview_->setFrameShape(QFrame::Box);

    // A page of fields for each material: the dialog keeps one size whichever shows.
    pages_ = new QStackedWidget;
    for (int m = 0; m < MaterialCount(); ++m) {
        pages_->addWidget(BuildParams(m));
        // ShowParams finds its page through pages_->widget(m), so it has to run after addWidget;
        // it loads each page's fields from state_ without calling SetParam.
        ShowParams(m);
    }

    auto* defaults = new QPushButton("&Defaults");
    defaults->setObjectName("Defaults");
    connect(defaults, &QPushButton::clicked, this, &TextureSelector::ResetParams);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(preview_);
    right->addWidget(pages_);
    right->addWidget(defaults, 0, Qt::AlignLeft);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addWidget(materials_, 1);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);

    // Each icon shows its own material with the current values, rendered from a copy of state_ in
    // which only the material differs.
    for (int m = 0; m < MaterialCount(); ++m) {
        TextureState one = state_;
        one.material = m;
        materials_->item(m)->setIcon(QPixmap::fromImage(RenderPreview(one, IconSize, IconSize)));
    }
    {
        // The blocker keeps this first selection from reaching ChooseMaterial; the page index is
        // set directly on the next line instead.
        const QSignalBlocker block(materials_);
        materials_->setCurrentRow(state_.material);
    }
    pages_->setCurrentIndex(state_.material);
    // Called directly rather than through refresh_, so the preview and the icon are filled in
    // before the dialog is first painted.
    RefreshPreviews();
}

void TextureSelector::ChooseMaterial(int material)
{
    // Selecting the row that is already chosen changes nothing and renders nothing.
    if (material == state_.material)
        return;
    state_.material = material;
    pages_->setCurrentIndex(material);
    refresh_->start();
}

// Builds one form row per parameter: a colour button for colour parameters and a spin box for all
// other kinds.
QWidget* TextureSelector::BuildParams(int m)
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    const MaterialSpec& material = Material(m);
    for (int i = 0; i < material.paramCount; ++i) {
        const ParamSpec& spec = material.params[std::size_t(i)];
        QWidget* field = nullptr;
        if (spec.kind == ParamKind::Colour) {
            auto* button = new QPushButton;
            button->setIconSize(QSize(SwatchWidth, SwatchHeight));
            button->setFlat(softButtons_);
            // m and i are captured by value, so each field stays bound to its own slot
            // state_.values[m][i].
            connect(button, &QPushButton::clicked, this, [this, m, i] { PickColour(m, i); });
            field = button;
        } else {
            auto* spin = new QSpinBox;
            // The spin box keeps typed values within the parameter's range; SetParam clamps again
            // before storing.
            spin->setRange(spec.minimum, spec.maximum);
            connect(spin, &QSpinBox::valueChanged, this, [this, m, i](int v) { SetParam(m, i, v); });
            field = spin;
        }
        // The object name is the parameter's key, which is how ShowParams finds this field again
        // with findChild.
        field->setObjectName(spec.key);
        form->addRow(spec.label, field);
    }
    return page;
}

void TextureSelector::ShowParams(int m)
{
    const MaterialSpec& material = Material(m);
    QWidget* page = pages_->widget(m);
    for (int i = 0; i < material.paramCount; ++i) {
        const ParamSpec& spec = material.params[std::size_t(i)];
        const int value = state_.values[std::size_t(m)][std::size_t(i)];
        if (spec.kind == ParamKind::Colour) {
            if (auto* button = page->findChild<QPushButton*>(spec.key))
                button->setIcon(Swatch(value));
        } else if (auto* spin = page->findChild<QSpinBox*>(spec.key)) {
            // Without the blocker, setValue would emit valueChanged, reach SetParam and start a
            // render for a value that is already in state_.
            const QSignalBlocker block(spin);
            spin->setValue(value);
        }
    }
}

void TextureSelector::SetParam(int m, int index, int value)
{
    const ParamSpec& spec = Material(m).params[std::size_t(index)];
    // The value is stored only after ClampParam has brought it into the parameter's range.
    state_.values[std::size_t(m)][std::size_t(index)] = ClampParam(spec, value);
    refresh_->start();
}

void TextureSelector::PickColour(int m, int index)
{
    // A reference into state_, so the chosen colour is written in place.
    int& value = state_.values[std::size_t(m)][std::size_t(index)];
    const QColor chosen = QColorDialog::getColor(ToColour(value), this, "Color");
    // A cancelled colour dialog returns an invalid colour; the state then stays unchanged and
    // nothing is rendered.
    if (!chosen.isValid())
        return;
    // Picking red 255, green 128 and blue 0 stores 0x0080FF. ShowParams then redraws the button's
    // swatch.
    value = FromColour(chosen);
    ShowParams(m);
    refresh_->start();
}

void TextureSelector::ResetParams()
{
    const TextureState defaults = DefaultTextureState();
    // Only the chosen material's row of values is taken from a full default state; the other
    // materials and the material choice are kept.
    state_.values[std::size_t(state_.material)] = defaults.values[std::size_t(state_.material)];
    ShowParams(state_.material);
    refresh_->start();
}

void TextureSelector::RefreshPreviews()
{
    preview_->setPixmap(QPixmap::fromImage(RenderPreview(state_, PreviewSize, PreviewSize)));
    // Only the chosen material's icon is rendered again, because edits reach state_ only through
    // the visible page, which belongs to that material.
    materials_->item(state_.material)->setIcon(QPixmap::fromImage(RenderPreview(state_, IconSize, IconSize)));
}

} // namespace cgi
