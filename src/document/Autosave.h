// Autosave: a recovery copy of every modified document, taken at the AutosaveSeconds
// interval and a few seconds after a burst of edits ends, and the offer, at start, of the
// copies that a program which did not exit normally left behind.
#pragma once

#include "document/Recovery.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

class QLabel;
class QTimer;
class TamskPaint;
class TamskPaintTask;

class AutosaveService : public QObject {
    Q_OBJECT
public:
    // Starts this program's recovery folder under root (DataPath("temp")/recovery when empty).
    explicit AutosaveService(TamskPaint* frame, const QString& root = QString());
    ~AutosaveService() override;
    // A normal end (the program quits, or the frame goes): every copy goes with the
    // folder and its lock, and nothing more is copied.
    void Finish();

    bool Active() const { return session_.Active(); }
    QString Root() const { return root_; }
    QString Folder() const { return session_.Folder(); }
    // The status bar's autosave message, empty while all is well.
    QString Message() const;

    // Takes a copy of every document whose copy is behind, as the interval does.
    void WriteDueCopies();
    // Waits for the worker, then takes in what it reported.
    void Flush();
    // How long the edits must rest before a copy is taken (milliseconds).
    void SetQuietDelay(int milliseconds) { quietDelay_ = milliseconds; }
    // The id of a document's copy, or empty for a window not watched.
    QString CopyId(const TamskPaintTask* task) const;

    // A document opened from a recovery copy takes the copy over as its own.
    void AdoptCopy(TamskPaintTask* task, const RecoveryCopy& copy);

private:
    struct Document {
        QPointer<TamskPaintTask> task;
        QString id;
        int generation = 0;
        bool dirty = false;     // changed since the last copy was taken
        bool inFlight = false;  // a write of it is with the worker
        bool hasCopy = false;   // a copy is on disk or on its way there
        QTimer* quiet = nullptr;
    };

    void WatchTaskWindows();
    Document& Watch(TamskPaintTask* task);
    void StateChanged(const QString& id);
    void Forget(const QString& id);
    void WriteCopy(Document& doc);
    void Written(const QString& id, const QString& error);
    void Reschedule();
    bool Enabled() const;
    void SetMessage(const QString& text);

    TamskPaint* frame_;
    QString root_;
    RecoverySession session_;
    std::unique_ptr<RecoveryWriter> writer_;
    std::map<QString, Document> documents_;
    QHash<const TamskPaintTask*, QString> ids_;
    int nextId_ = 1;
    QTimer* interval_ = nullptr;
    int intervalSeconds_ = 0;
    int quietDelay_ = 3000;
    bool stopped_ = false;
    int stoppedAtSeconds_ = 0;
    QPointer<QLabel> message_;
};

// Starts autosave for the frame and, once the event loop runs, offers the copies that a
// program which died left behind. The service belongs to the frame.
AutosaveService* InstallAutosave(TamskPaint* frame);

// The offer: when copies of programs that are gone exist, "Recover unsaved pictures"
// asks, then recovers, discards or keeps them for the next start.
void OfferRecovery(TamskPaint* frame, AutosaveService* service);

// Opens a copy's picture as a modified document named after its original; null when the
// window could not be made (the message has been shown).
TamskPaintTask* OpenRecoveredDocument(TamskPaint* frame, const RecoveryCopy& copy, ImageBuffer picture);
