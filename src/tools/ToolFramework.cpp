/*
 * Holds the registry of overlay factories, the overlay base classes and the functions that switch
 * a task window's tool and route its presses. Resident tools get an overlay as soon as they become
 * current, sized to the visible picture; drag tools get one only on a left press, and DragOverlay
 * grows it with the mouse until the release. Overlays leave through Destroy, which commits once
 * and clears the task's overlay pointer, which is why SwitchTool, TaskPress and CommitTaskOverlay
 * destroy before replacing. InstallToolFramework must run before any press, because it hooks the
 * task window's press and commit handlers and fills the registry.
 */
#include "tools/ToolFramework.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "fills/Grid.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolIcons.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

namespace {

std::array<OverlayFactory, ToolCount>& Factories()
{
    // A function-local static exists before the first registration whatever the start-up order; an
    // empty entry means that tool makes no overlay.
    static std::array<OverlayFactory, ToolCount> factories{};
    return factories;
}

// The table is indexed by tool number, so its order must follow ToolNumber; index 16, for example,
// is the text overlay.
constexpr const char* OverlayClasses[ToolCount] = {
    "TamskPaintRectSelect", "TamskPaintLasso",   "TamskPaintWand",      "TamskPaintReplacer",
    "TamskPaintEraser",     "TamskPaintEyedropper", "TamskPaintZoom",   "TamskPaintPen",
    "TamskPaintBrush",      "TamskPaintSpraycan", "TamskPaintAirbrush", "TamskPaintLine",
    "TamskPaintRectangle",  "TamskPaintEllipse",  "TamskPaintPolygon",  "TamskPaintBucket",
    "TamskPaintText",       "TamskPaintLocalUndo",
};

ToolOverlay* CurrentOverlay(TamskPaintTask* task)
{
    // The result is null when the task has no overlay or that overlay is not a ToolOverlay.
    return qobject_cast<ToolOverlay*>(task->Task().overlay.data());
}

// Tells the floating windows which tool is current now.
void AnnounceTool(int tool)
{
    // Without a frame or a settings window nothing is sent.
    TamskPaint* frame = TheFrame();
    if (!frame)
        return;
    if (QWidget* settings = frame->findChild<QWidget*>("TamskPaintSettings"))
        PostWindowMessage(settings, MsgStart, 0, tool);
}

ToolOverlay* MakeOverlay(TamskPaintTask* task, int tool)
{
    // There is no bounds check here; callers pass tool numbers already checked against ToolCount,
    // and an unregistered tool yields null.
    const OverlayFactory factory = Factories()[static_cast<std::size_t>(tool)];
    return factory ? factory(task, tool) : nullptr;
}

} // namespace

bool IsDragTool(int tool)
{
    // These are the five drag tools; every other valid number is resident.
    return tool == ToolRectSelect || tool == ToolLine || tool == ToolRectangle || tool == ToolEllipse ||
           tool == ToolText;
}

bool IsResidentTool(int tool)
{
    // A number below 0 or at ToolCount and above is neither drag nor resident.
    return tool >= 0 && tool < ToolCount && !IsDragTool(tool);
}

const char* OverlayClassName(int tool)
{
    // Out-of-range numbers clamp, so -3 names the first overlay class and 40 the last.
    return OverlayClasses[std::clamp(tool, 0, ToolCount - 1)];
}

QString ToolName(int tool)
{
    // The same clamp keeps the string number between 3900 and 3917.
    return LoadString(3900 + std::clamp(tool, 0, ToolCount - 1));
}

std::uint32_t KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // For example, a left press with Shift gives 0x0001 | 0x0004 = 0x0005.
    std::uint32_t state = 0;
    if (buttons & Qt::LeftButton)
        state |= StartLeftButton;
    if (buttons & Qt::RightButton)
        state |= StartRightButton;
    if (buttons & Qt::MiddleButton)
        state |= StartMiddleButton;
    if (modifiers & Qt::ShiftModifier)
        state |= StartShift;
    if (modifiers & Qt::ControlModifier)
        state |= StartControl;
    if (modifiers & Qt::AltModifier)
        state |= StartAlt;
    return state;
}

void RegisterOverlayFactory(int tool, OverlayFactory factory)
{
    // Out-of-range registrations are ignored, and a later registration for a tool replaces the
    // earlier one.
    if (tool >= 0 && tool < ToolCount)
        Factories()[static_cast<std::size_t>(tool)] = factory;
}

// ---- ToolOverlay

ToolOverlay::ToolOverlay(TamskPaintTask* task, int tool) : QWidget(task->Client()), task_(task)
{
    state_.tool = tool;
    setObjectName(OverlayClassName(tool));
    // Mouse tracking lets button-less moves update the coordinate field.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(ToolCursor(tool));
    // This overlay takes the task's pointer at once; an earlier overlay is not committed here, so
    // callers destroy it first.
    task->Task().overlay = this;
}

TaskData& ToolOverlay::Task() const
{
    return task_->Task();
}

void ToolOverlay::Start(std::uint32_t flags)
{
    // The base Start then covers the whole visible picture area, which suits a resident tool.
    state_.startFlags = flags;
    state_.origin = ClientPos();
    FitToPictureArea();
    show();
}

void ToolOverlay::Destroy()
{
    // The flag turns a second call into a no-op, so Commit runs only once.
    if (destroyed_)
        return;
    destroyed_ = true;
    // The mouse is released in case a drag overlay still holds the grab.
    releaseMouse();
    Commit();
    // The pointer is cleared only while it is still this overlay, so a newer overlay is not
    // dropped.
    if (task_->Task().overlay == this)
        task_->Task().overlay = nullptr;
    if (TamskPaint* frame = TheFrame())
        frame->SetStatusText(StatusCoordinateField, QString());
    hide();
    // deleteLater is used because Destroy can run inside this overlay's own handler, as Released
    // does on mouse release.
    deleteLater();
}

void ToolOverlay::FitToPictureArea()
{
    const QRect area = task_->PictureClientRect();
    // An empty picture area falls back to a 1x1 rectangle at the origin.
    SetClientGeometry(area.isEmpty() ? QRect(0, 0, 1, 1) : area);
}

void ToolOverlay::SetClientGeometry(const QRect& client)
{
    clientRect_ = client;
    state_.position = client.topLeft();
    // clientRect_ is in client device pixels, and the widget's geometry is the logical rectangle
    // covering it.
    setGeometry(LogicalRectCovering(task_->Client(), task_->Client(), client));
}

QPoint ToolOverlay::ClientPoint(const QMouseEvent* e) const
{
    return ClientDevicePoint(task_->Client(), this, e->position());
}

QPoint ToolOverlay::DevicePoint(const QMouseEvent* e) const
{
    // With the overlay at client (40,30), a mouse at client (45,32) gives (5,2).
    return ClientPoint(e) - ClientPos();
}

void ToolOverlay::DevicePainting(QPainter& painter) const
{
    // The translation comes first, so painter coordinates are overlay device pixels mapped through
    // the client's device transform.
    painter.setTransform(QTransform::fromTranslate(ClientPos().x(), ClientPos().y()) *
                         ClientDeviceTransform(task_->Client(), this));
}

QRect ToolOverlay::DeviceRectOf(const QRect& logical) const
{
    // The covered client rectangle is shifted back so the overlay's top-left becomes (0,0).
    return ClientDeviceRectCovering(task_->Client(), this, logical).translated(-ClientPos());
}

void ToolOverlay::UpdateDevice(const QRect& overlayDevice)
{
    // This is the inverse of DeviceRectOf: overlay pixels go back to client pixels, then to the
    // logical rectangle to repaint.
    update(LogicalRectCovering(task_->Client(), this, overlayDevice.translated(ClientPos())));
}

ViewPoint ToolOverlay::ToPicture(QPoint overlayPoint) const
{
    return task_->ClientToPicture(overlayPoint + ClientPos());
}

bool ToolOverlay::PickColour(QPoint overlayPoint, std::uint32_t* colour) const
{
    const ViewPoint p = ToPicture(overlayPoint);
    const TaskData& t = Task();
    if (!t.picture)
        return false;
    // A negative value means no pixel was read, and *colour is then left untouched.
    const std::int64_t value = GetImagePixel(t.picture.Data(), p.x, p.y);
    if (value < 0)
        return false;
    *colour = static_cast<std::uint32_t>(value) & 0xFFFFFF;
    // For grey pictures the low byte is the level, and multiplying by 0x010101 copies it into all
    // three bytes, so 0x40 becomes 0x404040.
    if (t.imageKind == KindGreyScale)
        *colour = (*colour & 0xFF) * 0x010101;
    return true;
}

void ToolOverlay::SetTaskColour(int slot, std::uint32_t colour)
{
    TaskData& t = Task();
    // The slots are 1, 2 and 4; any other value stores nothing but still refreshes and notifies.
    if (slot == SlotPaint)
        t.paintColour = colour;
    else if (slot == SlotFill)
        t.fillColour = colour;
    else if (slot == SlotPaper)
        t.paperColour = colour;
    if (TamskPaint* frame = TheFrame()) {
        frame->RefreshStatusBar();
        if (QWidget* settings = frame->findChild<QWidget*>("TamskPaintSettings"))
            SendWindowMessage(settings, MsgColourChanged, slot, colour);
    }
    // The overlay's own message reaches OnColourChanged through event after the slot has been
    // stored.
    SendWindowMessage(this, MsgColourChanged, slot, colour);
}

void ToolOverlay::ShowCoordinates(QPoint overlayPoint) const
{
    const ViewPoint p = ToPicture(overlayPoint);
    if (TamskPaint* frame = TheFrame())
        frame->SetStatusText(StatusCoordinateField, QString::asprintf("(%d,%d)", p.x, p.y));
}

void ToolOverlay::PictureModified(const QRect& pictureRect)
{
    // A null rectangle, the default, reports the whole picture as changed.
    if (pictureRect.isNull())
        task_->PictureChanged();
    else
        task_->PictureChanged(pictureRect);
    PostWindowMessage(task_, MsgModified);
}

bool ToolOverlay::event(QEvent* e)
{
    switch (static_cast<int>(e->type())) {
    case MsgStart:
        Start(static_cast<std::uint32_t>(static_cast<WindowMessage*>(e)->lParam));
        return true;
    // Zooming, resizing and scrolling all move the picture within the client, so all three refit
    // by default.
    case MsgZoomChanged:
    case MsgResized:
    case MsgScrolled:
        OnZoomChanged();
        return true;
    case MsgColourChanged:
        OnColourChanged(static_cast<int>(static_cast<WindowMessage*>(e)->wParam));
        return true;
    case MsgBrushChanged:
        OnBrushChanged();
        return true;
    case MsgTextChanged:
        OnTextChanged();
        return true;
    default:
        return QWidget::event(e);
    }
}

void ToolOverlay::mousePressEvent(QMouseEvent* e)
{
    // The menu copies the frame's actions: a zero id adds a separator, an absent action is
    // skipped, and each entry keeps the source's enabled state and runs frame->Command(id).
    if (e->button() == Qt::RightButton) {
        // The task window's pop-up menu runs first, then the tool's own pick.
        if (TamskPaint* frame = TheFrame()) {
            QMenu menu(this);
            for (int id : std::initializer_list<int>{CmdUndo, CmdCut, CmdCopy, CmdPaste, CmdPasteAsNew, 0, CmdCopyTo, CmdPasteFrom,
                           CmdScrapbookAdd, CmdScrapbookPaste}) {
                if (id == 0) {
                    menu.addSeparator();
                    continue;
                }
                QAction* source = frame->Action(id);
                if (!source)
                    continue;
                // Only the text before the tab is kept, which drops the shortcut part.
                QAction* a = menu.addAction(source->text().section('\t', 0, 0));
                a->setEnabled(source->isEnabled());
                connect(a, &QAction::triggered, frame, [frame, id] { frame->Command(id); });
            }
            menu.exec(e->globalPosition().toPoint());
        }
        std::uint32_t colour = 0;
        // The default slot 0 makes no pick; painting tools return a slot from RightPickSlot to
        // take the colour under the press.
        if (const int slot = RightPickSlot(); slot != 0 && PickColour(DevicePoint(e), &colour))
            SetTaskColour(slot, colour);
        // A right press never reaches QWidget's own handler.
        return;
    }
    QWidget::mousePressEvent(e);
}

void ToolOverlay::mouseMoveEvent(QMouseEvent* e)
{
    ShowCoordinates(DevicePoint(e));
    QWidget::mouseMoveEvent(e);
}

// ---- DragOverlay

DragOverlay::DragOverlay(TamskPaintTask* task, int tool) : ToolOverlay(task, tool)
{
    setCursor(ToolCursor(-1));
}

void DragOverlay::Start(std::uint32_t flags)
{
    State().startFlags = flags;
    State().origin = ClientPos();
    // TaskPress placed the overlay at the press point, so the snapped client position becomes the
    // press, and the overlay shrinks to zero size there.
    press_ = SnapClientPoint(TaskWindow(), ClientPos());
    last_ = press_;
    SetClientGeometry(QRect(press_, QSize(0, 0)));
    show();
    dragging_ = true;
    // The overlay was made during the task window's press; take the mouse from here.
    grabMouse();
}

bool DragOverlay::WantsSquare(Qt::KeyboardModifiers modifiers) const
{
    // Ctrl is the default, and subclasses can override this per tool.
    return modifiers & Qt::ControlModifier;
}

QRect DragOverlay::PictureRect() const
{
    const ViewPoint a = TaskWindow()->ClientToPicture(ClientPos());
    const ViewPoint b = TaskWindow()->ClientToPicture(ClientPos() + QPoint(ClientWidth(), ClientHeight()));
    // QRect's two-point form is inclusive, so 1 comes off the far corner; width() is then b.x -
    // a.x.
    return QRect(QPoint(a.x, a.y), QPoint(b.x - 1, b.y - 1));
}

void DragOverlay::Track(QPoint client, Qt::KeyboardModifiers modifiers)
{
    const QPoint pointer = SnapClientPoint(TaskWindow(), client);
    // An unchanged snapped point causes no relayout and no repaint.
    if (pointer == last_)
        return;
    last_ = pointer;
    int dx = pointer.x() - press_.x();
    int dy = pointer.y() - press_.y();
    if (WantsSquare(modifiers)) {
        // Both deltas take the larger magnitude and keep their own sign, so dx -7 and dy 3 become
        // -7 and 7.
        const int m = std::max(std::abs(dx), std::abs(dy));
        dx = dx > 0 ? m : -m;  // a delta of 0 counts as negative
        dy = dy > 0 ? m : -m;
    }
    // The rectangle is normalised to the smaller corner, so a press at (50,50) and a pointer at
    // (40,60) give (40,50) with size 10x10.
    QRect r(press_.x() + std::min(dx, 0), press_.y() + std::min(dy, 0), std::abs(dx), std::abs(dy));
    // Above 100 percent the rectangle stays on whole picture pixels.
    const int z = ZoomPercent(Task().view.zoomIndex);
    if (z > 100) {
        // Integer division rounds down to a whole number of zoomed pixels: at 300 percent, 10
        // becomes 10*100/300 = 3, then 3*300/100 = 9.
        auto whole = [z](int v) { return v * 100 / z * z / 100; };
        r = QRect(whole(r.x()), whole(r.y()), whole(r.width()), whole(r.height()));
    }
    SetClientGeometry(r);
    const QRect p = PictureRect();
    // The status shows both corners with right and bottom exclusive, then the size.
    if (TamskPaint* frame = TheFrame())
        frame->SetStatusText(StatusCoordinateField,
                             QString::asprintf("(%d,%d) - (%d,%d) [ %d,%d ]", p.left(), p.top(), p.right() + 1,
                                               p.bottom() + 1, p.width(), p.height()));
    update();
}

void DragOverlay::mouseMoveEvent(QMouseEvent* e)
{
    // Before Start and after the release, moves only show coordinates.
    if (dragging_)
        Track(ClientPoint(e), e->modifiers());
    else
        ShowCoordinates(DevicePoint(e));
}

void DragOverlay::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a left release ends the drag; releases of other buttons are ignored.
    if (!dragging_ || e->button() != Qt::LeftButton)
        return;
    // The final point is tracked before dragging_ clears and the grab is released; Released then
    // destroys and commits by default.
    Track(ClientPoint(e), e->modifiers());
    dragging_ = false;
    releaseMouse();
    setCursor(ToolCursor(-2));
    Released();
}

void DragOverlay::paintEvent(QPaintEvent*)
{
    // The rubber band inverts what lies under it.
    QPainter p(this);
    DevicePainting(p);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    // A rectangle drawn with a 1-pixel pen covers one extra pixel, so the adjustment keeps its
    // right and bottom edges inside the overlay.
    p.drawRect(DeviceRect().adjusted(0, 0, -1, -1));
}

// ---- switching and presses

void SetTaskTool(TamskPaintTask* task, int tool)
{
    // A missing task or an out-of-range tool is ignored.
    if (!task || tool < 0 || tool >= ToolCount)
        return;
    task->Task().tool = tool;
    task->Client()->setCursor(ToolCursor(tool));
    // The blend-mode list depends on the tool.
    task->NotifyStateChanged();
}

void CommitTaskOverlay(TamskPaintTask* task)
{
    // Destroy commits the overlay before removing it.
    if (ToolOverlay* overlay = CurrentOverlay(task))
        overlay->Destroy();
}

void SwitchTool(TamskPaintTask* task, int tool)
{
    if (tool < 0 || tool >= ToolCount)
        return;
    if (!task) {
        AnnounceTool(tool);
        return;
    }
    TaskData& t = task->Task();
    // Re-selecting the current tool returns early when an overlay exists, the tool is a drag tool
    // or there is no picture; only a resident tool that lost its overlay goes on to be rebuilt.
    if (tool == t.tool && (CurrentOverlay(task) || !IsResidentTool(tool) || !t.picture)) {
        AnnounceTool(tool);
        return;
    }
    CommitTaskOverlay(task);
    // Leaving the eyedropper does not overwrite previousTool, so it keeps the tool chosen before
    // it.
    if (t.tool != ToolEyedropper)
        t.settings.previousTool = t.tool;
    SetTaskTool(task, tool);
    // Drag tools and tasks without a picture get no overlay here; a drag overlay waits for a
    // press.
    if (IsResidentTool(tool) && t.picture) {
        if (ToolOverlay* overlay = MakeOverlay(task, tool)) {
            // The 1x1 placeholder is replaced when Start runs, which in the base class refits the
            // overlay to the picture area.
            overlay->SetClientGeometry(QRect(0, 0, 1, 1));
            SendWindowMessage(overlay, MsgStart, 0, 0);
            overlay->setFocus();
        }
    }
    AnnounceTool(tool);
}

namespace {

void TaskPress(TamskPaintTask* task, QPoint client, std::uint32_t keys)
{
    TaskData& t = task->Task();
    // A press on a task with no picture does nothing.
    if (!t.picture)
        return;
    const int tool = t.tool;
    if (!IsDragTool(tool)) {
        if (ToolOverlay* existing = CurrentOverlay(task)) {
            // A press beside the lasso's or the wand's fragment pastes it down.
            if (tool == ToolLasso || tool == ToolWand)
                SendWindowMessage(existing, MsgCommit);
            return;
        }
        // A resident tool whose overlay went away (a failed start) gets a new one.
        SwitchTool(task, tool);
        return;
    }
    if (ToolOverlay* existing = CurrentOverlay(task)) {
        // This press only finishes the overlay that is there.
        SendWindowMessage(existing, MsgStart, 0, keys);
        existing->Destroy();
        return;
    }
    ToolOverlay* overlay = MakeOverlay(task, tool);
    if (!overlay)
        return;
    // The zero-size rectangle at the press is what DragOverlay::Start reads as its press point.
    overlay->SetClientGeometry(QRect(client, QSize(0, 0)));
    // Undo is pushed before Start, so the picture as it was before the drag can be restored.
    task->PushUndo();
    SendWindowMessage(overlay, MsgStart, 0, keys);
}

} // namespace

void TaskLeftPress(TamskPaintTask* task, QMouseEvent* e)
{
    // Left is added to the buttons because this handler serves the left press whatever
    // e->buttons() reports.
    TaskPress(task, task->DevicePoint(e->position()), KeyState(e->buttons() | Qt::LeftButton, e->modifiers()));
}

void TaskCommandPress(TamskPaintTask* task, std::uint32_t flags)
{
    TaskPress(task, QPoint(0, 0), flags);
}

QPoint SnapClientPoint(const TamskPaintTask* task, QPoint client)
{
    const TaskData& t = task->Task();
    // Snapping uses the grid together with the zoom percent and the scroll offsets.
    const GridPoint p = SnapToGrid(GridPoint{client.x(), client.y()}, t.grid, ZoomPercent(t.view.zoomIndex),
                                   t.view.scrollX, t.view.scrollY);
    return {p.x, p.y};
}

QCursor ToolCursor(int tool)
{
    // -1: dragging, -2: released. Tools with a drawn cursor show a crosshair with their glyph.
    if (tool == -1)
        return QCursor(Qt::CrossCursor);
    if (tool == -2 || tool == ToolRectSelect || tool == ToolRectangle || tool == ToolEllipse)
        return QCursor(Qt::ArrowCursor);
    // Drawn for the screen's ratio, so the cross stays one device pixel wide and sharp.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is 32x32 logical pixels; the cross's arms run from 1 to 15 at 8, so the hotspot
    // (8,8) is its centre.
    QPixmap pixmap(QSize(32, 32) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        // A 3-pixel white line under a 1-pixel black one outlines the cross on dark and light
        // pixels alike.
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(8, 1, 8, 15);
        p.drawLine(1, 8, 15, 8);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(8, 1, 8, 15);
        p.drawLine(1, 8, 15, 8);
        // The 18-pixel glyph drawn at (13,13) ends at 31, inside the 32-pixel cursor.
        QPixmap glyph = ToolPixmap(tool, qRound(18 * ratio));
        glyph.setDevicePixelRatio(ratio);
        p.drawPixmap(13, 13, glyph);
    }
    return QCursor(pixmap, 8, 8);
}

void ShowCursorTip(TamskPaintTask* task, const QString& text, QPoint client)
{
    auto* tip = task->findChild<QLabel*>("TamskPaintCursorTip", Qt::FindDirectChildrenOnly);
    // An empty text hides any existing tip even when tips are turned off; a non-empty text is
    // shown only when ShowCursorTips is on.
    if (text.isEmpty()) {
        if (tip)
            tip->hide();
        return;
    }
    if (!Config.ShowCursorTips)
        return;
    // The tip is created once and found again by its object name among the task's direct children.
    if (!tip) {
        tip = new QLabel(task, Qt::ToolTip | Qt::FramelessWindowHint);
        tip->setObjectName("TamskPaintCursorTip");
        tip->setStyleSheet("QLabel { background: white; color: black; border: 1px solid black; padding: 2px; }");
        tip->setWordWrap(true);
        tip->setTextFormat(Qt::PlainText);
    }
    tip->setText(text);
    tip->adjustSize();
    // The caller places the tip beside the cursor (client device pixels).
    tip->move(task->Client()->mapToGlobal(LogicalRectCovering(task->Client(), task->Client(), QRect(client, QSize(1, 1))).topLeft()));
    tip->show();
    tip->raise();
}

void InstallToolFramework()
{
    TamskPaintTask::PressHandler = TaskLeftPress;
    TamskPaintTask::CommitOverlayHandler = CommitTaskOverlay;
    RegisterPickTools();
    RegisterShapeTools();
    RegisterBrushTools();
    RegisterFillTools();
    RegisterSelectionTools();
    RegisterTextTool();
}
