// Work on big pictures runs on a worker thread: the status bar shows its progress
// and a Cancel button, the busy cursor shows, the document it works for takes no
// presses or commands until it ends, and every window keeps painting.
#pragma once

#include "image/WorkProgress.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <thread>

class ImageBuffer;
class TamskPaint;
class TamskPaintTask;

// Pictures of this many pixels or more are worked on a worker; smaller ones at once,
// where the wait is too short to see.
constexpr std::int64_t LongWorkPixels = 4'000'000;
bool IsLongWork(std::int64_t width, std::int64_t height);
bool IsLongWork(const ImageBuffer& picture);

// Work that began by putting the overlay's work down (a save, a canvas change) closed the
// overlay: a resident tool takes its overlay back, as after Undo, so the next press paints.
void ReturnToolOverlay(TamskPaintTask* task);

class LongWork : public QObject {
    Q_OBJECT
public:
    // Runs on the worker: touches no window and reads no settings; it reports into
    // the progress and may stop early once that is cancelled.
    using Job = std::function<void(WorkProgress&)>;
    // Runs on the window thread after the job; cancelled when Cancel was pressed.
    using Done = std::function<void(bool cancelled)>;

    // Starts the job for the task's document (none for work that has no document
    // yet, as an open), which is locked until the job has ended and done has run.
    // One piece of work runs at a time: false, with a message, while another does.
    static bool Start(TamskPaint* frame, TamskPaintTask* task, const QString& text, Job job, Done done);
    // As Start, but returns only when the job has ended; meanwhile the windows paint
    // and only Cancel takes input (for callers that need the result, as the close
    // prompt). False when cancelled or refused.
    static bool RunAndWait(TamskPaint* frame, TamskPaintTask* task, const QString& text, Job job);
    // The work running now, or null.
    static LongWork* Current();

    void Cancel();
    int Permille() const { return progress_.Permille(); }
    ~LongWork() override;

signals:
    // Emitted on the worker when the job returns; reaches Finish queued.
    void WorkerFinished();
    // On the window thread, after done has run (or the work was abandoned).
    void Ended();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    LongWork(TamskPaint* frame, TamskPaintTask* task, bool waiting);
    void Begin(const QString& text, Job job, Done done);
    void Finish();
    void Release();
    // The document's window goes: the worker stops and is waited for, done never runs.
    void Abandon();
    bool InLockedDocument(QObject* watched) const;

    QPointer<TamskPaint> frame_;
    QPointer<TamskPaintTask> task_;
    bool waiting_;
    WorkProgress progress_;
    std::thread worker_;
    QTimer poll_;
    Done done_;
    bool released_ = false;
    bool abandoned_ = false;
};
