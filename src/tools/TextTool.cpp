// The text box: a drag overlay that stays after the release. The user types into
// it, moves it with Ctrl and the arrow keys and changes its settings; the text is
// rendered into the picture when the box goes (a tool change, a new box, Save,
// Undo). Layout and rendering are the engine's (tools/Text.h); the box only keeps
// the text, the caret and its picture position, and draws what the engine lays out.
#include "tools/TextTool.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "tools/Text.h"
#include "tools/ToolBox.h"
#include "tools/ToolFamilies.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QBasicTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleHints>
#include <algorithm>
#include <memory>

namespace {

// Start flag: the box was moved by keyboard.
constexpr std::uint32_t FlagMoved = 0x1000;

QColor ColourOf(std::uint32_t value, int alpha)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, alpha);
}

class TamskPaintText : public DragOverlay {
public:
    TamskPaintText(TamskPaintTask* task, int tool) : DragOverlay(task, tool)
    {
        setAttribute(Qt::WA_InputMethodEnabled);
    }

    // The box holding pasted text at the client area's top-left, caret at the end.
    void Insert(const QString& text)
    {
        const ViewPoint corner = TaskWindow()->ClientToPicture(QPoint(0, 0));
        InsertBoxText(text_, caret_, text);
        Place(QPoint(corner.x, corner.y));
    }

protected:
    void Start(std::uint32_t flags) override
    {
        // A press, a paste or a command while the box is there only brings its flags.
        if (placed_ || (State().startFlags & StartTextInserted)) {
            State().startFlags |= flags;
            return;
        }
        undoCount_ = Task().undo.count;
        if (flags & StartTextInserted) {
            State().startFlags = flags;
            return;
        }
        DragOverlay::Start(flags);
    }

    // The drag ends: the box stands where the dragged rectangle began.
    void Released() override
    {
        const ViewPoint p = TaskWindow()->ClientToPicture(ClientPos());
        Place(QPoint(p.x, p.y));
    }

    void Commit() override
    {
        caretTimer_.stop();
        if (!placed_ || (State().startFlags & (StartCut | StartClear)))
            return;
        TaskData& t = Task();
        if (!t.picture)
            return;
        if (!HasInk()) {
            // Nothing to draw: the undo level taken for the box goes back as well.
            if (t.undo.count == undoCount_ && undoCount_ > 0) {
                UndoState discarded;
                PopUndo(t.undo, t.picture, discarded);
                TaskWindow()->NotifyStateChanged();
            }
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const int ok = RenderText(t.picture, TextSettingsFromTask(t), text_, PictureBox());
        QApplication::restoreOverrideCursor();
        if (!ok)
            ShowMessage(TaskWindow(), StrMemoryError);
        // At once as well as by the message, so the document never looks unchanged
        // between the box going and the message arriving.
        t.modified = true;
        PictureModified();
    }

    bool ComposeUncommitted(ImageBuffer& picture, const TaskData& task) const override
    {
        if (!UncommittedChanges(task))
            return true;
        return RenderText(picture, TextSettingsFromTask(task), text_, PictureBox()) != 0;
    }

    bool UncommittedChanges(const TaskData&) const override
    {
        return placed_ && !(State().startFlags & (StartCut | StartClear)) && HasInk();
    }

    void OnZoomChanged() override
    {
        // The box stays on its picture position whatever the zoom and the scrolling.
        if (placed_) {
            PlaceWindow();
            update();
        }
    }

    void OnTextChanged() override
    {
        if (!placed_)
            return;
        Relayout();
    }

    // The opacity slider speaks to the brushes; the box shows the opacity too.
    void OnBrushChanged() override
    {
        if (placed_)
            Relayout();
    }

    bool event(QEvent* e) override
    {
        // Typing belongs to the box, not to the accelerators.
        if (e->type() == QEvent::ShortcutOverride && placed_) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (EditCodeOf(k) != 0 || Nudge(k, false) || !TypedText(k).isEmpty()) {
                e->accept();
                return true;
            }
        }
        return DragOverlay::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (!placed_) {
            DragOverlay::keyPressEvent(e);
            return;
        }
        if (Nudge(e, true))
            return;
        if (const std::uint32_t code = EditCodeOf(e)) {
            Edit([&] { return EditBoxText(text_, caret_, code); });
            return;
        }
        const QString typed = TypedText(e);
        if (typed.isEmpty()) {
            DragOverlay::keyPressEvent(e);
            return;
        }
        Edit([&] {
            bool changed = false;
            for (char32_t c : typed.toUcs4())
                changed |= EditBoxText(text_, caret_, c);
            return changed;
        });
    }

    void inputMethodEvent(QInputMethodEvent* e) override
    {
        if (!placed_)
            return;
        // Composed characters arrive whole; they are kept as they are.
        const QString commit = e->commitString();
        Edit([&] {
            bool changed = false;
            if (e->replacementLength() > 0) {
                const int from = std::clamp(caret_ + e->replacementStart(), 0, static_cast<int>(text_.size()));
                const int length = std::min(e->replacementLength(), static_cast<int>(text_.size()) - from);
                text_.remove(from, length);
                caret_ = from;
                changed = true;
            }
            return InsertBoxText(text_, caret_, commit) || changed;
        });
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        switch (query) {
        case Qt::ImEnabled:
            return placed_;
        case Qt::ImCursorRectangle:
            return CaretRect();
        case Qt::ImSurroundingText:
            return text_;
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
            return caret_;
        default:
            return DragOverlay::inputMethodQuery(query);
        }
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (!placed_ || e->button() != Qt::LeftButton) {
            DragOverlay::mousePressEvent(e);
            return;
        }
        const QPoint p = DevicePoint(e);
        if (!BoxRect().adjusted(-1, -1, 1, 1).contains(p)) {
            // Beside the box, in the room left for overhanging glyphs: the press is the
            // task window's, which commits the box.
            QMouseEvent press(e->type(), TaskWindow()->Client()->mapFrom(this, e->position()), e->globalPosition(),
                              e->button(), e->buttons(), e->modifiers());
            TaskLeftPress(TaskWindow(), &press);
            return;
        }
        // A click in the box puts the caret there.
        setFocus(Qt::MouseFocusReason);
        caret_ = CaretAtPoint(layout_, BoxPoint(p));
        ShowCaret();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!placed_) {
            DragOverlay::mouseMoveEvent(e);
            return;
        }
        const ViewPoint p = ToPicture(DevicePoint(e));
        const QRect box = PictureRect();
        if (TamskPaint* frame = TheFrame())
            frame->SetStatusText(StatusCoordinateField,
                                 QString::asprintf("(%d,%d) - (%d,%d) - (%d,%d) [ %d,%d ]", p.x, p.y, box.left(),
                                                   box.top(), box.left() + box.width(), box.top() + box.height(),
                                                   box.width(), box.height()));
    }

    void focusInEvent(QFocusEvent* e) override
    {
        DragOverlay::focusInEvent(e);
        ShowCaret();
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        DragOverlay::focusOutEvent(e);
        caretTimer_.stop();
        caretOn_ = false;
        UpdateDevice(caretShown_.adjusted(-1, -1, 1, 1));
    }

    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() != caretTimer_.timerId()) {
            DragOverlay::timerEvent(e);
            return;
        }
        caretOn_ = !caretOn_;
        UpdateDevice(caretShown_.adjusted(-1, -1, 1, 1));
    }

    void paintEvent(QPaintEvent* e) override
    {
        if (!placed_) {
            DragOverlay::paintEvent(e);
            return;
        }
        const TaskData& t = Task();
        QPainter p(this);
        DevicePainting(p);
        const QRect exposed = DeviceRectOf(e->rect());
        p.setClipRect(exposed);
        const QRect box = BoxRect();
        // The box's frame inverts what lies under it.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(-1, -1, 0, 0));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);

        // The text as the picture will take it, in the fill colour and the paint
        // colour of the outline.
        const qreal scale = ZoomPercent(t.view.zoomIndex) / 100.0;
        const bool smooth = settings_.antialias && t.imageKind != KindPaletteColour && t.imageKind != KindMono;
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.translate(box.topLeft());
        p.scale(scale, scale);
        const QRectF visible = QRectF(exposed.translated(-box.topLeft())).adjusted(-2, -2, 2, 2);
        const QRectF visibleInBox(visible.topLeft() / scale, visible.size() / scale);
        const bool fillPass = settings_.fillUse || !settings_.outlineUse;
        if (fillPass) {
            p.setPen(Qt::NoPen);
            p.setBrush(ColourOf(TaskColourValue(t, t.fillColour), settings_.opacity));
            DrawTextLayout(p, layout_, *font_, QPointF(0, 0), visibleInBox);
        }
        if (settings_.outlineUse) {
            p.setPen(QPen(ColourOf(TaskColourValue(t, t.paintColour), settings_.opacity), 2 * settings_.outlineSize,
                          Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            DrawTextLayout(p, layout_, *font_, QPointF(0, 0), visibleInBox);
        }
        DevicePainting(p);

        if (caretOn_ && hasFocus()) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(caretShown_, Qt::white);
        }
    }

private:
    // Places the box at a picture position: the font is made, the box fitted to
    // its text, and the box takes the keyboard.
    void Place(QPoint picturePosition)
    {
        picture_ = picturePosition;
        placed_ = true;
        dragging_ = false;
        setCursor(ToolCursor(-2));
        Relayout();
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
        ShowCaret();
    }

    // The font from the settings, the box fitted to the text within the room left to
    // the right edge of the visible picture, and the window over it. After an edit
    // only what changed is drawn again.
    void Relayout(bool edit = false)
    {
        const TaskData& t = Task();
        settings_ = TextSettingsFromTask(t);
        if (!font_ || fontKey_ != FontKey())
            font_ = std::make_unique<TextFont>(settings_);
        fontKey_ = FontKey();
        const QPoint client = TaskWindow()->PictureToClient(picture_.x(), picture_.y());
        const int right = std::max(TaskWindow()->PictureClientRect().right() + 1, client.x());
        const int available = ScaleToPicture(t.view, right - client.x());
        box_ = FitBoxToText(text_, available, *font_, settings_);
        const TextLayout old = std::move(layout_);
        const QRect oldGeometry = ClientGeometry();
        layout_ = LayoutText(text_, box_.width(), *font_, settings_);
        PlaceWindow();
        // A keystroke in a long text repaints only the lines it changed.
        if (ClientGeometry() != oldGeometry || !edit)
            update();
        else
            UpdateDevice(ChangedArea(old));
        // The text is part of the picture as the user sees it.
        TaskWindow()->UncommittedWorkChanged();
    }

    // The window area from the first line that differs from the old layout down.
    QRect ChangedArea(const TextLayout& old) const
    {
        std::size_t i = 0;
        const std::size_t common = std::min(old.lines.size(), layout_.lines.size());
        for (; i < common; ++i) {
            const TextLine& a = old.lines[i];
            const TextLine& b = layout_.lines[i];
            if (a.x != b.x || a.y != b.y || a.width != b.width || a.end - a.start != b.end - b.start ||
                QStringView(old.text).mid(a.start, a.end - a.start) !=
                    QStringView(layout_.text).mid(b.start, b.end - b.start))
                break;
        }
        if (i == old.lines.size() && i == layout_.lines.size())
            return {};
        // Glyphs reach above their line's top when the lines overlap, and accents do.
        const TextLine& first = i < layout_.lines.size() ? layout_.lines[i] : old.lines[i];
        const int top = ScaleToScreen(Task().view, first.y - layout_.fontHeight);
        return QRect(0, BoxRect().top() + top, ClientWidth(), ClientHeight());
    }

    QString FontKey() const
    {
        return QStringLiteral("%1/%2/%3%4%5/%6")
            .arg(settings_.fontName)
            .arg(settings_.size)
            .arg(settings_.bold)
            .arg(settings_.italic)
            .arg(settings_.underline)
            .arg(settings_.accentCompensation);
    }

    // Room around the box for glyphs that overhang it and for the outline's pen.
    int Margin() const
    {
        const int overhang = settings_.outlineSize + 2 + (settings_.italic ? settings_.size / 4 : 0);
        return ScaleToScreen(Task().view, overhang) + 2;
    }

    void PlaceWindow()
    {
        const ViewState& view = Task().view;
        const QPoint client = TaskWindow()->PictureToClient(picture_.x(), picture_.y());
        const int m = Margin();
        const QSize screen(std::max(ScaleToScreen(view, box_.width()), 1), std::max(ScaleToScreen(view, box_.height()), 1));
        margin_ = m;
        SetClientGeometry(QRect(client - QPoint(m, m), screen + QSize(2 * m, 2 * m)));
        caretShown_ = CaretRect();
    }

    // The box in window coordinates.
    QRect BoxRect() const
    {
        const ViewState& view = Task().view;
        return QRect(margin_, margin_, std::max(ScaleToScreen(view, box_.width()), 1),
                     std::max(ScaleToScreen(view, box_.height()), 1));
    }

    // The box in picture coordinates, right and bottom exclusive.
    PixelRect PictureBox() const
    {
        return {picture_.x(), picture_.y(), picture_.x() + box_.width(), picture_.y() + box_.height()};
    }

    QRect PictureRect() const { return QRect(picture_, box_); }

    // A window point in the box's picture pixels.
    QPoint BoxPoint(QPoint windowPoint) const
    {
        const int z = ZoomPercent(Task().view.zoomIndex);
        const QPoint inBox = windowPoint - BoxRect().topLeft();
        return {inBox.x() * 100 / z, inBox.y() * 100 / z};
    }

    QRect CaretRect() const
    {
        if (!placed_)
            return {};
        const ViewState& view = Task().view;
        const QPoint at = CaretPosition(layout_, caret_);
        const QPoint top = BoxRect().topLeft() + QPoint(ScaleToScreen(view, at.x()), ScaleToScreen(view, at.y()));
        return QRect(top.x(), top.y(), std::max(ScaleToScreen(view, 1), 1) + 1,
                     std::max(ScaleToScreen(view, layout_.fontHeight), 1));
    }

    void ShowCaret()
    {
        caretOn_ = true;
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash > 0 && hasFocus())
            caretTimer_.start(flash / 2, this);
        UpdateDevice(caretShown_.adjusted(-1, -1, 1, 1));
        caretShown_ = CaretRect();
        UpdateDevice(caretShown_.adjusted(-1, -1, 1, 1));
    }

    bool HasInk() const
    {
        for (QChar c : text_)
            if (c.unicode() > 32)
                return true;
        return false;
    }

    template <typename Change>
    void Edit(Change&& change)
    {
        if (!change())
            return;
        Relayout(true);
        ShowCaret();
    }

    // The marked key or the character code a key press stands for, or 0.
    static std::uint32_t EditCodeOf(const QKeyEvent* k)
    {
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return 0;
        switch (k->key()) {
        case Qt::Key_End: return EditKeyEnd;
        case Qt::Key_Home: return EditKeyHome;
        case Qt::Key_Left: return EditKeyLeft;
        case Qt::Key_Right: return EditKeyRight;
        case Qt::Key_Backspace: return EditBackspace;
        case Qt::Key_Return:
        case Qt::Key_Enter: return EditReturn;
        default: return 0;
        }
    }

    // The characters a key press types; none with Ctrl or Alt held (both together are
    // AltGr on some keyboards), and Delete types nothing.
    static QString TypedText(const QKeyEvent* k)
    {
        const Qt::KeyboardModifiers m = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (m && m != (Qt::ControlModifier | Qt::AltModifier))
            return {};
        QString text = k->text();
        text.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
        return text;
    }

    // Ctrl and an arrow move the box by NudgeSize picture pixels scaled by the zoom
    // (one window pixel when that is below two), not past the client area.
    bool Nudge(const QKeyEvent* k, bool move)
    {
        if (!(k->modifiers() & Qt::ControlModifier))
            return false;
        QPoint direction;
        switch (k->key()) {
        case Qt::Key_Left: direction = {-1, 0}; break;
        case Qt::Key_Right: direction = {1, 0}; break;
        case Qt::Key_Up: direction = {0, -1}; break;
        case Qt::Key_Down: direction = {0, 1}; break;
        default: return false;
        }
        if (!move)
            return true;
        const ViewState& view = Task().view;
        int step = static_cast<int>(std::clamp<std::uint32_t>(Config.NudgeSize, 1, 32)) * ZoomPercent(view.zoomIndex) / 100;
        if (step < 2)
            step = 1;
        const QRect box = BoxRect().translated(ClientPos());
        const QRect moved = box.translated(direction * step);
        const QRect client(QPoint(0, 0), TaskWindow()->ClientSize());
        if ((direction.x() < 0 && moved.left() < client.left()) ||
            (direction.x() > 0 && moved.left() + moved.width() > client.width()) ||
            (direction.y() < 0 && moved.top() < client.top()) ||
            (direction.y() > 0 && moved.top() + moved.height() > client.height()))
            return true;
        const ViewPoint p = TaskWindow()->ClientToPicture(moved.topLeft());
        picture_ = QPoint(p.x, p.y);
        State().startFlags |= FlagMoved;
        PlaceWindow();
        update();
        TaskWindow()->UncommittedWorkChanged();
        return true;
    }

    QString text_;
    int caret_ = 0;
    QPoint picture_;  // the box's top-left in picture pixels
    QSize box_;       // the box in picture pixels
    TextSettings settings_;
    std::unique_ptr<TextFont> font_;
    QString fontKey_;
    TextLayout layout_;
    int margin_ = 0;
    int undoCount_ = 0;
    bool placed_ = false;
    bool caretOn_ = false;
    QRect caretShown_;  // where the caret is drawn, in window coordinates
    QBasicTimer caretTimer_;
};

ToolOverlay* MakeTextBox(TamskPaintTask* task, int tool)
{
    return new TamskPaintText(task, tool);
}

} // namespace

bool InsertTextBox(TamskPaintTask* task, const QString& text)
{
    if (!task || !task->Task().picture)
        return false;
    CommitTaskOverlay(task);
    auto* box = new TamskPaintText(task, ToolText);
    box->SetClientGeometry(QRect(0, 0, 0, 0));
    task->PushUndo();
    SendWindowMessage(box, MsgStart, 0, StartTextInserted);
    TamskPaint* frame = task->Frame();
    if (auto* toolbox = frame ? frame->findChild<TamskPaintToolbox*>("TamskPaintToolbox") : nullptr)
        SendWindowMessage(toolbox, MsgSelectTool, ToolText);
    else
        SetTaskTool(task, ToolText);
    box->Insert(text);
    return true;
}

void RegisterTextTool()
{
    RegisterOverlayFactory(ToolText, MakeTextBox);
}
