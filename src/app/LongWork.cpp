/*
 * Runs one job at a time on a worker thread while the GUI stays live, locking the task window and
 * showing progress and a Cancel button in the status bar. Begin marks the work current, installs
 * an application-wide event filter, and polls the job's progress every 100 ms. The thread's finish
 * signal is queued to the GUI thread, where Finish joins the thread, releases everything and calls
 * Done. Abandon cancels and joins at once when the task window or frame goes. RunAndWait spins a
 * local event loop in which only Cancel can be used.
 */
#include "app/LongWork.h"

#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StatusBar.h"
#include "document/TaskWindow.h"
#include "image/ImageBuffer.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace {

// Set by Begin and cleared by Release; while it is set, Start and RunAndWait refuse to begin.
LongWork* current = nullptr;

TamskPaintStatusBar* WorkStatusBar(TamskPaint* frame)
{
    // Found by name on each call; null when there is no frame or no such bar, and every caller
    // checks.
    return frame ? frame->findChild<TamskPaintStatusBar*>("TamskPaintStatusBar") : nullptr;
}

// Mouse moves are not input here: IsDrag catches only moves with a button held, so hovering
// passes.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

// A move with a button held: an overlay that saw it without its press would take it for
// a stroke under way.
bool IsDrag(QEvent* e)
{
    return e->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton;
}

} // namespace

bool IsLongWork(std::int64_t width, std::int64_t height)
{
    // The product is taken in 64 bits, and a zero or negative side is never long work.
    return width > 0 && height > 0 && width * height >= LongWorkPixels;
}

bool IsLongWork(const ImageBuffer& picture)
{
    std::int32_t width = 0, height = 0;
    // A picture whose size cannot be read counts as short.
    return GetImageBufferInfo(picture, &width, &height, nullptr, nullptr) && IsLongWork(width, height);
}

void ReturnToolOverlay(TamskPaintTask* task)
{
    TamskPaint* frame = task ? task->Frame() : nullptr;
    // Only the frame's current, idle task gets its tool selected again in the tool box.
    if (!frame || frame->CurrentTask() != task || task->Busy())
        return;
    if (QWidget* box = frame->findChild<QWidget*>("TamskPaintToolbox"))
        SendWindowMessage(box, MsgSelectTool, task->Task().tool);
}

LongWork* LongWork::Current()
{
    return current;
}

LongWork::LongWork(TamskPaint* frame, TamskPaintTask* task, bool waiting)
    : frame_(frame), task_(task), waiting_(waiting)
{
    // Queued, so Finish runs on the GUI thread even though the worker thread emits the signal.
    connect(this, &LongWork::WorkerFinished, this, &LongWork::Finish, Qt::QueuedConnection);
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (TamskPaintStatusBar* bar = WorkStatusBar(frame_))
            bar->SetWorkProgress(progress_.Permille());
    });
}

LongWork::~LongWork()
{
    Abandon();
}

bool LongWork::Start(TamskPaint* frame, TamskPaintTask* task, const QString& text, Job job, Done done)
{
    if (current) {
        ShowMessageText(frame, QStringLiteral("Another operation is still running: wait for it to end, or cancel it."));
        return false;
    }
    // It has no parent and deletes itself later, in Finish or when its frame is destroyed.
    auto* work = new LongWork(frame, task, false);
    work->Begin(text, std::move(job), std::move(done));
    return true;
}

bool LongWork::RunAndWait(TamskPaint* frame, TamskPaintTask* task, const QString& text, Job job)
{
    if (current) {
        ShowMessageText(frame, QStringLiteral("Another operation is still running: wait for it to end, or cancel it."));
        return false;
    }
    bool completed = false;
    // A QPointer, since the work may delete itself. The loop ends on Ended or on destruction, and
    // Done sets 'completed' before Ended is emitted.
    QPointer<LongWork> work = new LongWork(frame, task, true);
    QEventLoop loop;
    connect(work, &LongWork::Ended, &loop, &QEventLoop::quit);
    connect(work, &QObject::destroyed, &loop, &QEventLoop::quit);
    work->Begin(text, std::move(job), [&completed](bool cancelled) { completed = !cancelled; });
    loop.exec();
    return completed;
}

void LongWork::Begin(const QString& text, Job job, Done done)
{
    current = this;
    done_ = std::move(done);
    if (task_)
        task_->SetBusy(true, [this] { Abandon(); });
    // A frame that goes takes its work with it.
    if (frame_)
        connect(frame_.data(), &QObject::destroyed, this, [this] {
            Abandon();
            deleteLater();
        });
    if (TamskPaintStatusBar* bar = WorkStatusBar(frame_)) {
        bar->ShowWork(text);
        connect(bar, &TamskPaintStatusBar::CancelRequested, this, &LongWork::Cancel);
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Installed on the application, so the filter sees events for every object while the work
    // runs.
    qApp->installEventFilter(this);
    poll_.start();
    // The job writes progress and reads cancellation through progress_, which the 100 ms poll
    // reads from the GUI thread.
    worker_ = std::thread([this, job = std::move(job)] {
        job(progress_);
        emit WorkerFinished();
    });
}

void LongWork::Cancel()
{
    progress_.Cancel();
    if (TamskPaintStatusBar* bar = WorkStatusBar(frame_))
        bar->SetWorkCancelling();
}

void LongWork::Finish()
{
    // The worker has already emitted its signal, so this join waits only for the thread to return.
    if (worker_.joinable())
        worker_.join();
    // Abandoned work has already been released, and its Done is not called.
    if (abandoned_) {
        emit Ended();
        deleteLater();
        return;
    }
    const bool cancelled = progress_.Cancelled();
    Release();
    // Done may start other work at once (a save again without its backup).
    if (done_)
        done_(cancelled);
    emit Ended();
    deleteLater();
}

void LongWork::Release()
{
    // Finish and Abandon both reach Release, so it runs its steps only once.
    if (released_)
        return;
    released_ = true;
    if (current == this)
        current = nullptr;
    poll_.stop();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (TamskPaintStatusBar* bar = WorkStatusBar(frame_)) {
        disconnect(bar, nullptr, this, nullptr);
        bar->HideWork();
    }
    if (task_)
        task_->SetBusy(false);
}

void LongWork::Abandon()
{
    if (abandoned_)
        return;
    abandoned_ = true;
    progress_.Cancel();
    // This blocks the GUI thread until the job notices the cancel and returns.
    if (worker_.joinable())
        worker_.join();
    // The window is going: it is not told it is free.
    task_ = nullptr;
    Release();
}

bool LongWork::InLockedDocument(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !task_)
        return false;
    QWidget* client = task_->Client();
    // True for the locked client widget and any widget inside it.
    return widget == client || client->isAncestorOf(widget);
}

bool LongWork::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    if (waiting_) {
        // Only Cancel answers while the caller waits; windows are not closed under it.
        if (type == QEvent::Shortcut)
            return true;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Wheels and close requests are stopped as well as presses, keys and drags, but only for
        // widgets.
        if (!widget || !(IsInput(type) || IsDrag(e) || type == QEvent::Wheel || type == QEvent::Close || type == QEvent::Shortcut))
            return false;
        const TamskPaintStatusBar* bar = WorkStatusBar(frame_);
        const QWidget* cancel = bar ? bar->CancelButton() : nullptr;
        // Only the Cancel button and its children get through; with no status bar, every such
        // event is stopped.
        return !(cancel && (widget == cancel || cancel->isAncestorOf(widget)));
    }
    // Presses and keys meant for the locked picture and its overlay are dropped, not
    // kept for later: nothing reaches the picture that the user did while it was busy.
    if ((IsInput(type) || IsDrag(e)) && InLockedDocument(watched))
        return true;
    // Without a waiting caller, other windows and the rest of the frame stay usable.
    return false;
}
