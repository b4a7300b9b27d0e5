/*
 * Lets the user pick one entry of a palette of up to 256 colours. PaletteGrid draws a 16 by 16
 * grid of cells coloured from RGB triplets, holds the chosen index and signals changes and double
 * clicks. PaletteIndexDialog keeps hex and decimal fields in step with the grid without rewriting
 * the field being typed in. ChoosePaletteIndex runs the dialog and copies the index out on OK.
 */
#include "dialogs/PaletteChooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PaletteCell = 14;

} // namespace

PaletteGrid::PaletteGrid(const PaletteTriplets& palette, int count, QWidget* parent)
    : QWidget(parent), palette_(palette), count_(std::clamp(count, 1, 256))
{
    setObjectName("paletteGrid");
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

QSize PaletteGrid::sizeHint() const
{
    // The extra pixel holds the right and bottom outline of the last cells: 16 * 14 + 1 = 225.
    return {16 * PaletteCell + 1, 16 * PaletteCell + 1};
}

void PaletteGrid::SetIndex(int index)
{
    // count_ is at least 1, so the clamp range is never empty; past the last used cell the index
    // stops at count_ - 1.
    index = std::clamp(index, 0, count_ - 1);
    if (index == index_)
        return;
    index_ = index;
    update();
    emit IndexChanged(index_);
}

int PaletteGrid::IndexAt(const QPoint& point) const
{
    const int column = point.x() / PaletteCell;
    const int row = point.y() / PaletteCell;
    // The sign test is needed because integer division truncates toward zero: x = -5 would
    // otherwise give column 0.
    if (point.x() < 0 || point.y() < 0 || column > 15 || row > 15)
        return -1;
    const int index = row * 16 + column;
    // A point (30, 20) is column 2, row 1, index 18; a cell at or past count_ answers -1.
    return index < count_ ? index : -1;
}

void PaletteGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // palette() here is the widget's Qt palette, not the palette_ triplets that colour the cells.
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < 256; ++i) {
        const QRect cell((i % 16) * PaletteCell, (i / 16) * PaletteCell, PaletteCell, PaletteCell);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell);
        if (i < count_)
            painter.fillRect(cell.adjusted(1, 1, 0, 0), QColor(palette_[i * 3], palette_[i * 3 + 1], palette_[i * 3 + 2]));
    }
    const QRect chosen((index_ % 16) * PaletteCell, (index_ / 16) * PaletteCell, PaletteCell, PaletteCell);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(chosen.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(chosen);
}

void PaletteGrid::mousePressEvent(QMouseEvent* event)
{
    const int index = IndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0)
        SetIndex(index);
}

void PaletteGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = IndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) {
        SetIndex(index);
        // The dialog connects this to accept, so a double click both picks and closes.
        emit IndexActivated(index);
    }
}

void PaletteGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        // Left and Right run along the index, wrapping between rows; SetIndex clamps at 0 and
        // count_ - 1.
        SetIndex(index_ - 1);
        break;
    case Qt::Key_Right:
        SetIndex(index_ + 1);
        break;
    case Qt::Key_Up:
        SetIndex(index_ - 16 >= 0 ? index_ - 16 : index_);
        break;
    case Qt::Key_Down:
        // A move that would leave the used cells stays put: with 20 colours, Down from 10 would
        // give 26, so the index stays 10.
        SetIndex(index_ + 16 < count_ ? index_ + 16 : index_);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

PaletteIndexDialog::PaletteIndexDialog(const PaletteTriplets& palette, int count, int index, QWidget* parent)
    : QDialog(parent), count_(std::clamp(count, 1, 256))
{
    setObjectName("COMMONSelectColourBox256");
    setWindowTitle("Palette");

    grid_ = new PaletteGrid(palette, count_, this);
    hexField_ = new QLineEdit(this);
    hexField_->setObjectName("hexField");
    hexField_->setMaxLength(2);
    // The validators allow only digits of each field's base; a value above the last index is
    // refused later in HexEdited and DecEdited.
    hexField_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), hexField_));
    decField_ = new QLineEdit(this);
    decField_->setObjectName("decField");
    decField_->setMaxLength(3);
    decField_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), decField_));

    auto* okCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(okCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(grid_, &PaletteGrid::IndexChanged, this, &PaletteIndexDialog::ShowIndex);
    connect(grid_, &PaletteGrid::IndexActivated, this, &QDialog::accept);
    connect(hexField_, &QLineEdit::textEdited, this, &PaletteIndexDialog::HexEdited);
    connect(decField_, &QLineEdit::textEdited, this, &PaletteIndexDialog::DecEdited);

    auto* fields = new QHBoxLayout;
    auto* hexLabel = new QLabel("He&x:", this);
    hexLabel->setBuddy(hexField_);
    auto* decLabel = new QLabel("D&ec:", this);
    decLabel->setBuddy(decField_);
    fields->addWidget(hexLabel);
    fields->addWidget(hexField_);
    fields->addWidget(decLabel);
    fields->addWidget(decField_);
    fields->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(fields);
    layout->addWidget(okCancel);

    grid_->SetIndex(index);
    // Called directly since SetIndex emits nothing when the index is unchanged.
    ShowIndex(grid_->Index());
    grid_->setFocus();
}

int PaletteIndexDialog::Index() const
{
    return grid_->Index();
}

void PaletteIndexDialog::ShowIndex(int index)
{
    // The field being typed in keeps what the user typed.
    if (editing_ != hexField_)
        hexField_->setText(QString::asprintf("%02X", index));
    if (editing_ != decField_)
        decField_->setText(QString::number(index));
}

void PaletteIndexDialog::HexEdited(const QString& text)
{
    bool ok = false;
    // An empty field fails the conversion and leaves the grid alone.
    const int index = text.toInt(&ok, 16);
    if (ok && index < count_) {
        // editing_ is set while IndexChanged reaches ShowIndex, so typing "5" in hex stays "5"
        // rather than becoming "05".
        editing_ = hexField_;
        grid_->SetIndex(index);
        ShowIndex(index);
        editing_ = nullptr;
    }
}

void PaletteIndexDialog::DecEdited(const QString& text)
{
    bool ok = false;
    const int index = text.toInt(&ok, 10);
    // A decimal entry at or above count_, such as 300 in a 256-entry palette, is ignored.
    if (ok && index < count_) {
        editing_ = decField_;
        grid_->SetIndex(index);
        ShowIndex(index);
        editing_ = nullptr;
    }
}

bool ChoosePaletteIndex(QWidget* owner, const PaletteTriplets& palette, int count, int* index)
{
    // A null pointer or empty palette is refused; Cancel leaves the index untouched.
    if (!index || count < 1)
        return false;
    PaletteIndexDialog dialog(palette, count, *index, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *index = dialog.Index();
    return true;
}
