#include "document/TaskWindow.h"
#include "filters/FilterCommands.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "dialogs/ColourChooser.h"
#include "document/DocumentProperties.h"
#include "document/VisiblePicture.h"
#include "dialogs/GreyLevelChooser.h"
#include "dialogs/PaletteChooser.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <cmath>


namespace {

QPointF WindowOffset(const QWidget* w)
{
    return QPointF(w->mapTo(w->window(), QPoint(0, 0)));
}

// At a fractional ratio the client may start part way into a device pixel: windows
// sized for a number of device pixels keep one to spare.
int DeviceSlack(qreal ratio)
{
    return ratio == std::floor(ratio) ? 0 : 1;
}

} // namespace

QPoint ClientDeviceOrigin(const QWidget* client)
{
    const qreal r = client->devicePixelRatioF();
    const QPointF offset = WindowOffset(client);
    return {DeviceCeil(offset.x(), r), DeviceCeil(offset.y(), r)};
}

QSize ClientDeviceSize(const QWidget* client)
{
    const qreal r = client->devicePixelRatioF();
    const QPointF offset = WindowOffset(client);
    const QPoint origin = ClientDeviceOrigin(client);
    return {std::max(DeviceFloor(offset.x() + client->width(), r) - origin.x(), 0),
            std::max(DeviceFloor(offset.y() + client->height(), r) - origin.y(), 0)};
}

QPoint ClientDevicePoint(const QWidget* client, const QWidget* w, QPointF local)
{
    const qreal r = client->devicePixelRatioF();
    const QPointF at = w->mapTo(w->window(), local);
    const QPoint origin = ClientDeviceOrigin(client);
    return {DeviceFloor(at.x(), r) - origin.x(), DeviceFloor(at.y(), r) - origin.y()};
}

QRect LogicalRectCovering(const QWidget* client, const QWidget* w, const QRect& device)
{
    const qreal r = client->devicePixelRatioF();
    const QPoint origin = ClientDeviceOrigin(client);
    const QPointF offset = WindowOffset(w);
    const int left = LogicalFloor(origin.x() + device.left(), r, -offset.x());
    const int top = LogicalFloor(origin.y() + device.top(), r, -offset.y());
    // An empty rectangle stays empty.
    const int right = device.width() <= 0 ? left : LogicalCeil(origin.x() + device.left() + device.width(), r, -offset.x());
    const int bottom = device.height() <= 0 ? top : LogicalCeil(origin.y() + device.top() + device.height(), r, -offset.y());
    return {left, top, right - left, bottom - top};
}

QRect ClientDeviceRectCovering(const QWidget* client, const QWidget* w, const QRect& logical)
{
    const qreal r = client->devicePixelRatioF();
    const QPointF offset = WindowOffset(w);
    const QPoint origin = ClientDeviceOrigin(client);
    const int left = DeviceFloor(offset.x() + logical.left(), r) - origin.x();
    const int top = DeviceFloor(offset.y() + logical.top(), r) - origin.y();
    const int right = DeviceCeil(offset.x() + logical.left() + logical.width(), r) - origin.x();
    const int bottom = DeviceCeil(offset.y() + logical.top() + logical.height(), r) - origin.y();
    return {left, top, right - left, bottom - top};
}

QTransform ClientDeviceTransform(const QWidget* client, const QWidget* painted)
{
    const qreal r = client->devicePixelRatioF();
    const QPoint origin = ClientDeviceOrigin(client);
    const QPointF offset = WindowOffset(painted);
    return QTransform(1 / r, 0, 0, 1 / r, origin.x() / r - offset.x(), origin.y() / r - offset.y());
}

TamskPaintTask::TamskPaintTask(TamskPaint* frame, QWidget* parent) : QAbstractScrollArea(parent), frame_(frame)
{
    setObjectName("TamskPaintTask");
    setAttribute(Qt::WA_DeleteOnClose);
    // Both bars always there; a range of 0 only disables them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(1, 1);
}

TamskPaintTask::~TamskPaintTask()
{
    // A worker still reading the picture stops before the record goes.
    if (stopWork_)
        stopWork_();
    RememberDocument(task_);
    // The overlay is a child of the client area and goes with it; the record's
    // pictures and undo levels are freed with the record.
    ClearUndo(task_.undo);
    if (frame_)
        frame_->TaskWindowDestroyed(this);
}

QMdiSubWindow* TamskPaintTask::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

ViewPoint TamskPaintTask::ClientToPicture(QPoint client) const
{
    // Mouse coordinates arrive as signed 16-bit values.
    return ::ClientToPicture(task_.view, static_cast<std::int16_t>(client.x()), static_cast<std::int16_t>(client.y()));
}

QPoint TamskPaintTask::DevicePoint(QPointF clientLogical) const
{
    return ClientDevicePoint(viewport(), viewport(), clientLogical);
}

QSize TamskPaintTask::ClientSize() const
{
    return ClientDeviceSize(viewport());
}

QPoint TamskPaintTask::PictureToClient(int x, int y) const
{
    const ViewPoint p = ::PictureToClient(task_.view, x, y);
    return {p.x, p.y};
}

QRect TamskPaintTask::PictureClientRect() const
{
    if (!task_.picture)
        return {};
    const QRect picture(0, 0, ScaleToScreen(task_.view, ImageWidth(task_.picture.Data())),
                        ScaleToScreen(task_.view, ImageHeight(task_.picture.Data())));
    return picture.intersected(QRect(QPoint(0, 0), ClientSize()));
}

void TamskPaintTask::UpdateTitle()
{
    // The file's name and a mark while it has unsaved changes; the whole path in the tip.
    const QString name = caption_.isEmpty() || task_.named ? QFileInfo(task_.fileName).fileName() : caption_;
    // Work not yet committed counts: a moved selection or typed text is a change.
    const QString title = DocumentModified(task_) ? name + '*' : name;
    setWindowTitle(title);
    if (auto* sub = SubWindow()) {
        sub->setWindowTitle(title);
        sub->setToolTip(task_.fileName);
    }
}

void TamskPaintTask::SetBusy(bool busy, std::function<void()> stopWork)
{
    busy_ = busy;
    stopWork_ = busy ? std::move(stopWork) : std::function<void()>();
    NotifyStateChanged();
}

void TamskPaintTask::SetCaption(const QString& caption)
{
    caption_ = caption;
    UpdateTitle();
}

void TamskPaintTask::NotifyStateChanged()
{
    UpdateTitle();
    emit StateChanged();
}

void TamskPaintTask::UncommittedWorkChanged()
{
    UpdateTitle();
    emit UncommittedWorkEdited();
}

void TamskPaintTask::UpdateScrollBars(int horizontal, int vertical)
{
    updatingScrollBars_ = true;
    QScrollBar* bars[2] = {horizontalScrollBar(), verticalScrollBar()};
    const int positions[2] = {horizontal, vertical};
    for (int i = 0; i < 2; ++i) {
        int max = 0;
        if (task_.picture) {
            const int length = i == 0 ? ImageWidth(task_.picture.Data()) : ImageHeight(task_.picture.Data());
            const int client = i == 0 ? ClientSize().width() : ClientSize().height();
            max = ScrollRange(task_.view, length, client);
        }
        bars[i]->setRange(0, std::max(max, 0));
        bars[i]->setEnabled(max > 0);
        bars[i]->setSingleStep(1);
        bars[i]->setPageStep(std::max(max / 8, 1));
        bars[i]->setValue(std::clamp(positions[i], 0, std::max(max, 0)));
    }
    task_.view.scrollX = horizontalScrollBar()->value();
    task_.view.scrollY = verticalScrollBar()->value();
    updatingScrollBars_ = false;
    viewport()->update();
}

void TamskPaintTask::scrollContentsBy(int, int)
{
    if (updatingScrollBars_)
        return;
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    if (x == task_.view.scrollX && y == task_.view.scrollY)
        return;
    task_.view.scrollX = x;
    task_.view.scrollY = y;
    viewport()->update();
    PostWindowMessage(task_.overlay, MsgScrolled);
}

void TamskPaintTask::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Resizing returns the view to the picture's top-left corner.
    UpdateScrollBars();
    PostWindowMessage(task_.overlay, MsgResized);
}

void TamskPaintTask::SetZoomIndex(int index)
{
    if (index < 0)
        return;
    const int old = task_.view.zoomIndex;
    const int sx = task_.view.scrollX, sy = task_.view.scrollY;
    task_.view.zoomIndex = std::min(index, 9);
    if (frame_)
        frame_->SelectZoom(task_.view.zoomIndex);
    // The picture point at the view's top-left corner stays there.
    UpdateScrollBars(sx, sy);
    if (auto* sub = SubWindow()) {
        for (QAction* a : sub->systemMenu()->actions()) {
            const int id = a->data().toInt();
            if (id >= CmdZoomStep0 && id < CmdZoomStep0 + 10)
                a->setChecked(id - CmdZoomStep0 == task_.view.zoomIndex);
        }
    }
    viewport()->update();
    FitTaskWindow();
    PostWindowMessage(task_.overlay, MsgZoomChanged, old, task_.view.zoomIndex);
    if (auto* w = qobject_cast<QWidget*>(task_.overlay.data()))
        w->setFocus();
}

int TamskPaintTask::FittingZoomIndex(int ceiling) const
{
    if (!task_.picture)
        return task_.view.zoomIndex;
    // A window that follows its picture may grow to the workspace's edge.
    QSize room = ClientSize();
    const QMdiSubWindow* sub = SubWindow();
    if (sub && sub->mdiArea() && Config.AutoAdjustTaskWindow && !sub->isMaximized()) {
        // The room is logical; the zoom steps are device pixels.
        const qreal r = devicePixelRatioF();
        const QSize logical =
            sub->mdiArea()->viewport()->size() - QSize(sub->x(), sub->y()) - (sub->size() - viewport()->size());
        room = QSize(DeviceFloor(logical.width(), r) - DeviceSlack(r), DeviceFloor(logical.height(), r) - DeviceSlack(r));
    }
    for (int i = std::clamp(ceiling, 0, 9); i > 0; --i) {
        const ViewState at{i, 0, 0};
        if (ScaleToScreen(at, ImageWidth(task_.picture.Data())) <= room.width() &&
            ScaleToScreen(at, ImageHeight(task_.picture.Data())) <= room.height())
            return i;
    }
    return 0;
}

// Window size for a client of the given size, with frame, caption and both bars.
static QSize OuterSizeFor(const TamskPaintTask* task, QSize client)
{
    const QMdiSubWindow* sub = task->SubWindow();
    const QSize extra = (sub ? sub->size() : task->size()) - task->viewport()->size();
    return client + extra;
}

QSize TamskPaintTask::PictureWindowSize() const
{
    if (!task_.picture)
        return {MinimumTaskWindowSize, MinimumTaskWindowSize};
    // The picture's device pixels, in the logical units the window is sized in.
    const qreal r = devicePixelRatioF();
    const int slack = DeviceSlack(r);
    return OuterSizeFor(this, QSize(LogicalCeil(ScaleToScreen(task_.view, ImageWidth(task_.picture.Data())) + slack, r),
                                    LogicalCeil(ScaleToScreen(task_.view, ImageHeight(task_.picture.Data())) + slack, r)));
}

// The free part of the workspace from the window's place to its right and bottom edges.
static QSize RoomFrom(const TamskPaintTask* task, const QMdiSubWindow* sub)
{
    QRect free;
    if (task->Frame())
        free = task->Frame()->FreeWorkspaceArea();
    else if (sub->mdiArea())
        free = sub->mdiArea()->viewport()->rect();
    else
        return {INT_MAX, INT_MAX};
    return {free.right() + 1 - std::max(sub->x(), free.left()), free.bottom() + 1 - std::max(sub->y(), free.top())};
}

void TamskPaintTask::SizeTaskWindowToPicture()
{
    QMdiSubWindow* sub = SubWindow();
    if (!sub || !task_.picture)
        return;
    // Never larger than the free part of the workspace, so the bars and the caption buttons stay in view.
    const QSize size = PictureWindowSize().boundedTo(RoomFrom(this, sub));
    sub->resize(size.expandedTo(QSize(MinimumTaskWindowSize, MinimumTaskWindowSize)));
}

void TamskPaintTask::UpdateViewportMargins()
{
    const QMdiSubWindow* sub = SubWindow();
    if (!sub || !frame_ || !sub->mdiArea() || !sub->isMaximized()) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const QRect free = frame_->FreeWorkspaceArea();
    const QRect all = sub->mdiArea()->viewport()->rect();
    // The workspace and a maximised window's client area share their left edge closely
    // enough: the frame widths are not worth a floating window's width.
    setViewportMargins(free.left() - all.left(), 0, 0, 0);
}

void TamskPaintTask::FitTaskWindow()
{
    QMdiSubWindow* sub = SubWindow();
    if (!sub || !task_.picture || !Config.AutoAdjustTaskWindow || sub->isMaximized() || sub->isMinimized())
        return;
    const QSize size = PictureWindowSize().boundedTo(RoomFrom(this, sub));
    sub->resize(size.expandedTo(QSize(MinimumTaskWindowSize, MinimumTaskWindowSize)));
}

void TamskPaintTask::PictureChanged()
{
    viewport()->update();
}

void TamskPaintTask::PictureChanged(const QRect& r)
{
    const QPoint a = PictureToClient(r.left(), r.top());
    const QPoint b = PictureToClient(r.right() + 1, r.bottom() + 1);
    viewport()->update(LogicalRectCovering(viewport(), viewport(), QRect(a, b).adjusted(-1, -1, 1, 1)));
}

void TamskPaintTask::SetModified(bool modified)
{
    task_.modified = modified;
    NotifyStateChanged();
}

void TamskPaintTask::paintEvent(QPaintEvent* e)
{
    // Painted in device pixels: one picture pixel is one device pixel at 100 percent at
    // every scale factor, with no smoothing.
    QPainter painter(viewport());
    painter.setTransform(ClientDeviceTransform(viewport(), viewport()));
    const QRect pictureRect = PictureClientRect();
    const QRect exposed = ClientDeviceRectCovering(viewport(), viewport(), e->rect()).adjusted(-1, -1, 1, 1);
    // Everything outside the picture shows the 3D-face colour.
    const QRegion outside = QRegion(exposed).subtracted(pictureRect);
    for (const QRect& r : outside)
        painter.fillRect(r, palette().color(QPalette::Button));
    if (!task_.picture || pictureRect.isEmpty())
        return;
    // Only the rows and columns that reach the screen are converted.
    const QRect dirty = exposed.intersected(pictureRect);
    if (dirty.isEmpty())
        return;
    const QImage view = RenderViewRect(task_.picture, task_.view, dirty, task_.grid);
    painter.drawImage(dirty.topLeft(), view);
}

bool TamskPaintTask::viewportEvent(QEvent* e)
{
    return QAbstractScrollArea::viewportEvent(e);
}

void TamskPaintTask::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint client = DevicePoint(e->position());
    if (!PictureClientRect().contains(client))
        viewport()->setCursor(Qt::ArrowCursor);
    const ViewPoint p = ClientToPicture(client);
    if (frame_)
        frame_->SetStatusText(StatusCoordinateField, QString::asprintf("(%d,%d)", p.x, p.y));
}

void TamskPaintTask::mousePressEvent(QMouseEvent* e)
{
    if (busy_)
        return;
    if (e->button() == Qt::LeftButton && PressHandler) {
        PressHandler(this, e);
        return;
    }
    QAbstractScrollArea::mousePressEvent(e);
}

void TamskPaintTask::wheelEvent(QWheelEvent* e)
{
    // Ctrl with the wheel steps through the zoom table around the pointer.
    if (e->modifiers() & Qt::ControlModifier) {
        const int step = e->angleDelta().y() > 0 ? 1 : e->angleDelta().y() < 0 ? -1 : 0;
        const int next = task_.view.zoomIndex + step;
        if (step != 0 && next >= 0 && next <= 9)
            ZoomAround(next, DevicePoint(viewport()->mapFrom(this, e->position())));
        e->accept();
        return;
    }
    // A notch scrolls a tenth of the view at every zoom; Shift scrolls sideways.
    const QPoint delta = e->angleDelta();
    const bool sideways = (e->modifiers() & Qt::ShiftModifier) || (delta.y() == 0 && delta.x() != 0);
    const int notches = sideways ? (delta.y() != 0 ? delta.y() : delta.x()) : delta.y();
    const int extent = sideways ? ClientSize().width() : ClientSize().height();
    const int screenPixels = -notches * std::max(extent / 10, 1) / 120;
    const int pictureStep = screenPixels == 0 ? 0 : std::max(std::abs(ScaleToPicture(task_.view, screenPixels)), 1);
    if (pictureStep != 0) {
        QScrollBar* bar = sideways ? horizontalScrollBar() : verticalScrollBar();
        bar->setValue(bar->value() + (screenPixels < 0 ? -pictureStep : pictureStep));
    }
    e->accept();
}

void TamskPaintTask::ZoomAround(int zoomIndex, QPoint client)
{
    // The picture point under the pointer stays under it.
    const ViewPoint p = ::ClientToPicture(task_.view, client.x(), client.y());
    SetZoomIndex(zoomIndex);
    const int z = ZoomPercent(task_.view.zoomIndex);
    UpdateScrollBars(p.x - client.x() * 100 / z, p.y - client.y() * 100 / z);
    PostWindowMessage(task_.overlay, MsgScrolled);
}

void TamskPaintTask::closeEvent(QCloseEvent* e)
{
    if (busy_) {
        e->ignore();
        return;
    }
    // Typed text or a floating selection goes into the picture first, so the prompt
    // knows of it and nothing is lost without a question.
    if (task_.overlay && CommitOverlayHandler) {
        CommitOverlayHandler(this);
        QCoreApplication::sendPostedEvents(this, MsgModified);
    }
    if (task_.modified) {
        QMessageBox box(QMessageBox::Question, "Message", QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setText(LoadString(StrClosePrompt).replace("%s", task_.fileName));
        const int answer = box.exec();
        if (answer == QMessageBox::Cancel) {
            e->ignore();
            return;
        }
        // A save that fails or is cancelled keeps the window, as Cancel does.
        if (answer == QMessageBox::Yes && !(SaveHandler && SaveHandler(this, false))) {
            e->ignore();
            return;
        }
    }
    e->accept();
}

bool TamskPaintTask::event(QEvent* e)
{
    switch (static_cast<int>(e->type())) {
    case MsgModified:
        task_.modified = true;
        NotifyStateChanged();
        return true;
    case MsgClearModified:
        task_.modified = false;
        NotifyStateChanged();
        return true;
    case MsgUpdateCommands:
        NotifyStateChanged();
        return true;
    default:
        return QAbstractScrollArea::event(e);
    }
}

void TamskPaintTask::PushUndo()
{
    ::PushUndo(task_);
    NotifyStateChanged();
}

void TamskPaintTask::PushUndoSnapshot(ImageBuffer&& snapshot, const UndoState& state)
{
    ::PushUndoSnapshot(task_.undo, std::move(snapshot), state);
    NotifyStateChanged();
}

void TamskPaintTask::Undo()
{
    StepThroughUndo(false);
}

void TamskPaintTask::Redo()
{
    StepThroughUndo(true);
}

void TamskPaintTask::StepThroughUndo(bool forward)
{
    if (CommitOverlayHandler)
        CommitOverlayHandler(this);
    // The commit's modified message first, or it would arrive after the level restored
    // the flag and mark the document changed again.
    QCoreApplication::sendPostedEvents(this, MsgModified);
    UndoState state = CurrentUndoState(task_);
    const UndoResult result =
        forward ? RedoStep(task_.undo, task_.picture, state) : UndoStep(task_.undo, task_.picture, state);
    switch (result) {
    case UndoResult::Empty:
        // Nothing to redo is no error: the command is greyed then.
        if (!forward)
            QMessageBox::warning(this, "Message", LoadString(StrUndoInternalError));
        return;
    case UndoResult::NoPicture:
        // The level's copy had failed: keep the picture rather than lose it.
        QMessageBox::warning(this, "Message", LoadString(StrMemoryError));
        break;
    case UndoResult::Restored:
        task_.modified = state.modified != 0;
        task_.tool = static_cast<int>(state.tool);
        task_.paintColour = state.paint;
        task_.fillColour = state.fill;
        task_.paperColour = state.paper;
        task_.imageKind = ClassifyImageKind(task_.picture);
        break;
    }
    UpdateScrollBars(task_.view.scrollX, task_.view.scrollY);
    viewport()->update();
    FitTaskWindow();
    if (frame_) {
        // The tool came back with the level: the tool box and the overlay follow it.
        if (QWidget* box = frame_->findChild<QWidget*>("TamskPaintToolbox"); box && frame_->CurrentTask() == this)
            SendWindowMessage(box, MsgSelectTool, task_.tool);
        frame_->RefreshStatusBar();
    }
    NotifyStateChanged();
}

void TamskPaintTask::ToggleGrid()
{
    // Shift asks for the grid settings instead, through the frame that knows that command.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        if (frame_)
            frame_->Command(CmdGridSettings);
        return;
    }
    task_.grid.active = task_.grid.active ? 0 : 1;
    if (Config.UpdateDefaults)
        Config.DefaultGridActive = task_.grid.active ? 1 : 0;
    if (frame_)
        frame_->UpdateDocumentCommands();
    viewport()->update();
}

bool TamskPaintTask::Duplicate()
{
    if (!frame_ || !task_.picture)
        return false;
    TamskPaintTask* copy = frame_->CreateTaskWindow(frame_->NewDocumentPath());
    if (!copy) {
        QMessageBox::warning(frame_, "Message", LoadString(StrBlockAccessError));
        return false;
    }
    // The copy is what the window shows, floating selection and typed text included.
    ImageBuffer picture = VisiblePicture(task_);
    if (!picture) {
        QMessageBox::warning(frame_, "Message", LoadString(StrMemoryError));
        copy->SubWindow()->close();
        return false;
    }
    TaskData& t = copy->Task();
    // A new window takes its colours from the Default keys, in its picture's terms.
    AttachPicture(t, std::move(picture));
    t.modified = true;
    copy->NotifyStateChanged();
    copy->SizeTaskWindowToPicture();
    copy->UpdateScrollBars();
    frame_->UpdateDocumentCommands();
    frame_->RefreshStatusBar();
    return true;
}

void TamskPaintTask::ChooseTaskColour(int id)
{
    if (!task_.picture)
        return;
    std::uint32_t& colour = id == CmdColourPaint ? task_.paintColour : id == CmdColourFill ? task_.fillColour : task_.paperColour;
    const int slot = id == CmdColourPaint ? 1 : id == CmdColourFill ? 2 : 4;
    // Each kind of picture is asked in its own terms.
    bool chosen = false;
    std::uint32_t value = colour;
    if (task_.imageKind == KindTrueColour) {
        chosen = ChooseColour(this, &value);
    } else if (task_.imageKind == KindGreyScale) {
        int level = static_cast<int>(value & 0xFF);
        chosen = ChooseGreyLevel(this, &level);
        value = static_cast<std::uint32_t>(level);
    } else {
        PaletteTriplets palette{};
        int depth = 8;
        GetImageBufferInfo(task_.picture, nullptr, nullptr, &depth, &palette);
        int index = static_cast<int>(value & 0xFF);
        chosen = ChoosePaletteIndex(this, palette, 1 << depth, &index);
        value = static_cast<std::uint32_t>(index);
    }
    if (!chosen)
        return;
    colour = value;
    SendWindowMessage(task_.overlay, MsgColourChanged, slot, colour);
    if (frame_) {
        if (QWidget* settings = frame_->findChild<QWidget*>("TamskPaintSettings"))
            SendWindowMessage(settings, MsgColourChanged, slot, colour);
        frame_->RefreshStatusBar();
    }
    if (auto* overlay = qobject_cast<QWidget*>(task_.overlay.data()))
        overlay->setFocus();
}

bool TamskPaintTask::Command(int id)
{
    if (id >= CmdZoomStep0 && id < CmdZoomStep0 + 10) {
        SetZoomIndex(id - CmdZoomStep0);
        return true;
    }
    if (busy_)
        return true;
    // The filter library has the first say on every command.
    if (ApplyFilterCommand(this, id))
        return true;
    switch (id) {
    case CmdUndo:
        Undo();
        return true;
    case CmdRedo:
        Redo();
        return true;
    case CmdGridActive:
        ToggleGrid();
        return true;
    case CmdSave:
        if (CommitOverlayHandler)
            CommitOverlayHandler(this);
        if (SaveHandler)
            SaveHandler(this, false);
        return true;
    case CmdSaveAs:
        if (CommitOverlayHandler)
            CommitOverlayHandler(this);
        if (SaveHandler)
            SaveHandler(this, true);
        return true;
    case CmdClose:
        if (auto* sub = SubWindow())
            QMetaObject::invokeMethod(sub, &QWidget::close, Qt::QueuedConnection);
        return true;
    case CmdDuplicate:
        Duplicate();
        return true;
    case CmdDelete:
        // The Delete key clears a floating selection, as the Edit menu shows; otherwise
        // it is consumed.
        if (frame_ && HasSelectionHandler && HasSelectionHandler(this))
            frame_->Command(CmdClear);
        return true;
    case CmdColourPaint:
    case CmdColourFill:
    case CmdColourPaper:
        ChooseTaskColour(id);
        return true;
    default:
        return false;
    }
}
