#include "document/Autosave.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/StringTable.h"
#include "document/RecoveryDialog.h"
#include "document/TaskWindow.h"
#include "document/VisiblePicture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

AutosaveService::AutosaveService(TamskPaint* frame, const QString& root)
    : QObject(frame), frame_(frame), root_(root)
{
    setObjectName("AutosaveService");
    if (root_.isEmpty()) {
        const QString temporary = TemporaryFolder();
        if (!temporary.isEmpty())
            root_ = temporary + "recovery";
    }
    QString reason;
    if (session_.Start(root_, &reason))
        writer_ = std::make_unique<RecoveryWriter>(
            session_.Folder(), this, [this](const QString& id, const QString& error) { Written(id, error); });
    else
        SetMessage(QStringLiteral("Autosave is off: %1 cannot be written (%2)").arg(root_, reason));

    interval_ = new QTimer(this);
    connect(interval_, &QTimer::timeout, this, [this] {
        Reschedule();
        WatchTaskWindows();
        WriteDueCopies();
    });
    // A new window is made the active one; the sweep also finds windows made otherwise.
    if (frame_ && frame_->Workspace())
        connect(frame_->Workspace(), &QMdiArea::subWindowActivated, this, [this] { WatchTaskWindows(); });
    WatchTaskWindows();
    Reschedule();
    // The program ends normally: whatever is still open was answered for in the close prompts.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AutosaveService::Finish);
}

AutosaveService::~AutosaveService()
{
    Finish();
}

void AutosaveService::Finish()
{
    interval_->stop();
    // Copies still waiting would go with the folder anyway; the one being written is
    // finished before the folder goes.
    if (writer_)
        writer_->DropPending();
    writer_.reset();
    session_.End();
}

QString AutosaveService::Message() const
{
    return message_ ? message_->text() : QString();
}

QString AutosaveService::CopyId(const TamskPaintTask* task) const
{
    return ids_.value(task);
}

void AutosaveService::WatchTaskWindows()
{
    if (!frame_ || !frame_->Workspace())
        return;
    for (TamskPaintTask* task : frame_->TaskWindows())
        if (!ids_.contains(task))
            Watch(task);
}

AutosaveService::Document& AutosaveService::Watch(TamskPaintTask* task)
{
    if (const auto known = ids_.find(task); known != ids_.end())
        return documents_.at(*known);
    const QString id = QStringLiteral("doc%1").arg(nextId_++);
    Document& doc = documents_[id];
    doc.task = task;
    doc.id = id;
    doc.quiet = new QTimer(this);
    doc.quiet->setSingleShot(true);
    ids_.insert(task, id);
    connect(doc.quiet, &QTimer::timeout, this, [this, id] {
        if (const auto it = documents_.find(id); it != documents_.end())
            WriteCopy(it->second);
    });
    connect(task, &TamskPaintTask::StateChanged, this, [this, id] { StateChanged(id); });
    connect(task, &TamskPaintTask::UncommittedWorkEdited, this, [this, id] { StateChanged(id); });
    connect(task, &QObject::destroyed, this, [this, id] { Forget(id); });
    // Duplicates, conversions and pasted pictures arrive without a word.
    if (NeedsRecoveryCopy(task->Task()))
        StateChanged(id);
    return doc;
}

void AutosaveService::StateChanged(const QString& id)
{
    const auto it = documents_.find(id);
    if (it == documents_.end() || !it->second.task)
        return;
    Document& doc = it->second;
    Reschedule();
    if (NeedsRecoveryCopy(doc.task->Task())) {
        doc.dirty = true;
        // Each edit of a burst puts the copy off again.
        if (Enabled())
            doc.quiet->start(quietDelay_);
        return;
    }
    // Saved, or undone back to what the file holds (a selection put back unmoved
    // included): nothing left to lose.
    doc.dirty = false;
    doc.quiet->stop();
    if (doc.hasCopy && writer_) {
        writer_->Remove(doc.id);
        doc.hasCopy = false;
    }
}

void AutosaveService::Forget(const QString& id)
{
    const auto it = documents_.find(id);
    if (it == documents_.end())
        return;
    // Closed without saving: the user chose to let the changes go.
    if (it->second.hasCopy && writer_)
        writer_->Remove(id);
    delete it->second.quiet;
    for (auto i = ids_.begin(); i != ids_.end();)
        i = i.value() == id ? ids_.erase(i) : std::next(i);
    documents_.erase(it);
}

bool AutosaveService::Enabled() const
{
    return writer_ && !stopped_ && Config.AutosaveSeconds > 0;
}

void AutosaveService::WriteDueCopies()
{
    for (auto& [id, doc] : documents_) {
        // A window that was given its picture after it was first seen, without a word
        // since (a duplicate, a pasted picture), still gets its copy.
        if (doc.task && !doc.hasCopy && !doc.inFlight && NeedsRecoveryCopy(doc.task->Task()))
            doc.dirty = true;
        WriteCopy(doc);
    }
}

void AutosaveService::WriteCopy(Document& doc)
{
    // One write per document at a time; edits made meanwhile wait for the next copy.
    if (!Enabled() || doc.inFlight || !doc.dirty || !doc.task)
        return;
    const TaskData& t = doc.task->Task();
    if (!NeedsRecoveryCopy(t))
        return;
    // The only pause the window sees: a duplicate, as an undo level takes.
    RecoverySnapshot snapshot = TakeRecoverySnapshot(t, doc.generation + 1);
    if (!snapshot.picture)
        return;  // short of memory now; the next interval tries again
    ++doc.generation;
    // The name the user sees, without the mark of unsaved changes.
    snapshot.info.title = doc.task->windowTitle();
    if (snapshot.info.title.endsWith('*'))
        snapshot.info.title.chop(1);
    doc.quiet->stop();
    doc.dirty = false;
    doc.inFlight = true;
    doc.hasCopy = true;
    writer_->Write(doc.id, std::move(snapshot));
}

void AutosaveService::Written(const QString& id, const QString& error)
{
    const auto it = documents_.find(id);
    if (it == documents_.end())
        return;
    Document& doc = it->second;
    doc.inFlight = false;
    if (!error.isEmpty()) {
        doc.dirty = true;
        // One message, and no more tries until the interval is changed in Setup.
        if (!stopped_) {
            stopped_ = true;
            stoppedAtSeconds_ = int(Config.AutosaveSeconds);
            SetMessage(QStringLiteral("Autosave stopped: %1 (%2)").arg(error, Folder()));
        }
        return;
    }
    if (doc.dirty && Enabled())
        doc.quiet->start(quietDelay_);
}

void AutosaveService::Reschedule()
{
    const int seconds = int(Config.AutosaveSeconds);
    if (stopped_ && seconds != stoppedAtSeconds_) {
        stopped_ = false;
        SetMessage(QString());
        // What could not be copied while stopped is copied soon after.
        for (auto& [id, doc] : documents_)
            if (doc.dirty && Enabled())
                doc.quiet->start(quietDelay_);
    }
    if (seconds == intervalSeconds_ && (seconds == 0 || interval_->isActive()))
        return;
    intervalSeconds_ = seconds;
    if (seconds > 0 && writer_)
        interval_->start(seconds * 1000);
    else
        interval_->stop();
}

void AutosaveService::Flush()
{
    if (writer_)
        writer_->Flush();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void AutosaveService::SetMessage(const QString& text)
{
    if (!frame_)
        return;
    if (!message_) {
        if (text.isEmpty())
            return;
        message_ = new QLabel(frame_->statusBar());
        message_->setObjectName("AutosaveMessage");
        frame_->statusBar()->addPermanentWidget(message_);
    }
    message_->setText(text);
    message_->setToolTip(text);
    message_->setVisible(!text.isEmpty());
}

void AutosaveService::AdoptCopy(TamskPaintTask* task, const RecoveryCopy& copy)
{
    Document& doc = Watch(task);
    if (!writer_)
        return;  // nowhere to keep it: the copy stays where it was for the next start
    // "<id>-<generation>.<format>": later copies must not reuse the generation.
    const QString name = copy.info.pictureFile;
    const int generation = name.mid(name.indexOf('-') + 1).section('.', 0, 0).toInt();
    // Nothing of this document is with the worker yet, so the move cannot cross a write.
    if (!doc.inFlight && MoveRecoveryCopy(copy, Folder(), doc.id)) {
        doc.generation = std::max(doc.generation, generation);
        doc.hasCopy = true;
        doc.dirty = false;
        doc.quiet->stop();
        return;
    }
    doc.dirty = true;
    WriteCopy(doc);
    RemoveRecoveryCopy(copy.folder, copy.id);
}

AutosaveService* InstallAutosave(TamskPaint* frame)
{
    auto* service = new AutosaveService(frame);
    // Once the frame is up and a file named on the command line has had its turn.
    QTimer::singleShot(0, service, [frame, service] { OfferRecovery(frame, service); });
    return service;
}

namespace {

// A recovered untitled picture keeps its name; later untitled names go past it.
void SkipUntitledNumber(TamskPaint* frame, const QString& path)
{
    const QString stem = LoadString(StrUntitledName).section('%', 0, 0);
    const QRegularExpression numbered("^" + QRegularExpression::escape(stem) + "(\\d+)\\.",
                                      QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch recovered = numbered.match(QFileInfo(path).fileName());
    if (!recovered.hasMatch())
        return;
    const qulonglong number = recovered.captured(1).toULongLong();
    for (int i = 0; i < 100000; ++i) {
        const QRegularExpressionMatch next = numbered.match(frame->UntitledName());
        if (!next.hasMatch() || next.captured(1).toULongLong() >= number)
            return;
    }
}

} // namespace

TamskPaintTask* OpenRecoveredDocument(TamskPaint* frame, const RecoveryCopy& copy, ImageBuffer picture)
{
    if (!frame || !picture)
        return nullptr;
    const RecoveryInfo& info = copy.info;
    TamskPaintTask* task = frame->CreateTaskWindow(info.path);
    if (!task)
        return nullptr;
    if (!info.named)
        SkipUntitledNumber(frame, info.path);
    TaskData& t = task->Task();
    AttachPicture(t, std::move(picture));
    // The colours were kept in the picture's terms.
    t.paintColour = info.paint;
    t.fillColour = info.fill;
    t.paperColour = info.paper;
    t.named = info.named;
    t.modified = true;
    // A picture that never had a file keeps the caption it was shown with.
    if (!info.named && !info.title.isEmpty() && info.title != QFileInfo(info.path).fileName())
        task->SetCaption(info.title);
    task->SizeTaskWindowToPicture();
    task->UpdateScrollBars();
    task->UpdateTitle();
    // The window holds its picture now: the activation path again, so the commands,
    // the zoom box, the tool box and the overlay see it.
    if (QMdiSubWindow* sub = task->SubWindow())
        emit frame->Workspace()->subWindowActivated(sub);
    frame->SelectZoom(t.view.zoomIndex);
    frame->UpdateDocumentCommands();
    frame->RefreshStatusBar();
    task->PictureChanged();
    task->NotifyStateChanged();
    return task;
}

void OfferRecovery(TamskPaint* frame, AutosaveService* service)
{
    if (!frame || !service || service->Root().isEmpty())
        return;
    std::vector<OrphanedSession> sessions = TakeOrphanedSessions(service->Root(), service->Folder());
    if (sessions.empty())
        return;
    QList<RecoveryCopy> copies;
    for (const OrphanedSession& session : sessions)
        copies += session.copies;
    RecoveryDialog dialog(copies, frame);
    const RecoveryDialog::Choice choice = dialog.Ask();
    for (OrphanedSession& session : sessions) {
        if (choice == RecoveryDialog::Discard) {
            DiscardSession(session);
            continue;
        }
        if (choice == RecoveryDialog::Recover) {
            for (const RecoveryCopy& copy : QList<RecoveryCopy>(session.copies)) {
                if (copy.damaged) {
                    DiscardRecoveryCopy(session, copy.id);
                    continue;
                }
                bool memoryError = false;
                ImageBuffer picture = ReadRecoveryPicture(copy, &memoryError);
                if (!picture) {
                    // Kept for a start with more memory, or for a closer look.
                    ShowMessage(frame, memoryError ? StrMemoryError : StrErrorReadingFile);
                    continue;
                }
                if (TamskPaintTask* task = OpenRecoveredDocument(frame, copy, std::move(picture))) {
                    // The new window's own notices first, so they are not taken for edits.
                    QCoreApplication::sendPostedEvents(task);
                    service->AdoptCopy(task, copy);
                    session.copies.removeIf([&copy](const RecoveryCopy& c) { return c.id == copy.id; });
                }
            }
            if (session.copies.isEmpty()) {
                DiscardSession(session);
                continue;
            }
        }
        KeepSession(session);
    }
}
