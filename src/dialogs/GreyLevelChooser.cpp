/*
 * Draws a clickable grey ramp and wraps it, with a spin box, in a modal dialog. The selector owns
 * the level, clamps every change in SetLevel and emits LevelChanged only on a real change. The
 * dialog wires that signal and the spin box's valueChanged to each other, and ChooseGreyLevel runs
 * the dialog and copies the level out on OK.
 */
#include "dialogs/GreyLevelChooser.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int StripMargin = 6;   // room for half the thumb at either end
constexpr int ThumbHeight = 8;

} // namespace

TamskPaintGreyLevelSelector::TamskPaintGreyLevelSelector(QWidget* parent) : QWidget(parent)
{
    setObjectName("TamskPaintGreyLevelSelector");
    setFocusPolicy(Qt::StrongFocus);
    // At least half the ramp's 256 pixels wide plus both margins; the size hint asks for one pixel
    // per level.
    setMinimumSize(256 / 2 + 2 * StripMargin, 24 + ThumbHeight);
}

QSize TamskPaintGreyLevelSelector::sizeHint() const
{
    return {256 + 2 * StripMargin, 32 + ThumbHeight};
}

void TamskPaintGreyLevelSelector::SetLevel(int level)
{
    level = std::clamp(level, 0, 255);
    // Returning early on an unchanged level also ends the echo between selector and spin box, each
    // of which sets the other.
    if (level == level_)
        return;
    level_ = level;
    update();
    emit LevelChanged(level_);
}

QRect TamskPaintGreyLevelSelector::StripRect() const
{
    // The strip starts two pixels down and leaves ThumbHeight plus four pixels below it for the
    // thumb.
    return QRect(StripMargin, 2, width() - 2 * StripMargin, height() - ThumbHeight - 4);
}

int TamskPaintGreyLevelSelector::LevelAt(int x) const
{
    const QRect strip = StripRect();
    if (strip.width() <= 1)
        return 0;
    // Left edge maps to 0 and right edge to 255: with a 256-pixel strip starting at 6, x = 6 gives
    // 0 and x = 261 gives 255; the width guard above avoids dividing by zero.
    return std::clamp((x - strip.left()) * 255 / (strip.width() - 1), 0, 255);
}

void TamskPaintGreyLevelSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect strip = StripRect();
    QImage ramp(256, 1, QImage::Format_Grayscale8);
    for (int i = 0; i < 256; ++i)
        ramp.scanLine(0)[i] = static_cast<uchar>(i);
    painter.drawImage(strip, ramp);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(strip.adjusted(-1, -1, 0, 0));

    // Mirrors the mapping in LevelAt, so the thumb sits under the level's shade.
    const int x = strip.left() + level_ * (strip.width() - 1) / 255;
    const int top = strip.bottom() + 2;
    QPainterPath thumb;
    thumb.moveTo(x, top);
    // An upward triangle with its apex just under the strip, ten pixels wide at the base for the
    // default margin.
    thumb.lineTo(x - StripMargin + 1, top + ThumbHeight);
    thumb.lineTo(x + StripMargin - 1, top + ThumbHeight);
    thumb.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(thumb, hasFocus() ? palette().highlight() : palette().windowText());
}

void TamskPaintGreyLevelSelector::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SetLevel(LevelAt(event->position().toPoint().x()));
}

void TamskPaintGreyLevelSelector::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() is the held state, so dragging with the left button keeps picking.
    if (event->buttons() & Qt::LeftButton)
        SetLevel(LevelAt(event->position().toPoint().x()));
}

void TamskPaintGreyLevelSelector::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        // Out-of-range steps such as Left at 0 are clamped by SetLevel, so no check is needed
        // here.
        SetLevel(level_ - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        SetLevel(level_ + 1);
        break;
    case Qt::Key_PageDown:
        SetLevel(level_ - 16);
        break;
    case Qt::Key_PageUp:
        SetLevel(level_ + 16);
        break;
    case Qt::Key_Home:
        SetLevel(0);
        break;
    case Qt::Key_End:
        SetLevel(255);
        break;
    default:
        // Unhandled keys go to QWidget, which ignores them so the dialog still sees Enter and
        // Escape.
        QWidget::keyPressEvent(event);
        return;
    }
}

GreyLevelDialog::GreyLevelDialog(int level, QWidget* parent) : QDialog(parent)
{
    setObjectName("GreyLevel");
    setWindowTitle("Grey Level");

    selector_ = new TamskPaintGreyLevelSelector(this);
    field_ = new QSpinBox(this);
    field_->setObjectName("levelField");
    field_->setRange(0, 255);
    connect(selector_, &TamskPaintGreyLevelSelector::LevelChanged, field_, &QSpinBox::setValue);
    connect(field_, &QSpinBox::valueChanged, selector_, &TamskPaintGreyLevelSelector::SetLevel);
    // The signals above keep the two in step from here on.
    selector_->SetLevel(level);
    // SetLevel emits nothing when the level equals the selector's starting 0 or clamps to it, so
    // the field is set from the selector directly.
    field_->setValue(selector_->Level());

    auto* okCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(okCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow("&Level:", field_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(selector_);
    layout->addLayout(fields);
    layout->addWidget(okCancel);
    selector_->setFocus();
}

int GreyLevelDialog::Level() const
{
    return selector_->Level();
}

bool ChooseGreyLevel(QWidget* owner, int* level)
{
    // A null pointer is refused outright; on Cancel the caller's level is left as it was.
    if (!level)
        return false;
    GreyLevelDialog dialog(*level, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *level = dialog.Level();
    return true;
}
