// The tool overlays: child windows over a task window's picture that take the
// mouse for a tool and write into the picture.
#pragma once

#include "document/ViewMapping.h"
#include "document/VisiblePicture.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QMouseEvent;
class QPainter;
#include <cstdint>

class TamskPaintTask;
struct TaskData;

enum ToolNumber : int {
    ToolRectSelect = 0,
    ToolLasso = 1,
    ToolWand = 2,
    ToolReplacer = 3,
    ToolEraser = 4,
    ToolEyedropper = 5,
    ToolZoom = 6,
    ToolPen = 7,
    ToolBrush = 8,
    ToolSpraycan = 9,
    ToolAirbrush = 10,
    ToolLine = 11,
    ToolRectangle = 12,
    ToolEllipse = 13,
    ToolPolygon = 14,
    ToolBucket = 15,
    ToolText = 16,
    ToolLocalUndo = 17,
    ToolCount = 18,
};

// Start flags: the key state of the press, or a command request in the high bits.
enum StartFlag : std::uint32_t {
    StartLeftButton = 0x0001,
    StartRightButton = 0x0002,
    StartShift = 0x0004,
    StartControl = 0x0008,
    StartMiddleButton = 0x0010,
    StartAlt = 0x8000,  // Alt held at the press: a selection floats a copy and leaves the picture
    StartCut = 0x10000,
    StartClear = 0x40000,
    StartSelectAll = 0x80000,
    StartTextInserted = 0x200000,
};

// Colour slots in message 1228.
enum ColourSlot : int { SlotPaint = 1, SlotFill = 2, SlotPaper = 4 };

bool IsDragTool(int tool);      // 0, 11, 12, 13, 16
bool IsResidentTool(int tool);  // 1 to 10, 14, 15, 17
const char* OverlayClassName(int tool);
QString ToolName(int tool);     // string 3900 + tool
// Key-state bits of a mouse event, as the start flags carry them.
std::uint32_t KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// What every overlay records of itself.
struct ToolState {
    int tool = 0;
    std::uint32_t startFlags = 0;
    QPoint origin;        // where the overlay was placed at start, in client coordinates
    bool usesOpacity = false;
    QPoint position;      // top-left in client coordinates, updated on every move
};

// Overlays that hold work over the picture until they commit (a floating fragment,
// typed text) say what that work would do to it.
class ToolOverlay : public QWidget, public UncommittedWork {
    Q_OBJECT
public:
    ToolOverlay(TamskPaintTask* task, int tool);

    TamskPaintTask* TaskWindow() const { return task_; }
    TaskData& Task() const;
    ToolState& State() { return state_; }
    const ToolState& State() const { return state_; }

    // Message 1125: the overlay takes its start flags and places itself.
    virtual void Start(std::uint32_t flags);
    // Writes the overlay's work into the picture; runs once, before it goes.
    virtual void Commit() {}
    // Releases the overlay as its destruction handler does: commit, clear the
    // task's overlay and the coordinate field, then delete.
    void Destroy();

    // Sizes a resident overlay to the visible picture area of the task window.
    void FitToPictureArea();

    // Overlays are placed, drawn and read in device pixels of the client area (client
    // coordinates); the widget itself covers that rectangle in logical units.
    QRect ClientGeometry() const { return clientRect_; }
    QPoint ClientPos() const { return clientRect_.topLeft(); }
    int ClientWidth() const { return clientRect_.width(); }
    int ClientHeight() const { return clientRect_.height(); }
    // The overlay's own rectangle in its device pixels, (0, 0) at its top-left.
    QRect DeviceRect() const { return QRect(QPoint(0, 0), clientRect_.size()); }
    void SetClientGeometry(const QRect& client);
    void MoveClient(QPoint client) { SetClientGeometry(QRect(client, clientRect_.size())); }
    // The mouse in overlay device pixels, and in client device pixels.
    QPoint DevicePoint(const QMouseEvent* e) const;
    QPoint ClientPoint(const QMouseEvent* e) const;
    // Makes a painter on the overlay draw in overlay device pixels.
    void DevicePainting(QPainter& painter) const;
    // The overlay device pixels a paint request covers, and a repaint of some of them.
    QRect DeviceRectOf(const QRect& logical) const;
    void UpdateDevice(const QRect& overlayDevice);
    ViewPoint ToPicture(QPoint overlayPoint) const;
    // The picture pixel under an overlay point as a colour value (grey levels spread).
    bool PickColour(QPoint overlayPoint, std::uint32_t* colour) const;
    // Stores a picked colour into a task slot and tells the overlay and Tool Settings.
    void SetTaskColour(int slot, std::uint32_t colourInPictureTerms);
    void ShowCoordinates(QPoint overlayPoint) const;
    // The picture changed: repaint and mark the document modified (message 1229).
    void PictureModified(const QRect& pictureRect = {});

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // A right press on a painting tool picks the colour of its slot.
    virtual int RightPickSlot() const { return 0; }
    virtual void OnZoomChanged() { FitToPictureArea(); }
    virtual void OnColourChanged(int /*slot*/) { update(); }
    virtual void OnBrushChanged() {}
    virtual void OnTextChanged() {}

private:
    TamskPaintTask* task_;
    ToolState state_;
    QRect clientRect_;
    bool destroyed_ = false;
};

// A drag overlay: made at the press, grows with the drag over the rectangle from
// the press to the pointer (Ctrl forces a square where the tool wants it) and
// commits when the button is released.
class DragOverlay : public ToolOverlay {
    Q_OBJECT
public:
    DragOverlay(TamskPaintTask* task, int tool);
    void Start(std::uint32_t flags) override;
    // The dragged rectangle in picture coordinates (right and bottom exclusive).
    QRect PictureRect() const;
    QPoint PressPoint() const { return press_; }
    QPoint PointerPoint() const { return last_; }

protected:
    virtual bool WantsSquare(Qt::KeyboardModifiers modifiers) const;
    // Drag finished; by default the overlay goes (and commits).
    virtual void Released() { Destroy(); }
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void Track(QPoint client, Qt::KeyboardModifiers modifiers);

    QPoint press_;  // client coordinates, snapped
    QPoint last_;
    bool dragging_ = false;
};

// Creates the overlay of a tool; tools without one yet return null.
using OverlayFactory = ToolOverlay* (*)(TamskPaintTask* task, int tool);
void RegisterOverlayFactory(int tool, OverlayFactory factory);

// Switches a task window to a tool: the old overlay goes (committing), the new
// resident overlay is made. Selecting the current tool does nothing.
void SwitchTool(TamskPaintTask* task, int tool);
// Makes the tool current without creating an overlay (task activation).
void SetTaskTool(TamskPaintTask* task, int tool);
// The task window's left press: drag overlays are made here.
void TaskLeftPress(TamskPaintTask* task, QMouseEvent* e);
// A left press at the client area's origin that carries a command request in its
// flags (StartCut, StartClear, StartSelectAll), as the edit commands send it.
void TaskCommandPress(TamskPaintTask* task, std::uint32_t flags);
// Commits and removes the task's overlay (before Save, Undo, closing).
void CommitTaskOverlay(TamskPaintTask* task);
// Snaps a client point to the task's magnetic grid.
QPoint SnapClientPoint(const TamskPaintTask* task, QPoint client);
// The cursor a tool shows over the picture.
QCursor ToolCursor(int tool);
// Shows text in the task's cursor tip at a client point; an empty text hides it.
void ShowCursorTip(TamskPaintTask* task, const QString& text, QPoint client);

// Wires the framework into the task windows; called once at start-up.
void InstallToolFramework();
