/*
 * Builds the frame's tool bar and draws its command faces itself. The constructor walks
 * ToolBarButtonTable and adds one button per command, each with an icon drawn by CommandPixmap, a
 * tool tip from the string table and an enabled state that follows the frame's menu action. It
 * then adds the zoom and blend-mode lists, which act on the frame's current task window. Buttons
 * are found again by their object name, which is the command number as text. That lookup is used
 * when a MsgRedrawButtons message asks the bar to restyle and repaint them.
 */
#include "app/ToolBar.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "document/ViewMapping.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

constexpr int ZoomFormatString = 230;
constexpr int ButtonIconSize = 24;
constexpr int GapWidth = 10;

// Split at the semicolons into 23 list entries in this order. The entry's index is what the blend
// list stores in the task, so 0 is Normal and 22 is Extreme burn.
const char* const BlendModeNames =
    "Normal;Lighten;Darken;Multiply;Average;Add;Subtract;Difference;Negate;Screen;Exclude;Overlay;Soft light;"
    "Hard light;Liquid light;Vivid light;Point light;Extreme mix;Reflect;Dodge;Burn;Extreme dodge;Extreme burn";

// Each face is drawn on a 24 x 24 grid and scaled.
void DrawCommandFace(QPainter& p, int id)
{
    // The shared pen is given in grid units and is scaled with the painter, so its 1.4 width
    // becomes 2.8 pixels at 48 px.
    const QColor ink(35, 35, 35);
    const QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // An id with no case falls to default and draws nothing, so its pixmap stays fully
    // transparent.
    switch (id) {
    case CmdOpen: {  // a folder with its flap open
        p.setBrush(QColor(222, 178, 70));
        p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(9, 6), QPointF(11, 8), QPointF(19, 8), QPointF(19, 19),
                                 QPointF(2, 19)}));
        p.setBrush(QColor(250, 214, 110));
        p.drawPolygon(QPolygonF({QPointF(5, 11), QPointF(22, 11), QPointF(19, 19), QPointF(2, 19)}));
        break;
    }
    case CmdSave:  // a diskette: shutter above, label below
        p.setBrush(QColor(60, 100, 180));
        p.drawPolygon(QPolygonF({QPointF(3, 3), QPointF(18, 3), QPointF(21, 6), QPointF(21, 21), QPointF(3, 21)}));
        p.setBrush(QColor(210, 215, 225));
        p.drawRect(QRectF(7, 3, 9, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 13, 12, 8));
        p.drawLine(QPointF(8, 16), QPointF(16, 16));
        break;
    case CmdUndo: {  // a hook turning back to the left
        QPen thick(QColor(40, 110, 200), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(thick);
        QPainterPath path(QPointF(6, 10));
        path.lineTo(QPointF(14, 10));
        path.cubicTo(QPointF(22, 10), QPointF(22, 20), QPointF(14, 20));
        path.lineTo(QPointF(9, 20));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 200));
        p.drawPolygon(QPolygonF({QPointF(2, 10), QPointF(8, 5), QPointF(8, 15)}));
        break;
    }
    case CmdRedo:  // the undo hook, turning forward
        // Mirroring in x maps a grid point x to 24 - x, so the undo arrow's tip at (2, 10) lands
        // at (22, 10). The recursive call then draws undo's shapes through this transform.
        p.translate(24, 0);
        p.scale(-1, 1);
        DrawCommandFace(p, CmdUndo);
        break;
    case CmdGridActive:  // grid lines with a point caught on a crossing
        p.setPen(QPen(QColor(110, 110, 110), 1.0));
        // k takes 4, 12 and 20, giving three lines each way that cross at the centre, where the
        // dot sits.
        for (int k = 4; k <= 20; k += 8) {
            p.drawLine(QPointF(k, 2), QPointF(k, 22));
            p.drawLine(QPointF(2, k), QPointF(22, k));
        }
        p.setPen(pen);
        p.setBrush(QColor(220, 60, 60));
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    case CmdShadows:  // a box casting a soft shadow to the lower right
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawRoundedRect(QRectF(8, 8, 14, 14), 2, 2);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRect(QRectF(7, 7, 13, 13));
        p.setPen(pen);
        p.setBrush(QColor(120, 190, 240));
        p.drawRect(QRectF(3, 3, 13, 13));
        break;
    case CmdSetup: {  // a gear
        QPainterPath gear;
        const QPointF c(12, 12);
        constexpr int teeth = 8;
        // Sixteen steps of pi/8 alternate between the outer radius 10 (even i, a tooth top) and
        // the inner radius 7.5 (odd i, a gap). Each step adds two points, a quarter step either
        // side of its angle. This gives flat tops and flat valleys joined by sloped sides.
        for (int i = 0; i < teeth * 2; ++i) {
            const double a = i * M_PI / teeth;
            const double r = (i % 2 == 0) ? 10.0 : 7.5;
            const double half = M_PI / teeth / 2;
            const QPointF p1 = c + QPointF(r * std::cos(a - half), r * std::sin(a - half));
            const QPointF p2 = c + QPointF(r * std::cos(a + half), r * std::sin(a + half));
            if (i == 0)
                gear.moveTo(p1);
            else
                gear.lineTo(p1);
            gear.lineTo(p2);
        }
        gear.closeSubpath();
        // Under the odd-even rule the hub circle inside the outline is left unfilled, which
        // punches a hole through the gear.
        gear.addEllipse(c, 3, 3);
        gear.setFillRule(Qt::OddEvenFill);
        p.setBrush(QColor(150, 155, 165));
        p.drawPath(gear);
        break;
    }
    case CmdManual:  // an open book
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(12, 7), QPointF(3, 4), QPointF(3, 19), QPointF(12, 21)}));
        p.drawPolygon(QPolygonF({QPointF(12, 7), QPointF(21, 4), QPointF(21, 19), QPointF(12, 21)}));
        p.setPen(QPen(QColor(120, 120, 120), 1.0));
        for (int k = 0; k < 3; ++k) {
            // Three pairs of text lines, 3.5 units apart, slope down toward the spine on each
            // page.
            p.drawLine(QPointF(5, 8 + 3.5 * k), QPointF(10, 9.5 + 3.5 * k));
            p.drawLine(QPointF(14, 9.5 + 3.5 * k), QPointF(19, 8 + 3.5 * k));
        }
        break;
    case CmdExit:  // a door with an arrow leaving it
        p.setBrush(QColor(170, 120, 80));
        p.drawRect(QRectF(3, 3, 10, 18));
        p.setBrush(ink);
        p.drawEllipse(QPointF(11, 12), 0.8, 0.8);
        p.setPen(QPen(QColor(200, 50, 50), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(11, 12), QPointF(21, 12));
        p.drawLine(QPointF(17, 8), QPointF(21, 12));
        p.drawLine(QPointF(17, 16), QPointF(21, 12));
        break;
    default:
        break;
    }
}

} // namespace

// The transparent fill leaves everything outside the drawn shapes see-through. Scaling by size /
// 24 lets the 24-unit face fill any size: at 16 px a grid unit is two thirds of a pixel, and at 48
// px it is two pixels.
QPixmap CommandPixmap(int id, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    DrawCommandFace(p, id);
    return pixmap;
}

TamskPaintBar::TamskPaintBar(TamskPaint* frame) : QToolBar("Tool bar", frame), frame_(frame)
{
    setObjectName("TamskPaintBar");
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(ButtonIconSize, ButtonIconSize));

    // Each entry carries its command in the low seven bits, so 53 | 0x80 is command 53 with a gap
    // after its button. The first id outside 50..64, here the closing 0, ends the row, and no
    // entry after it is read.
    for (std::uint8_t entry : ToolBarButtonTable) {
        const int id = entry & 0x7F;
        if (id < 50 || id > 64)
            break;
        AddButton(id);
        if (entry & 0x80) {
            auto* gap = new QWidget(this);
            gap->setFixedWidth(GapWidth);
            addWidget(gap);
        }
    }
    // Styled only once the buttons exist, since ApplyButtonStyle finds them by name.
    ApplyButtonStyle();
    addSeparator();

    zoomList_ = new QComboBox(this);
    zoomList_->setObjectName(QString::number(CmdZoomList));
    // String 230 is "%u percent", so a zoom value of 50 becomes "50 percent". The replace works on
    // a copy, leaving the format intact for the next entry.
    const QString zoomFormat = LoadString(ZoomFormatString);
    for (int z : ZoomTable)
        zoomList_->addItem(QString(zoomFormat).replace("%u", QString::number(z)));
    // The list position is the zoom index handed to the task; the list starts on the ZoomIndex100
    // entry.
    zoomList_->setCurrentIndex(ZoomIndex100);
    // activated fires only for a user's choice, not for setCurrentIndex, so setting the list from
    // code never feeds back into the task. With no task window open, the choice is dropped.
    connect(zoomList_, &QComboBox::activated, this, [this](int index) {
        if (TamskPaintTask* task = frame_->CurrentTask())
            task->SetZoomIndex(index);
    });
    addWidget(zoomList_);

    auto* blendLabel = new QLabel(" Blend mode: ", this);
    blendLabel->setObjectName("20702");
    addWidget(blendLabel);
    blendList_ = new QComboBox(this);
    blendList_->setObjectName(QString::number(CmdBlendList));
    blendList_->addItems(QString::fromLatin1(BlendModeNames).split(';'));
    blendList_->setEnabled(false);
    // The index is clamped to 0..22, matching the 23 names added above.
    connect(blendList_, &QComboBox::activated, this, [this](int index) {
        if (TamskPaintTask* task = frame_->CurrentTask())
            task->Task().blendMode = std::clamp(index, 0, 22);
    });
    addWidget(blendList_);
}

// The icon gets four drawn sizes, so Qt can pick a sharp one for any requested size instead of
// scaling one bitmap. The tip is string 1651 + id: command 50 gets string 1701.
void TamskPaintBar::AddButton(int id)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QString::number(id));
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(CommandPixmap(id, size));
    button->setIcon(icon);
    button->setToolTip(LoadString(ToolBarTipStringBase + id));
    // NoFocus keeps a click from taking keyboard focus away from the widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    // Posted, as the click reaches the frame after the button is done with it:
    // Exit may delete the bar.
    connect(button, &QToolButton::clicked, frame_, [frame = frame_, id] {
        QMetaObject::invokeMethod(frame, [frame, id] { frame->Command(id); }, Qt::QueuedConnection);
    });
    FollowAction(button, id);
    addWidget(button);
}

// A button is greyed with the menu item of the same command.
void TamskPaintBar::FollowAction(QToolButton* button, int id)
{
    QAction* action = frame_->Action(id);
    // A command with no menu action leaves its button enabled for good.
    if (!action)
        return;
    button->setEnabled(action->isEnabled());
    // changed also fires for text and other changes, but only the enabled state is copied. The
    // connection ends when either the button or the action is destroyed.
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
}

QToolButton* TamskPaintBar::Button(int id) const
{
    // Only direct children with the command number as name are searched. The QToolButton type
    // keeps the zoom and blend lists, which are also named by numbers, from matching. The result
    // is null for the closing 0 and for any command without a button.
    return findChild<QToolButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void TamskPaintBar::ApplyButtonStyle()
{
    // "None" gives plain raised buttons; the soft styles raise them only under the pointer.
    const bool soft = Config.SoftButtons != 0;
    // Walks the whole table, including entries past the end marker; those have no button and are
    // skipped.
    for (std::uint8_t entry : ToolBarButtonTable)
        if (QToolButton* button = Button(entry & 0x7F))
            button->setAutoRaise(soft);
}

bool TamskPaintBar::event(QEvent* e)
{
    // Sent after Setup. The bar restyles because SoftButtons may have changed, then repaints the
    // faces. Returning true marks the message handled, so QToolBar never sees it.
    if (IsWindowMessage(e, MsgRedrawButtons)) {
        ApplyButtonStyle();
        for (std::uint8_t entry : ToolBarButtonTable)
            if (QToolButton* button = Button(entry & 0x7F))
                button->update();
        return true;
    }
    return QToolBar::event(e);
}
