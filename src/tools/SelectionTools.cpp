// The selection overlays. Each makes its selection with the engine, then becomes
// the floating fragment itself: a child window over the selected area that shows
// the fragment, moves, resizes and nudges, and pastes it back when it commits.
#include "tools/SelectionTools.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "fills/MatrixCommands.h"
#include "filters/FilterCommands.h"
#include "tools/Selection.h"
#include "tools/ToolBox.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Flags of the selection overlays beside the start flags of the framework.
constexpr std::uint32_t FlagMoved = 0x1000;
constexpr std::uint32_t FlagCutArea = 0x100000;
constexpr int HandleSize = 6;
constexpr int MinimumWindowSize = 7;

enum HitZone : int {
    ZoneMove = 0,
    ZoneTopLeft,
    ZoneTop,
    ZoneTopRight,
    ZoneRight,
    ZoneBottomRight,
    ZoneBottom,
    ZoneBottomLeft,
    ZoneLeft,
};

QRect ToQRect(const PixelRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

PixelRect ToPixelRect(const QRect& r)
{
    return PixelRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The fragment as the screen shows it: its border inverted (the dashed outline of
// a lasso or wand, every second pixel of the edges of a rectangle) and the
// transparency mask as alpha, so the picture shows where the fragment will not paint.
QImage ShownFragment(const Fragment& fragment)
{
    QImage shown = ImageBufferToQImage(fragment.pixels).convertToFormat(QImage::Format_ARGB32);
    if (shown.isNull())
        return shown;
    const int w = shown.width(), h = shown.height();
    const bool trueColour = ImageDepth(fragment.pixels.Data()) > 8;
    const std::uint8_t* mask = fragment.transparencyMask ? fragment.transparencyMask.Data() : nullptr;
    const std::uint8_t* outline = fragment.outline ? fragment.outline.Data() : nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
        const std::uint8_t* m = mask ? ImageRowAddress(mask, y) : nullptr;
        const std::uint8_t* o = outline ? ImageRowAddress(outline, y) : nullptr;
        const bool edgeRow = y == 0 || y == h - 1;
        for (int x = 0; x < w; ++x) {
            bool border;
            if (o)
                border = (o[x >> 3] >> (7 - (x & 7))) & 1;
            else
                border = fragment.kind == SelectionRectangle &&
                         ((edgeRow && (x & 1)) || ((x == 0 || x == w - 1) && (y & 1)));
            QRgb pixel = row[x];
            int alpha = 255;
            if (m)
                alpha = trueColour ? m[x] : (m[x] ? 255 : 0);
            if (border) {
                pixel ^= 0x00FFFFFF;
                alpha = 255;
            }
            row[x] = (pixel & 0x00FFFFFF) | (static_cast<QRgb>(alpha) << 24);
        }
    }
    return shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What the three selectors share: the floating fragment and its handling.
class SelectionOverlay : public DragOverlay {
public:
    SelectionOverlay(TamskPaintTask* task, int tool) : DragOverlay(task, tool) {}

    bool Floating() const { return floating_; }
    const Fragment& CurrentFragment() const { return fragment_; }

    // The fragment floats over its rectangle from here on. cutHere: it was just taken
    // from this picture at its rectangle, so putting it back unmoved may change nothing.
    void Float(Fragment fragment, bool cutHere)
    {
        fragment_ = std::move(fragment);
        pictureRect_ = ToQRect(fragment_.rect);
        startRect_ = pictureRect_;
        floating_ = true;
        opacityApplies_ = false;
        pristine_ = cutHere;
        changes_.reset();
        // Dropping it (Cut, Clear) leaves what the cut left: a hole, or nothing at all.
        dropChanges_ = cutHere && !CommitRestoresPicture(Task().picture, Task(), fragment_, fragment_.rect, false, true);
        shown_ = ShownFragment(fragment_);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setCursor(Qt::SizeAllCursor);
        PlaceWindow();
        show();
        raise();
        setFocus();
        update();
        TaskWindow()->NotifyStateChanged();
    }

    // New pixels for the fragment (a filter's result), and a new selection mask when
    // one is given; the outline and the transparency follow them.
    void ReplaceFragment(ImageBuffer pixels, ImageBuffer selectionMask)
    {
        fragment_.pixels = std::move(pixels);
        if (selectionMask) {
            fragment_.selectionMask = std::move(selectionMask);
            fragment_.outline = BuildOutline(fragment_.selectionMask);
        }
        BuildFragmentMask(fragment_, Task());
        pristine_ = false;
        changes_.reset();
        shown_ = ShownFragment(fragment_);
        update();
        TaskWindow()->NotifyStateChanged();
    }

    // Pastes the fragment back unless a discard flag is set; the fragment goes either way.
    // The document is marked modified only when the picture is not what it was before
    // the selection: a selection put back where it was taken changes nothing.
    void PasteDown()
    {
        if (!floating_)
            return;
        bool changes = UncommittedChanges(Task());
        floating_ = false;
        const std::uint32_t discard = StartCut | StartClear;
        if (!(State().startFlags & discard) && Task().picture &&
            !CommitFragment(Task(), fragment_, ToPixelRect(pictureRect_), opacityApplies_)) {
            ShowMessage(TaskWindow(), StrMemoryError);
            // The hole may still be there.
            changes = changes || pristine_;
        }
        if (changes) {
            // At once, not only by the message: nothing may see the document unchanged
            // between the commit and the message (the autosave would drop its copy).
            Task().modified = true;
            PictureModified();
        } else {
            TaskWindow()->PictureChanged();
        }
        State().startFlags &= ~discard;
        fragment_ = Fragment{};
        shown_ = QImage();
        TaskWindow()->NotifyStateChanged();
    }

    // After a commit without a tool change: the lasso and the wand wait for the next
    // selection, the rectangle selector goes.
    virtual void SelectionEnded() { Destroy(); }

    void Start(std::uint32_t flags) override
    {
        // A press or a command while the fragment floats only brings its flags.
        if (floating_) {
            State().startFlags |= flags;
            return;
        }
        if (!(flags & StartAlt))
            flags |= FlagCutArea;
        StartSelecting(flags);
    }

protected:
    virtual void StartSelecting(std::uint32_t flags) { DragOverlay::Start(flags); }
    bool Cutting() const { return State().startFlags & FlagCutArea; }

    void Commit() override { PasteDown(); }

    bool ComposeUncommitted(ImageBuffer& picture, const TaskData& task) const override
    {
        if (!floating_ || (State().startFlags & (StartCut | StartClear)))
            return true;
        return CommitFragment(picture, task, fragment_, ToPixelRect(pictureRect_), opacityApplies_) != 0;
    }

    bool UncommittedChanges(const TaskData& task) const override
    {
        if (!floating_)
            return false;
        const bool discard = State().startFlags & (StartCut | StartClear);
        if (discard)
            return dropChanges_;
        // Pasted or filtered pixels change the picture wherever they go.
        if (!pristine_)
            return true;
        const ChangeKey key{pictureRect_, opacityApplies_, opacityApplies_ ? task.settings.opacity : 255, task.blendMode};
        if (!changes_ || changes_->first != key)
            changes_.emplace(key, !CommitRestoresPicture(task.picture, task, fragment_, ToPixelRect(pictureRect_),
                                                         opacityApplies_, false));
        return changes_->second;
    }

    bool event(QEvent* e) override
    {
        if (IsWindowMessage(e, MsgCommit)) {
            if (floating_) {
                PasteDown();
                SelectionEnded();
            }
            return true;
        }
        return DragOverlay::event(e);
    }

    void OnZoomChanged() override
    {
        if (floating_)
            PlaceWindow();
        else if (!dragging_)
            FitToPictureArea();
    }

    // Window placement follows the picture rectangle, so positions stay on whole
    // picture pixels at every zoom.
    void PlaceWindow()
    {
        const ViewState& view = Task().view;
        const ViewPoint a = ::PictureToClient(view, pictureRect_.left(), pictureRect_.top());
        const QRect window(a.x, a.y, std::max(ScaleToScreen(view, pictureRect_.width()), 1),
                           std::max(ScaleToScreen(view, pictureRect_.height()), 1));
        SetClientGeometry(window);
    }

    int Zone(QPoint p) const
    {
        // Small fragments get narrower handles, so a middle is left to move them by.
        const int w = ClientWidth(), h = ClientHeight();
        const int hs = std::min(HandleSize, w / 3), vs = std::min(HandleSize, h / 3);
        const bool left = p.x() < hs, right = p.x() >= w - hs;
        const bool top = p.y() < vs, bottom = p.y() >= h - vs;
        if (left && top)
            return ZoneTopLeft;
        if (right && top)
            return ZoneTopRight;
        if (left && bottom)
            return ZoneBottomLeft;
        if (right && bottom)
            return ZoneBottomRight;
        if (left)
            return ZoneLeft;
        if (right)
            return ZoneRight;
        if (top)
            return ZoneTop;
        if (bottom)
            return ZoneBottom;
        return ZoneMove;
    }

    static Qt::CursorShape ZoneCursor(int zone)
    {
        switch (zone) {
        case ZoneTopLeft:
        case ZoneBottomRight:
            return Qt::SizeFDiagCursor;
        case ZoneTopRight:
        case ZoneBottomLeft:
            return Qt::SizeBDiagCursor;
        case ZoneLeft:
        case ZoneRight:
            return Qt::SizeHorCursor;
        case ZoneTop:
        case ZoneBottom:
            return Qt::SizeVerCursor;
        default:
            return Qt::SizeAllCursor;
        }
    }

    // The pointer on the screen in device pixels, for drags measured against the window.
    QPoint GlobalDevicePoint(const QMouseEvent* e) const
    {
        return (e->globalPosition() * devicePixelRatioF()).toPoint();
    }

    void ShowRectangleStatus(const ViewPoint* pointer) const
    {
        TamskPaint* frame = TheFrame();
        if (!frame)
            return;
        const QRect& r = pictureRect_;
        const QString box = QString::asprintf("(%d,%d) - (%d,%d) [ %d,%d ]", r.left(), r.top(), r.left() + r.width(),
                                              r.top() + r.height(), r.width(), r.height());
        frame->SetStatusText(StatusCoordinateField,
                             pointer ? QString::asprintf("(%d,%d) - ", pointer->x, pointer->y) + box : box);
    }

    // "Create matrix tile" and "Add matrix tile", for true-colour rectangle fragments
    // that fit a tile.
    void OfferMatrixTile(const QPoint& at)
    {
        QMenu menu(this);
        // The filters, as the Image menu offers them, in the same state.
        if (QMenu* filters = CreateFilterPopup(TaskWindow(), &menu))
            menu.addMenu(filters);
        if (MatrixTileFragment(TaskWindow())) {
            if (!menu.isEmpty())
                menu.addSeparator();
            menu.addAction(QStringLiteral("Create matrix tile"))->setData(CmdMatrixElement);
            menu.addAction(QStringLiteral("Add matrix tile"))->setData(CmdMatrixElementClear);
        }
        if (menu.isEmpty())
            return;
        // The commands go to the task window through the frame, as the menus' do.
        QAction* chosen = menu.exec(at);
        if (TamskPaint* frame = TheFrame(); chosen && frame)
            frame->Command(chosen->data().toInt());
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (floating_ && e->button() == Qt::RightButton) {
            // The task window's pop-up first; a command from it may end the fragment.
            QPointer<SelectionOverlay> self(this);
            const QPoint at = e->globalPosition().toPoint();
            DragOverlay::mousePressEvent(e);
            if (self && floating_)
                OfferMatrixTile(at);
            return;
        }
        if (!floating_ || e->button() != Qt::LeftButton) {
            DragOverlay::mousePressEvent(e);
            return;
        }
        zone_ = Zone(DevicePoint(e));
        anchor_ = GlobalDevicePoint(e);
        startWindow_ = ClientGeometry();
        startRect_ = pictureRect_;
        handling_ = true;
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!floating_) {
            DragOverlay::mouseMoveEvent(e);
            return;
        }
        const ViewPoint pointer = ToPicture(DevicePoint(e));
        if (!handling_) {
            setCursor(ZoneCursor(Zone(DevicePoint(e))));
            ShowRectangleStatus(&pointer);
            return;
        }
        const QPoint delta = GlobalDevicePoint(e) - anchor_;
        if (zone_ == ZoneMove)
            MoveBy(delta);
        else
            ResizeBy(delta);
        opacityApplies_ = true;
        State().startFlags |= FlagMoved;
        ShowRectangleStatus(zone_ == ZoneMove ? &pointer : nullptr);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!floating_) {
            DragOverlay::mouseReleaseEvent(e);
            return;
        }
        if (e->button() == Qt::LeftButton && handling_) {
            handling_ = false;
            // Moved or resized: the document may differ now.
            TaskWindow()->NotifyStateChanged();
        }
    }

    void MoveBy(QPoint windowDelta)
    {
        const int z = ZoomPercent(Task().view.zoomIndex);
        pictureRect_.moveTopLeft(startRect_.topLeft() + QPoint(windowDelta.x() * 100 / z, windowDelta.y() * 100 / z));
        PlaceWindow();
    }

    // The opposite edge stays; never below the smallest size, never past the client area.
    void ResizeBy(QPoint delta)
    {
        QRect w = startWindow_;
        const QRect client(QPoint(0, 0), TaskWindow()->ClientSize());
        int left = w.left(), top = w.top(), right = w.left() + w.width(), bottom = w.top() + w.height();
        if (zone_ == ZoneTopLeft || zone_ == ZoneLeft || zone_ == ZoneBottomLeft)
            left = std::clamp(left + delta.x(), std::min(client.left(), left), right - MinimumWindowSize);
        if (zone_ == ZoneTopRight || zone_ == ZoneRight || zone_ == ZoneBottomRight)
            right = std::clamp(right + delta.x(), left + MinimumWindowSize, std::max(client.right() + 1, right));
        if (zone_ == ZoneTopLeft || zone_ == ZoneTop || zone_ == ZoneTopRight)
            top = std::clamp(top + delta.y(), std::min(client.top(), top), bottom - MinimumWindowSize);
        if (zone_ == ZoneBottomLeft || zone_ == ZoneBottom || zone_ == ZoneBottomRight)
            bottom = std::clamp(bottom + delta.y(), top + MinimumWindowSize, std::max(client.bottom() + 1, bottom));
        const ViewState& view = Task().view;
        // Edges that did not move keep their picture place exactly.
        auto toPicture = [&](int client, int startClient, int startPicture, bool horizontal) {
            if (client == startClient)
                return startPicture;
            const ViewPoint p = ::ClientToPicture(view, horizontal ? client : 0, horizontal ? 0 : client);
            return horizontal ? p.x : p.y;
        };
        const int pl = toPicture(left, w.left(), startRect_.left(), true);
        const int pr = toPicture(right, w.left() + w.width(), startRect_.left() + startRect_.width(), true);
        const int pt = toPicture(top, w.top(), startRect_.top(), false);
        const int pb = toPicture(bottom, w.top() + w.height(), startRect_.top() + startRect_.height(), false);
        pictureRect_ = QRect(pl, pt, std::max(pr - pl, 1), std::max(pb - pt, 1));
        PlaceWindow();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (!floating_) {
            DragOverlay::keyPressEvent(e);
            return;
        }
        QPoint step;
        switch (e->key()) {
        case Qt::Key_Left: step = {-1, 0}; break;
        case Qt::Key_Right: step = {1, 0}; break;
        case Qt::Key_Up: step = {0, -1}; break;
        case Qt::Key_Down: step = {0, 1}; break;
        default:
            DragOverlay::keyPressEvent(e);
            return;
        }
        Nudge(step);
    }

    // NudgeSize picture pixels scaled by the zoom, at least one window pixel; a nudge
    // that would leave the fragment wholly outside the client area is ignored.
    void Nudge(QPoint direction)
    {
        const int z = ZoomPercent(Task().view.zoomIndex);
        int windowStep = static_cast<int>(std::clamp<std::uint32_t>(Config.NudgeSize, 1, 32)) * z / 100;
        if (windowStep < 2)
            windowStep = 1;
        const QRect moved = ClientGeometry().translated(direction * windowStep);
        const QRect client(QPoint(0, 0), TaskWindow()->ClientSize());
        if (moved.right() < 0 || moved.bottom() < 0 || moved.left() > client.width() || moved.top() > client.height())
            return;
        startRect_ = pictureRect_;
        MoveBy(direction * windowStep);
        opacityApplies_ = true;
        State().startFlags |= FlagMoved;
        ShowRectangleStatus(nullptr);
        TaskWindow()->NotifyStateChanged();
    }

    void paintEvent(QPaintEvent* e) override
    {
        if (!floating_) {
            PaintSelecting(e);
            return;
        }
        if (shown_.isNull())
            return;
        QPainter p(this);
        DevicePainting(p);
        const QRect exposed = DeviceRectOf(e->rect()).intersected(DeviceRect());
        p.setClipRect(exposed);
        if (shown_.size() == DeviceRect().size())
            p.drawImage(exposed.topLeft(), shown_, exposed);
        else
            p.drawImage(DeviceRect(), shown_);
        // Shrunk on the screen the fragment's own border may fall between the samples.
        if (fragment_.kind == SelectionRectangle && (ClientWidth() < shown_.width() || ClientHeight() < shown_.height())) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.drawRect(DeviceRect().adjusted(0, 0, -1, -1));
        }
    }

    virtual void PaintSelecting(QPaintEvent* e) { DragOverlay::paintEvent(e); }

    Fragment fragment_;
    QRect pictureRect_;    // where the fragment goes, in picture coordinates
    QRect startRect_;      // the picture rectangle when the last drag started
    QRect startWindow_;
    QPoint anchor_;
    QImage shown_;
    bool floating_ = false;
    bool opacityApplies_ = false;
    bool handling_ = false;
    int zone_ = ZoneMove;
    // The fragment holds the pixels cut from this picture at its rectangle, unchanged.
    bool pristine_ = false;
    bool dropChanges_ = false;
    // Whether the commit would change the picture, for the place, opacity and blend it was
    // worked out for: a whole-picture selection is costly to compare at every question.
    using ChangeKey = std::tuple<QRect, bool, int, int>;
    mutable std::optional<std::pair<ChangeKey, bool>> changes_;
};

class TamskPaintRectSelect : public SelectionOverlay {
public:
    using SelectionOverlay::SelectionOverlay;

    void SelectAll()
    {
        const TaskData& t = Task();
        if (!t.picture)
            return;
        State().startFlags |= StartSelectAll;
        MakeSelection(QRect(0, 0, ImageWidth(t.picture.Data()), ImageHeight(t.picture.Data())));
    }

protected:
    void StartSelecting(std::uint32_t flags) override
    {
        if (flags & StartSelectAll) {
            State().startFlags = flags;
            show();
            SelectAll();
            return;
        }
        DragOverlay::Start(flags);
    }

    void Released() override
    {
        const TaskData& t = Task();
        const QRect picture(0, 0, t.picture ? ImageWidth(t.picture.Data()) : 0,
                            t.picture ? ImageHeight(t.picture.Data()) : 0);
        const QRect r = ClientGeometry().isEmpty() ? QRect() : PictureRect().intersected(picture);
        if (r.isEmpty()) {
            Destroy();
            return;
        }
        MakeSelection(r);
    }

private:
    void MakeSelection(const QRect& r)
    {
        Fragment fragment;
        if (!SelectRectangle(Task(), ToPixelRect(r), Cutting(), fragment)) {
            // Nothing was taken and the picture is as it was.
            ShowMessage(TaskWindow(), StrMemoryError);
            Destroy();
            return;
        }
        Float(std::move(fragment), true);
        // The hole shows; the document is not modified by a selection alone.
        TaskWindow()->PictureChanged();
    }
};

// The lasso and the wand stay while their tool is selected: they cover the picture
// while waiting for a selection and shrink to the fragment while it floats.
class ResidentSelection : public SelectionOverlay {
public:
    ResidentSelection(TamskPaintTask* task, int tool) : SelectionOverlay(task, tool)
    {
        setCursor(ToolCursor(tool));
    }

    void SelectionEnded() override
    {
        setCursor(ToolCursor(State().tool));
        State().startFlags &= ~(FlagMoved | StartCut | StartClear);
        FitToPictureArea();
        update();
    }

protected:
    void StartSelecting(std::uint32_t flags) override
    {
        ToolOverlay::Start(flags);
    }

    // Makes the selection; on nothing selected the undo level taken for it is given back.
    template <typename Selector>
    void Select(const QMouseEvent* e, Selector&& select)
    {
        TaskData& t = Task();
        if (!t.picture)
            return;
        State().startFlags = e->modifiers() & Qt::AltModifier ? StartAlt : FlagCutArea;
        TaskWindow()->PushUndo();
        Fragment fragment;
        if (!select(fragment)) {
            ImageBuffer& picture = t.picture;
            UndoState state;
            PopUndo(t.undo, picture, state);
            update();
            TaskWindow()->NotifyStateChanged();
            return;
        }
        Float(std::move(fragment), true);
        TaskWindow()->PictureChanged();
    }
};

class TamskPaintLasso : public ResidentSelection {
public:
    using ResidentSelection::ResidentSelection;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (Floating() || e->button() != Qt::LeftButton) {
            SelectionOverlay::mousePressEvent(e);
            return;
        }
        points_ = {ClientPoint(e)};
        grabMouse();
        drawing_ = true;
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!drawing_) {
            SelectionOverlay::mouseMoveEvent(e);
            return;
        }
        ShowCoordinates(DevicePoint(e));
        const QPoint p = ClientPoint(e);
        if (p == points_.back())
            return;
        UpdateDevice(QRect(points_.back(), p).normalized().adjusted(-1, -1, 1, 1).translated(-ClientPos()));
        points_.push_back(p);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!drawing_ || e->button() != Qt::LeftButton) {
            SelectionOverlay::mouseReleaseEvent(e);
            return;
        }
        drawing_ = false;
        releaseMouse();
        points_.push_back(ClientPoint(e));
        std::vector<QPoint> picturePoints;
        picturePoints.reserve(points_.size());
        for (const QPoint& p : points_) {
            const ViewPoint v = ::ClientToPicture(Task().view, p.x(), p.y());
            picturePoints.emplace_back(v.x, v.y);
        }
        points_.clear();
        update();
        Select(e, [&](Fragment& f) { return SelectLasso(Task(), std::move(picturePoints), Cutting(), f); });
    }

    void PaintSelecting(QPaintEvent*) override
    {
        if (points_.size() < 2)
            return;
        QPainter p(this);
        DevicePainting(p);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1));
        p.translate(-ClientPos());
        p.drawPolyline(points_.data(), static_cast<int>(points_.size()));
    }

private:
    // The pointer in client coordinates; above 100 percent on whole picture pixels.
    QPoint ClientPoint(const QMouseEvent* e) const
    {
        QPoint p = ToolOverlay::ClientPoint(e);
        const int z = ZoomPercent(Task().view.zoomIndex);
        if (z > 100)
            p = QPoint(p.x() * 100 / z * z / 100, p.y() * 100 / z * z / 100);
        return p;
    }

    std::vector<QPoint> points_;  // client coordinates
    bool drawing_ = false;
};

class TamskPaintWand : public ResidentSelection {
public:
    using ResidentSelection::ResidentSelection;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (Floating() || e->button() != Qt::LeftButton) {
            SelectionOverlay::mousePressEvent(e);
            return;
        }
        const ViewPoint p = ToPicture(DevicePoint(e));
        Select(e, [&](Fragment& f) { return SelectWand(Task(), p.x, p.y, Cutting(), f); });
    }

    void PaintSelecting(QPaintEvent*) override {}
};

SelectionOverlay* CurrentSelection(const TamskPaintTask* task)
{
    return task ? dynamic_cast<SelectionOverlay*>(task->Task().overlay.data()) : nullptr;
}

ToolOverlay* MakeSelectionOverlay(TamskPaintTask* task, int tool)
{
    switch (tool) {
    case ToolRectSelect:
        return new TamskPaintRectSelect(task, tool);
    case ToolLasso:
        return new TamskPaintLasso(task, tool);
    case ToolWand:
        return new TamskPaintWand(task, tool);
    default:
        return nullptr;
    }
}

TamskPaintToolbox* ToolBox()
{
    TamskPaint* frame = TheFrame();
    return frame ? frame->findChild<TamskPaintToolbox*>("TamskPaintToolbox") : nullptr;
}

} // namespace

const Fragment* FloatingFragment(const TamskPaintTask* task)
{
    const SelectionOverlay* s = CurrentSelection(task);
    return s && s->Floating() ? &s->CurrentFragment() : nullptr;
}

bool ReplaceFloatingFragment(TamskPaintTask* task, ImageBuffer pixels, ImageBuffer selectionMask)
{
    SelectionOverlay* s = CurrentSelection(task);
    if (!s || !s->Floating() || !pixels)
        return false;
    s->ReplaceFragment(std::move(pixels), std::move(selectionMask));
    return true;
}

bool DiscardFloatingFragment(TamskPaintTask* task, std::uint32_t flag)
{
    SelectionOverlay* s = CurrentSelection(task);
    if (!s || !s->Floating())
        return false;
    s->State().startFlags |= flag;
    s->PasteDown();
    s->SelectionEnded();
    return true;
}

bool FloatFragment(TamskPaintTask* task, Fragment fragment)
{
    if (!task || !fragment)
        return false;
    CommitTaskOverlay(task);
    const int tool = fragment.kind == SelectionWand ? ToolWand : ToolRectSelect;
    auto* overlay = static_cast<SelectionOverlay*>(MakeSelectionOverlay(task, tool));
    overlay->State().startFlags = StartTextInserted;
    // It lands at the client area's top-left corner.
    const ViewPoint corner = task->ClientToPicture(QPoint(0, 0));
    fragment.rect = PixelRect{corner.x, corner.y, corner.x + fragment.Width(), corner.y + fragment.Height()};
    overlay->Float(std::move(fragment), false);
    // The tool becomes current without a new overlay: this one is it.
    if (TamskPaintToolbox* box = ToolBox())
        SendWindowMessage(box, MsgSelectTool, tool);
    else
        SetTaskTool(task, tool);
    return true;
}

void SelectWholePicture(TamskPaintTask* task)
{
    if (!task || !task->Task().picture)
        return;
    CommitTaskOverlay(task);
    ChooseTool(task, ToolRectSelect);
    TaskCommandPress(task, StartSelectAll);
}

void RegisterSelectionTools()
{
    for (int tool : {ToolRectSelect, ToolLasso, ToolWand})
        RegisterOverlayFactory(tool, MakeSelectionOverlay);
    TamskPaintTask::HasSelectionHandler = [](const TamskPaintTask* task) { return FloatingFragment(task) != nullptr; };
}
