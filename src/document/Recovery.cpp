/*
 * Keeps crash-recovery copies of open pictures, each made of a picture file
 * "<id>-<generation>.png" or ".bmp" and a text sidecar "<id>.info" that records the path, title,
 * size, colours, SHA-1 and a PNG thumbnail. A session owns a folder under a root, guarded by a
 * sibling "<folder>.lock" held with flock and holding the owner's process id. TakeOrphanedSessions
 * takes over the locks of sessions whose owners are gone and lists their copies, which the caller
 * then keeps or discards. RecoveryWriter runs writes and removals in queue order on one worker
 * thread and reports each write's result on the context object's thread. A write finishes the new
 * picture before the sidecar that names it, so a failure leaves the previous copy readable.
 */
#include "document/Recovery.h"

#include "document/TaskData.h"
#include "document/VisiblePicture.h"
#include "files/ImageFiles.h"
#include "files/SafeRead.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* SidecarTag = "VexleyRecovery 1";
constexpr const char* SidecarSuffix = ".info";

// Zero becomes EIO, so a caller whose failing call left errno unset still gets a message.
QString ErrorText(int error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error != 0 ? error : EIO, buffer, sizeof buffer));
}

// Percent-encoding keeps CR, LF and '=' out of sidecar values, so a path holding a line break
// cannot split a line; Decoded reverses it and reads the result as UTF-8.
QByteArray Encoded(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

QString Decoded(const QByteArray& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Picture names in a sidecar are ours: a plain name, never a way out of the folder.
bool IsPlainPictureName(const QString& name)
{
    // Anchored at both ends with no '/' or '.' before the extension: "ab12-3.png" passes,
    // "../x-1.png" fails.
    static const QRegularExpression plain("^[A-Za-z0-9_]+-[0-9]+\\.(png|bmp)$");
    return plain.match(name).hasMatch();
}

// Hex SHA-1 of the file, read under the memory limit. It is empty when the file cannot be opened
// or read, and size is set only on success.
QByteArray FileHash(const QString& path, qint64* size)
{
    QFile file;
    if (OpenFileSafely(path, ReadLimit::Memory, &file) != FileRead::Read)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return {};
    if (size)
        *size = file.size();
    return hash.result().toHex();
}

// QSaveFile replaces the target only at commit, so a failed write leaves the previous sidecar
// whole; cancelWriting drops the temporary.
bool WriteSidecar(const QString& path, const RecoveryInfo& info, QString* error)
{
    QSaveFile file(path);
    const QByteArray text = RecoverySidecarText(info);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size() ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// Pictures of a copy: "<id>-<generation>.<format>".
QStringList PicturesOf(const QString& folder, const QString& id)
{
    return QDir(folder).entryList({id + "-*.png", id + "-*.bmp"}, QDir::Files);
}

// Size of the picture as an uncompressed DIB: a 40-byte header, 4 bytes per palette entry up to
// depth 8, and rows padded to 4 bytes. Width 10 at depth 24 gives (240+31)/32*4 = 32 bytes per
// row, so 100 rows need 40+3200 = 3240. Zero for any size or depth below one.
std::uint64_t PictureBytes(std::int32_t width, std::int32_t height, int depth)
{
    if (width < 1 || height < 1 || depth < 1)
        return 0;
    const std::uint64_t stride = ((std::uint64_t(depth) * std::uint64_t(width) + 31) / 32) * 4;
    const std::uint64_t palette = depth <= 8 ? 4ull << depth : 0;
    return 40 + palette + stride * std::uint64_t(height);
}

// Signal 0 only tests that the process exists; EPERM means it exists under another user. Ids of
// zero or below count as dead, which keeps kill from addressing process groups.
bool ProcessAlive(qint64 pid)
{
    if (pid <= 0 || pid > INT32_MAX)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

// Lines are "Key=value" ending in CRLF, framed by the tag line and "End". Text is percent-encoded
// and the thumbnail is PNG in base64, so no value holds a line break. Modified is written in UTC
// with milliseconds.
QByteArray RecoverySidecarText(const RecoveryInfo& info)
{
    QByteArray thumbnail;
    // A null thumbnail leaves Thumbnail empty, which the parser accepts because that key is not
    // required.
    if (!info.thumbnail.isNull()) {
        QBuffer buffer(&thumbnail);
        buffer.open(QIODevice::WriteOnly);
        info.thumbnail.save(&buffer, "PNG");
    }
    QByteArray text;
    const auto line = [&text](const char* key, const QByteArray& value) {
        text += key;
        text += '=';
        text += value;
        text += "\r\n";
    };
    text += SidecarTag;
    text += "\r\n";
    line("Path", Encoded(info.path));
    line("Title", Encoded(info.title));
    line("Named", info.named ? "1" : "0");
    line("Kind", QByteArray::number(int(info.kind)));
    line("Width", QByteArray::number(info.width));
    line("Height", QByteArray::number(info.height));
    line("Depth", QByteArray::number(info.depth));
    line("Modified", info.modified.toUTC().toString(Qt::ISODateWithMs).toLatin1());
    line("Paint", QByteArray::number(info.paint));
    line("Fill", QByteArray::number(info.fill));
    line("Paper", QByteArray::number(info.paper));
    line("Picture", Encoded(info.pictureFile));
    line("PictureSize", QByteArray::number(info.pictureSize));
    line("PictureHash", info.pictureHash);
    line("Thumbnail", thumbnail.toBase64());
    text += "End\r\n";
    return text;
}

std::optional<RecoveryInfo> ParseRecoverySidecar(const QByteArray& text)
{
    // A CR before each LF is dropped, so sidecars with LF or CRLF endings both parse.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (lines.isEmpty() || lines.first() != SidecarTag)
        return std::nullopt;
    RecoveryInfo info;
    bool ended = false;
    // Keys seen, checked against the required list after the loop. A repeated key overwrites the
    // earlier value.
    QSet<QByteArray> seen;
    // The value is stored even when out of range, but every caller then returns nullopt on false,
    // so it is never used.
    const auto number = [](const QByteArray& v, qint64 low, qint64 high, qint64* out) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        *out = n;
        return ok && n >= low && n <= high;
    };
    // Blank lines are skipped. Parsing stops at "End", and anything after it is ignored.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& l = lines[i];
        if (l.isEmpty())
            continue;
        if (l == "End") {
            ended = true;
            break;
        }
        // A result of zero or below rejects both a line with no '=' and one with an empty key.
        const qsizetype eq = l.indexOf('=');
        if (eq <= 0)
            return std::nullopt;
        const QByteArray key = l.left(eq);
        const QByteArray value = l.mid(eq + 1);
        qint64 n = 0;
        bool ok = true;
        if (key == "Path") {
            info.path = Decoded(value);
            ok = !info.path.isEmpty();
        } else if (key == "Title") {
            info.title = Decoded(value);
        } else if (key == "Named") {
            ok = number(value, 0, 1, &n);
            info.named = n != 0;
        } else if (key == "Kind") {
            // The accepted range is the numeric span from KindTrueColour to KindNone.
            ok = number(value, KindTrueColour, KindNone, &n);
            info.kind = ImageKind(n);
        } else if (key == "Width" || key == "Height") {
            ok = number(value, 1, INT32_MAX, &n);
            (key == "Width" ? info.width : info.height) = std::int32_t(n);
        } else if (key == "Depth") {
            // Only 1, 4, 8, 24 and 32 bits per pixel are accepted.
            ok = number(value, 1, 32, &n) && (n == 1 || n == 4 || n == 8 || n == 24 || n == 32);
            info.depth = int(n);
        } else if (key == "Modified") {
            info.modified = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
            ok = info.modified.isValid();
        } else if (key == "Paint" || key == "Fill" || key == "Paper") {
            ok = number(value, 0, UINT32_MAX, &n);
            (key == "Paint" ? info.paint : key == "Fill" ? info.fill : info.paper) = std::uint32_t(n);
        } else if (key == "Picture") {
            info.pictureFile = Decoded(value);
            // The name must be plain, so PicturePath can never leave the session folder.
            ok = IsPlainPictureName(info.pictureFile);
        } else if (key == "PictureSize") {
            ok = number(value, 1, INT64_MAX, &n);
            info.pictureSize = n;
        } else if (key == "PictureHash") {
            info.pictureHash = value;
            // 40 is the length of FileHash's hex output. The value is compared with the picture's
            // hash only in ListRecoveryCopies.
            ok = value.size() == 40;
        } else if (key == "Thumbnail") {
            // A thumbnail that does not decode costs the picture nothing.
            info.thumbnail.loadFromData(QByteArray::fromBase64(value), "PNG");
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
        seen.insert(key);
    }
    // Every field must be there: a sidecar cut short is damage.
    static const char* const required[] = {"Path", "Title", "Named", "Kind", "Width", "Height", "Depth",
                                           "Modified", "Paint", "Fill", "Paper", "Picture", "PictureSize",
                                           "PictureHash"};
    // Every key but Thumbnail is required.
    for (const char* key : required)
        if (!seen.contains(key))
            return std::nullopt;
    // Checked after the fields, so a sidecar with every field but no End line is still refused.
    if (!ended)
        return std::nullopt;
    return info;
}

QString RecoveryPictureFormat(const ImageBuffer& picture)
{
    // Pictures of RecoveryBmpThreshold bytes or more are written as BMP, smaller ones as PNG.
    return picture.Size() >= RecoveryBmpThreshold ? QStringLiteral("bmp") : QStringLiteral("png");
}

// Scales so the longer side is at most size, keeping the aspect and never enlarging. Each
// thumbnail pixel averages up to 16 x 16 samples of its source box; palette pictures are looked up
// in the RGB triplets. The result is null when size is below one or the buffer cannot be read.
QImage RecoveryThumbnail(const ImageBuffer& picture, int size)
{
    std::int32_t width = 0, height = 0;
    int depth = 0;
    PaletteTriplets palette{};
    if (size < 1 || !GetImageBufferInfo(picture, &width, &height, &depth, &palette))
        return {};
    const std::int32_t longer = std::max(width, height);
    // For example, 1000 x 250 at size 128 gives tw = 128 and th = 250*128/1000 = 32. The floor of
    // one keeps a thin picture from shrinking to zero rows.
    const int tw = longer <= size ? width : std::max(1, int(std::int64_t(width) * size / longer));
    const int th = longer <= size ? height : std::max(1, int(std::int64_t(height) * size / longer));
    QImage out(tw, th, QImage::Format_RGB32);
    const std::uint8_t* dib = picture.Data();
    // Up to 16 x 16 samples spread over each thumbnail pixel's box: lines of one pixel
    // still show at the reductions most pictures need, and a huge picture costs no more
    // than a large one.
    constexpr std::int64_t MostSamples = 16;
    for (int ty = 0; ty < th; ++ty) {
        // Row ty covers source rows from y0 up to where the next row starts, at least one. With
        // height 1000 and th 32, row 0 covers rows 0 to 30, so boxH is 31 and ny is 16.
        const std::int64_t y0 = std::int64_t(ty) * height / th;
        const std::int64_t boxH = std::max<std::int64_t>(std::int64_t(ty + 1) * height / th - y0, 1);
        const std::int64_t ny = std::min(boxH, MostSamples);
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(ty));
        for (int tx = 0; tx < tw; ++tx) {
            const std::int64_t x0 = std::int64_t(tx) * width / tw;
            const std::int64_t boxW = std::max<std::int64_t>(std::int64_t(tx + 1) * width / tw - x0, 1);
            const std::int64_t nx = std::min(boxW, MostSamples);
            std::int64_t r = 0, g = 0, b = 0, n = 0;
            for (std::int64_t sy = 0; sy < ny; ++sy) {
                // The samples are spread evenly across the box: boxH 31 and ny 16 give rows 0, 1,
                // 3, 5, ..., 29. The clamp keeps the last sample inside the picture.
                const auto y = std::int32_t(std::min<std::int64_t>(y0 + sy * boxH / ny, height - 1));
                for (std::int64_t sx = 0; sx < nx; ++sx) {
                    const auto x = std::int32_t(std::min<std::int64_t>(x0 + sx * boxW / nx, width - 1));
                    const std::int64_t v = GetImagePixel(dib, x, y);
                    // A negative pixel value is left out of the average; a box with no usable
                    // sample turns black.
                    if (v < 0)
                        continue;
                    if (depth <= 8) {
                        // The low byte indexes the palette, whose entries are three bytes each,
                        // read as red, green, blue.
                        const std::size_t i = std::size_t(v & 0xFF) * 3;
                        r += palette[i];
                        g += palette[i + 1];
                        b += palette[i + 2];
                    } else {
                        // Deeper pictures take red from the low byte, green from the next and blue
                        // from the third.
                        r += v & 0xFF;
                        g += (v >> 8) & 0xFF;
                        b += (v >> 16) & 0xFF;
                    }
                    ++n;
                }
            }
            row[tx] = n ? qRgb(int(r / n), int(g / n), int(b / n)) : qRgb(0, 0, 0);
        }
    }
    return out;
}

// Captures on the calling thread what the writer needs later. A null visible picture returns a
// snapshot with nothing else set. Size, depth, kind and file names are filled in later by
// WriteRecoveryCopy.
RecoverySnapshot TakeRecoverySnapshot(const TaskData& task, int generation)
{
    RecoverySnapshot snapshot;
    // What the user sees: a floating selection sits over a hole in the picture itself.
    snapshot.picture = VisiblePicture(task);
    if (!snapshot.picture)
        return snapshot;
    snapshot.format = RecoveryPictureFormat(snapshot.picture);
    snapshot.generation = generation;
    snapshot.info.path = task.fileName;
    snapshot.info.title = task.fileName;
    snapshot.info.named = task.named;
    snapshot.info.modified = QDateTime::currentDateTimeUtc();
    snapshot.info.paint = task.paintColour;
    snapshot.info.fill = task.fillColour;
    snapshot.info.paper = task.paperColour;
    return snapshot;
}

// Returns an empty string on success, otherwise error text. It writes the picture under its
// generation's name, hashes it, commits the sidecar naming it, and only then deletes the other
// pictures of this id. For example, generation 3 writes "<id>-3.png", and "<id>-2.png" goes once
// the sidecar names the new file.
QString WriteRecoveryCopy(const QString& folder, const QString& id, const RecoverySnapshot& snapshot)
{
    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (!GetImageBufferInfo(snapshot.picture, &width, &height, &depth, nullptr))
        return ErrorText(EINVAL);
    RecoveryInfo info = snapshot.info;
    info.width = width;
    info.height = height;
    info.depth = depth;
    info.kind = ClassifyImageKind(snapshot.picture);
    info.pictureFile = QStringLiteral("%1-%2.%3").arg(id).arg(snapshot.generation).arg(snapshot.format);
    const QString picturePath = folder + '/' + info.pictureFile;

    // Cleared so a reason left by an earlier write is not reported for this one. EIO's text is
    // used when the write gives none.
    ClearLastWriteError();
    if (!WriteImageFile(picturePath, snapshot.picture, QString())) {
        const QString reason = LastWriteError();
        return reason.isEmpty() ? ErrorText(EIO) : reason;
    }
    info.pictureHash = FileHash(picturePath, &info.pictureSize);
    info.thumbnail = RecoveryThumbnail(snapshot.picture);
    QString error;
    if (info.pictureHash.isEmpty() || !WriteSidecar(folder + '/' + id + SidecarSuffix, info, &error)) {
        // The old sidecar still names the old picture: the previous copy stands.
        QFile::remove(picturePath);
        return error.isEmpty() ? ErrorText(EIO) : error;
    }
    // Only after the new sidecar is committed, so the older picture is deleted once nothing names
    // it.
    for (const QString& name : PicturesOf(folder, id))
        if (name != info.pictureFile)
            QFile::remove(folder + '/' + name);
    return {};
}

void RemoveRecoveryCopy(const QString& folder, const QString& id)
{
    // The sidecar first: without it the pictures are nothing anyone will offer.
    QFile::remove(folder + '/' + id + SidecarSuffix);
    for (const QString& name : PicturesOf(folder, id))
        QFile::remove(folder + '/' + name);
}

QString RecoveryCopy::SidecarPath() const
{
    return folder + '/' + id + SidecarSuffix;
}

QString RecoveryCopy::PicturePath() const
{
    // Empty for copies with no picture name, such as damaged ones built from the sidecar's file
    // name alone.
    return info.pictureFile.isEmpty() ? QString() : folder + '/' + info.pictureFile;
}

// Each "*.info" file becomes one copy, listed by name and then stable-sorted oldest first. A
// sidecar that cannot be read or parsed gives a damaged entry titled with its file name and dated
// by the file, so it can still be shown and discarded. A parsed copy is damaged when its picture's
// size or SHA-1 differs from the sidecar.
QList<RecoveryCopy> ListRecoveryCopies(const QString& folder)
{
    QList<RecoveryCopy> copies;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral("*") + SidecarSuffix}, QDir::Files, QDir::Name)) {
        RecoveryCopy copy;
        copy.folder = dir.absolutePath();
        // completeBaseName drops the ".info" suffix, leaving the id.
        copy.id = entry.completeBaseName();
        // A sidecar is a few kilobytes; anything much larger is not one of ours.
        QByteArray text;
        const std::optional<RecoveryInfo> info =
            ReadFileSafely(entry.absoluteFilePath(), ReadLimit::SettingsText, &text) == FileRead::Read
                ? ParseRecoverySidecar(text)
                : std::nullopt;
        if (!info) {
            copy.damaged = true;
            copy.info.title = entry.fileName();
            copy.info.modified = entry.lastModified();
        } else {
            copy.info = *info;
            // FileHash leaves -1 when the picture cannot be read, and PictureSize is at least 1,
            // so a missing picture always counts as damaged.
            qint64 size = -1;
            const QByteArray hash = FileHash(copy.PicturePath(), &size);
            copy.damaged = size != copy.info.pictureSize || hash != copy.info.pictureHash;
        }
        copies << copy;
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.info.modified < b.info.modified; });
    return copies;
}

// Returns null for damaged copies and when memory runs short; memoryError tells the two apart.
// After reading, the size must match the sidecar.
ImageBuffer ReadRecoveryPicture(const RecoveryCopy& copy, bool* memoryError)
{
    if (memoryError)
        *memoryError = false;
    if (copy.damaged)
        return {};
    // Asked before reading: a reader short of memory cannot tell that from damage.
    const std::uint64_t bytes = PictureBytes(copy.info.width, copy.info.height, copy.info.depth);
    if (bytes == 0 || !MemoryAvailableFor(bytes)) {
        if (memoryError)
            *memoryError = bytes != 0;
        return {};
    }
    ImageBuffer picture = ReadImageFile(copy.PicturePath(), QString());
    std::int32_t width = 0, height = 0;
    if (!GetImageBufferInfo(picture, &width, &height, nullptr, nullptr) || width != copy.info.width ||
        height != copy.info.height) {
        // Memory is blamed only when nothing was read and memory is now short; a picture of the
        // wrong size is damage.
        if (memoryError)
            *memoryError = !picture && !MemoryAvailableFor(bytes);
        return {};
    }
    return picture;
}

// Moves a copy that is not damaged into another folder under a new id. The picture is renamed
// first and the new sidecar written next; if that write fails, the picture is renamed back so the
// old copy stays whole.
bool MoveRecoveryCopy(const RecoveryCopy& copy, const QString& folder, const QString& id)
{
    if (copy.damaged)
        return false;
    // A plain picture name holds exactly one '-', so the new name keeps the generation and format:
    // "ab12-4.png" moved to id "x9" becomes "x9-4.png".
    RecoveryInfo info = copy.info;
    // The generation and format stay: "<old id>-<n>.png" becomes "<id>-<n>.png".
    info.pictureFile = id + copy.info.pictureFile.mid(copy.info.pictureFile.indexOf('-'));
    const QString picture = folder + '/' + info.pictureFile;
    if (!QFile::rename(copy.PicturePath(), picture))
        return false;
    if (!WriteSidecar(folder + '/' + id + SidecarSuffix, info, nullptr)) {
        QFile::rename(picture, copy.PicturePath());
        return false;
    }
    // The old sidecar goes last. Its picture has already moved, so leaving it would list a copy
    // with no picture.
    QFile::remove(copy.SidecarPath());
    return true;
}

// Closing the descriptor drops the flock but keeps the file, so a later run can take the session
// over.
RecoveryLock::~RecoveryLock()
{
    if (Held())
        Release(false);
}

// On failure errno holds the cause, which Start reports.
bool RecoveryLock::Create(const QString& path)
{
    Release(false);
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails when the file exists, so two sessions never share one lock file.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Where the system has no such locks, the process id alone tells.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        // Saved because close and unlink may change errno before the caller reads it.
        const int error = errno;
        ::close(fd);
        ::unlink(name.constData());
        errno = error;
        return false;
    }
    const QByteArray text = QByteArray::number(qint64(::getpid())) + "\nVexley\n";
    if (::write(fd, text.constData(), std::size_t(text.size())) != text.size()) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.constData());
        errno = error;
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

// Takes the lock of a session whose owner is gone, creating the file if missing. A successful
// flock means no one holds it, whatever pid the file names. When flock fails, only a failure other
// than EWOULDBLOCK, with an owner that is dead and not this process, lets the takeover go on.
bool RecoveryLock::TakeOver(const QString& path)
{
    Release(false);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        const qint64 owner = OwnerProcessId(path);
        if (busy || ProcessAlive(owner) || owner == qint64(::getpid())) {
            ::close(fd);
            return false;
        }
    }
    // The lock names its new owner, for systems where only the id tells.
    const QByteArray text = QByteArray::number(qint64(::getpid())) + "\nVexley\n";
    // Truncated first, so no tail of the previous owner's text follows the new one.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), std::size_t(text.size()), 0) != text.size()) {
        // Held all the same: the kernel lock is what counts.
    }
    fd_ = fd;
    path_ = path;
    return true;
}

// Does nothing when no lock is held. Closing the descriptor drops the flock.
void RecoveryLock::Release(bool removeFile)
{
    if (fd_ < 0)
        return;
    // Removed while still held, so no other program takes a lock that is going away.
    if (removeFile)
        ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

// Reads at most 31 bytes and takes the first line as a positive integer. It returns 0 when
// unreadable or not a number, and ProcessAlive counts 0 as dead.
qint64 RecoveryLock::OwnerProcessId(const QString& path)
{
    QByteArray text;
    qint64 size = 0;
    if (ReadFileHeadSafely(path, ReadLimit::SettingsText, 31, &text, &size) != FileRead::Read)
        return 0;
    bool ok = false;
    const qint64 pid = text.split('\n').front().trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

RecoverySession::~RecoverySession()
{
    // A session that was not ended stays, as it would if the program had died.
    lock_.Release(false);
}

// Ends the current session first, deleting its folder. The lock "<folder>.lock" is made before the
// folder, so every session folder has had its lock; a lock with no folder is what
// TakeOrphanedSessions clears after a minute. If mkdir fails, the lock file is removed as well.
bool RecoverySession::Start(const QString& root, QString* reason)
{
    End();
    const auto fail = [reason](int error) {
        if (reason)
            *reason = ErrorText(error);
        return false;
    };
    if (root.isEmpty())
        return fail(ENOENT);
    // If root exists but cannot be made, it is taken not to be a folder; otherwise errno's current
    // value is reported.
    if (!QDir().mkpath(root))
        return fail(QFileInfo(root).exists() ? ENOTDIR : errno);
    // "<pid>-<ms since epoch>", so two runs with the same process id still get different folders.
    const QString name = QStringLiteral("%1-%2").arg(qint64(::getpid())).arg(QDateTime::currentMSecsSinceEpoch());
    const QString folder = root + '/' + name;
    if (!lock_.Create(folder + ".lock"))
        return fail(errno);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        const int error = errno;
        lock_.Release(true);
        return fail(error);
    }
    folder_ = folder;
    return true;
}

void RecoverySession::End()
{
    if (!lock_.Held())
        return;
    // The folder is deleted while the lock is still held, so no other program takes over a session
    // half deleted.
    QDir(folder_).removeRecursively();
    lock_.Release(true);
    folder_.clear();
}

// Skips its own folder and any folder whose lock cannot be taken, since an owner still holds it. A
// session with no sidecars is deleted at once. Returned sessions keep their locks, so no other
// running program offers them too, until KeepSession or DiscardSession.
std::vector<OrphanedSession> TakeOrphanedSessions(const QString& root, const QString& ownFolder)
{
    std::vector<OrphanedSession> sessions;
    const QDir dir(root);
    if (!dir.exists())
        return sessions;
    const QString own = QFileInfo(ownFolder).absoluteFilePath();
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = entry.absoluteFilePath();
        if (folder == own)
            continue;
        auto lock = std::make_unique<RecoveryLock>();
        if (!lock->TakeOver(folder + ".lock"))
            continue;
        OrphanedSession session{folder, std::move(lock), ListRecoveryCopies(folder)};
        // Damaged copies count, so a session of damaged sidecars is still offered.
        if (session.copies.isEmpty()) {
            DiscardSession(session);
            continue;
        }
        sessions.push_back(std::move(session));
    }
    // A lock whose folder is gone: a program that died before it made its folder. A
    // fresh one may belong to a program making its folder right now.
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-60);
    // A lock without a folder modified 30 seconds ago is skipped, one from two minutes ago is
    // taken.
    for (const QFileInfo& entry : dir.entryInfoList({"*.lock"}, QDir::Files)) {
        const QString folder = entry.absolutePath() + '/' + entry.completeBaseName();
        if (QFileInfo::exists(folder) || entry.lastModified() > settled)
            continue;
        RecoveryLock lock;
        // The folder is checked again once the lock is held: one made meanwhile keeps its lock
        // file.
        if (lock.TakeOver(entry.absoluteFilePath()))
            lock.Release(!QFileInfo::exists(folder));
    }
    return sessions;
}

// Discarding the last copy discards the whole session.
void DiscardRecoveryCopy(OrphanedSession& session, const QString& id)
{
    RemoveRecoveryCopy(session.folder, id);
    session.copies.removeIf([&id](const RecoveryCopy& c) { return c.id == id; });
    if (session.copies.isEmpty())
        DiscardSession(session);
}

// Acts only while the session's lock is held: it deletes the folder, then the lock file.
void DiscardSession(OrphanedSession& session)
{
    if (!session.lock || !session.lock->Held())
        return;
    QDir(session.folder).removeRecursively();
    session.lock->Release(true);
    session.copies.clear();
}

// Leaves every file in place, so a later run may offer the session again.
void KeepSession(OrphanedSession& session)
{
    if (session.lock)
        session.lock->Release(false);
}

// The worker starts at once; the fields it reads are set in the initializer list before it.
RecoveryWriter::RecoveryWriter(const QString& folder, QObject* context, WrittenHandler written)
    : folder_(folder), context_(context), written_(std::move(written))
{
    thread_ = std::thread([this] { Run(); });
}

// The worker finishes every queued job before returning, so this blocks until pending writes are
// done unless DropPending was called.
RecoveryWriter::~RecoveryWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Jobs run in queue order, so for one id a later Write or Remove always follows earlier ones.
void RecoveryWriter::Write(const QString& id, RecoverySnapshot snapshot)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({id, std::make_shared<RecoverySnapshot>(std::move(snapshot))});
    }
    wake_.notify_one();
}

// A null snapshot marks a removal.
void RecoveryWriter::Remove(const QString& id)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({id, nullptr});
    }
    wake_.notify_one();
}

// Waits until the queue is empty and no job is in hand; handler calls still queued on the context
// thread are not waited for.
void RecoveryWriter::Flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

// A job already running still finishes. Flush waiters are woken here when the worker is idle,
// since the worker will not notify.
void RecoveryWriter::DropPending()
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    if (!busy_)
        idle_.notify_all();
}

void RecoveryWriter::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping still finishes what was asked.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the same lock as the pop, so Flush never sees an empty queue while a job
            // is in hand.
            busy_ = true;
        }
        if (job.snapshot) {
            // Runs outside the lock, so callers can queue jobs while a copy is written.
            const QString error = WriteRecoveryCopy(folder_, job.id, *job.snapshot);
            // The duplicate goes now, not when the window hears of it.
            job.snapshot.reset();
            // The handler is called on the context object's thread; Qt discards the call if that
            // object is destroyed first.
            if (context_ && written_)
                QMetaObject::invokeMethod(
                    context_, [handler = written_, id = job.id, error] { handler(id, error); }, Qt::QueuedConnection);
        } else {
            RemoveRecoveryCopy(folder_, job.id);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Cleared under the lock, and idle waiters are woken only once the queue is empty.
            busy_ = false;
            if (jobs_.empty())
                idle_.notify_all();
        }
    }
}
