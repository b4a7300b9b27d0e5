// Crash recovery without windows: copies of modified documents that a worker keeps in
// the temporary folder while the program runs, the lock that tells a live program's
// copies from those of a program that died, and the reading of copies left behind.
//
// Layout under the recovery folder: one folder per running program, named
// "<process id>-<start time>", with "<folder>.lock" beside it. Each document in it has
// a picture "<id>-<generation>.png" (or .bmp) and a sidecar "<id>.info" naming that
// picture; the sidecar is written last, so it always names a complete picture.
#pragma once

#include "image/ImageBuffer.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

constexpr int RecoveryThumbnailSize = 96;

// What the sidecar says of a copy.
struct RecoveryInfo {
    QString path;          // the document's file name: where Save writes, or its untitled name
    QString title;         // the window title
    bool named = false;    // the name is the user's, so Save writes without asking
    ImageKind kind = KindNone;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int depth = 0;
    QDateTime modified;    // when the copy was taken
    std::uint32_t paint = 0, fill = 0, paper = 0;  // the task's colours, in the picture's terms
    QString pictureFile;   // the picture's name in the same folder
    qint64 pictureSize = 0;
    QByteArray pictureHash;  // hexadecimal SHA-1 of the picture file
    QImage thumbnail;      // at most RecoveryThumbnailSize on its longer side
};

QByteArray RecoverySidecarText(const RecoveryInfo& info);
// None for a text that is not a whole sidecar.
std::optional<RecoveryInfo> ParseRecoverySidecar(const QByteArray& text);

// Pictures of this many bytes and more are kept as BMP. PNG costs the worker half a
// second for a 1920 x 1080 photograph and five to eight for 6000 x 4000, where BMP
// takes a fifth to a third of a second; below this size PNG's smaller files are worth
// the wait.
constexpr std::uint64_t RecoveryBmpThreshold = 8ull << 20;
// "png" or "bmp" for a picture.
QString RecoveryPictureFormat(const ImageBuffer& picture);
// A small true-colour picture of the whole picture, each pixel the mean of the samples
// taken over its part of the picture.
QImage RecoveryThumbnail(const ImageBuffer& picture, int size = RecoveryThumbnailSize);

// A document as it was when the copy was taken: taken on the user-interface thread
// (the picture is a duplicate), written by the worker.
struct RecoverySnapshot {
    RecoveryInfo info;     // the picture's facts are filled in by the write
    ImageBuffer picture;
    QString format = "png";
    int generation = 0;
};

struct TaskData;
// The copy of a document the worker is given: its picture as the user sees it (with any
// floating selection or typed text), its name and its colours. The picture is none when
// memory is short.
RecoverySnapshot TakeRecoverySnapshot(const TaskData& task, int generation);

// Writes the picture, then the sidecar that names it, each by a safe write, and removes
// the copy's older pictures. Empty on success, else why it failed ("No space left on
// device"); a failure leaves the previous copy as it was.
QString WriteRecoveryCopy(const QString& folder, const QString& id, const RecoverySnapshot& snapshot);
// Removes a copy: its sidecar first, then its pictures.
void RemoveRecoveryCopy(const QString& folder, const QString& id);

// One copy found in a folder.
struct RecoveryCopy {
    QString folder;
    QString id;
    RecoveryInfo info;
    bool damaged = false;  // the sidecar or the picture is not as written
    QString SidecarPath() const;
    QString PicturePath() const;
};
// The copies of a folder, oldest first; damaged ones included and marked.
QList<RecoveryCopy> ListRecoveryCopies(const QString& folder);
// The copy's picture; none when it cannot be read, with *memoryError set when the
// picture would not fit in the memory available.
ImageBuffer ReadRecoveryPicture(const RecoveryCopy& copy, bool* memoryError = nullptr);
// Moves a copy into another folder under a new id (its picture keeps its generation).
bool MoveRecoveryCopy(const RecoveryCopy& copy, const QString& folder, const QString& id);

// A lock file that holds this process's id. The process keeps it locked while it
// lives; the system drops that lock when the process ends in any way, so a lock that
// can be taken belongs to a program that is gone, even when its id has been reused.
class RecoveryLock {
public:
    RecoveryLock() = default;
    ~RecoveryLock();
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;

    // Creates the file, which must not exist yet, and holds it.
    bool Create(const QString& path);
    // Holds an existing (or missing) lock whose program is gone; false while it lives.
    bool TakeOver(const QString& path);
    bool Held() const { return fd_ >= 0; }
    QString Path() const { return path_; }
    // Lets go; the file goes too when asked.
    void Release(bool removeFile);

    // The process id written in a lock file, or 0.
    static qint64 OwnerProcessId(const QString& path);

private:
    int fd_ = -1;
    QString path_;
};

// This program's own folder and its lock.
class RecoverySession {
public:
    RecoverySession() = default;
    ~RecoverySession();
    RecoverySession(const RecoverySession&) = delete;
    RecoverySession& operator=(const RecoverySession&) = delete;

    // The lock first, then the folder, so that no other program ever sees the folder
    // unlocked. False, with the reason, when the recovery folder cannot be written.
    bool Start(const QString& root, QString* reason = nullptr);
    bool Active() const { return lock_.Held(); }
    QString Folder() const { return folder_; }
    // A normal end: every copy, the folder and the lock go.
    void End();

private:
    RecoveryLock lock_;
    QString folder_;
};

// The folder of a program that is gone, held by this program while the user decides.
struct OrphanedSession {
    QString folder;
    std::unique_ptr<RecoveryLock> lock;
    QList<RecoveryCopy> copies;
};
// Takes every folder under root whose program is gone, except ownFolder; folders of
// live programs, and folders another program took first, are left alone. Empty
// folders are cleared away on the way, with lock files that have lost their folder.
std::vector<OrphanedSession> TakeOrphanedSessions(const QString& root, const QString& ownFolder);
// Removes one copy of a session; the folder and its lock go with its last copy.
void DiscardRecoveryCopy(OrphanedSession& session, const QString& id);
// Removes the folder, whatever is left in it, and its lock.
void DiscardSession(OrphanedSession& session);
// Keeps everything for the next start and lets go of the lock.
void KeepSession(OrphanedSession& session);

// The worker: one thread that writes and removes copies in the order asked, so a
// removal never overtakes a write of the same document. The window never waits for it
// except in Flush.
class RecoveryWriter {
public:
    // Called on context's thread after each write, with the error (empty on success).
    // The context must outlive the writer.
    using WrittenHandler = std::function<void(const QString& id, const QString& error)>;

    RecoveryWriter(const QString& folder, QObject* context, WrittenHandler written);
    ~RecoveryWriter();  // finishes what was asked
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    void Write(const QString& id, RecoverySnapshot snapshot);
    void Remove(const QString& id);
    // Waits until everything asked so far is done.
    void Flush();
    // Forgets what has not been started; what runs is finished.
    void DropPending();

private:
    struct Job {
        QString id;
        std::shared_ptr<RecoverySnapshot> snapshot;  // none for a removal
    };
    void Run();

    QString folder_;
    QObject* context_;
    WrittenHandler written_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
