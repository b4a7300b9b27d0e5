// The task window: one picture in the workspace, shown at a zoom with scroll bars.
#pragma once

#include "document/TaskData.h"

#include <QAbstractScrollArea>
#include <QTransform>
#include <functional>

class QMdiSubWindow;
class TamskPaint;

// Device pixels of the client area. At a scale factor a widget may start part way into a
// device pixel: the client's first whole device pixel is client (0, 0), and the view,
// the overlays and the mouse all count from it, so a device pixel is a picture pixel at
// 100 percent at every scale factor.
// The client's (0, 0) in device pixels of its top-level window.
QPoint ClientDeviceOrigin(const QWidget* client);
// The whole device pixels the client area covers.
QSize ClientDeviceSize(const QWidget* client);
// The device pixel under a logical point of widget w, in client device coordinates.
QPoint ClientDevicePoint(const QWidget* client, const QWidget* w, QPointF local);
// The logical rectangle, in widget w's coordinates, that covers some client device pixels.
QRect LogicalRectCovering(const QWidget* client, const QWidget* w, const QRect& clientDevice);
// The client device pixels that a logical rectangle of widget w touches.
QRect ClientDeviceRectCovering(const QWidget* client, const QWidget* w, const QRect& logical);
// A painter on widget painted draws in client device pixels under this transform.
QTransform ClientDeviceTransform(const QWidget* client, const QWidget* painted);

// No task window is smaller than this, frame included.
constexpr int MinimumTaskWindowSize = 128;

class TamskPaintTask : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TamskPaintTask(TamskPaint* frame, QWidget* parent = nullptr);
    ~TamskPaintTask() override;

    TaskData& Task() { return task_; }
    const TaskData& Task() const { return task_; }
    TamskPaint* Frame() const { return frame_; }
    QMdiSubWindow* SubWindow() const;

    // Runs a document command; returns true when it was handled.
    bool Command(int id);

    // Client area: the viewport, where overlays lie at the origin.
    QWidget* Client() const { return viewport(); }
    // Client coordinates are device pixels of the client area (see ClientDeviceOrigin).
    ViewPoint ClientToPicture(QPoint client) const;
    // The client device pixel under a logical point of the client area.
    QPoint DevicePoint(QPointF clientLogical) const;
    QSize ClientSize() const;
    QPoint PictureToClient(int x, int y) const;
    // The picture's on-screen rectangle, clipped to the client area.
    QRect PictureClientRect() const;

    void SetZoomIndex(int index);
    // Changes the zoom keeping the picture point under a client point where it is.
    void ZoomAround(int zoomIndex, QPoint client);
    // The largest zoom step up to ceiling that shows the whole picture in the room the
    // window has (the smallest step when none does).
    int FittingZoomIndex(int ceiling) const;
    void UpdateScrollBars(int horizontal = 0, int vertical = 0);
    void SizeTaskWindowToPicture();
    void FitTaskWindow();
    // The window size (frame, caption and bars included) that shows the whole picture.
    QSize PictureWindowSize() const;
    // Maximised, the picture starts beside the floating windows that lie over the workspace.
    void UpdateViewportMargins();
    void UpdateTitle();
    // The stored picture changed: repaint (the whole view, or one picture rectangle).
    void PictureChanged();
    void PictureChanged(const QRect& pictureRect);
    // Sets the modified flag as message 1229 does.
    void SetModified(bool modified);
    // Undo (50): commits the overlay, then takes the newest level back.
    void Undo();
    // Redo: steps forward again over what Undo took back.
    void Redo();
    // Pushes the present state as an undo level, and says so.
    void PushUndo();
    // Pushes a level made already (a stroke's picture at its press), and says so.
    void PushUndoSnapshot(ImageBuffer&& snapshot, const UndoState& state);
    // The undo state, the modified flag or the selection changed: the frame
    // recomputes the commands from this.
    void NotifyStateChanged();
    // The work over the picture changed (typed text): the title and the recovery copy follow.
    void UncommittedWorkChanged();
    // A name to show instead of the file's until the document is saved under one.
    void SetCaption(const QString& caption);
    // While long work on a worker reads or replaces the picture, the document takes no
    // presses or commands and does not close; stopWork stops that work and waits for it,
    // and runs if the window goes before the work has ended.
    bool Busy() const { return busy_; }
    void SetBusy(bool busy, std::function<void()> stopWork = {});

signals:
    void StateChanged();
    void UncommittedWorkEdited();

public:

    // The tool framework takes the left presses on the picture.
    static inline std::function<void(TamskPaintTask*, QMouseEvent*)> PressHandler;
    // The overlay commit before Save and Undo, set by the tool framework.
    static inline std::function<void(TamskPaintTask*)> CommitOverlayHandler;
    // True while a selection floats over the window, set by the tool framework.
    static inline std::function<bool(const TamskPaintTask*)> HasSelectionHandler;
    // Saving (57 and 104) and the close prompt go through the files layer.
    static inline std::function<bool(TamskPaintTask*, bool askName)> SaveHandler;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool Duplicate();
    // The colour swatches 501 to 503: ask for the colour in the picture's terms.
    void ChooseTaskColour(int id);
    void ToggleGrid();
    void StepThroughUndo(bool forward);

    TamskPaint* frame_;
    TaskData task_;
    QString caption_;
    bool updatingScrollBars_ = false;
    bool busy_ = false;
    std::function<void()> stopWork_;
};
