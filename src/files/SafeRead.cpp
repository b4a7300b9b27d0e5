/*
 * Reads or opens the program's files only after checking that the path names a regular file within
 * a size bound. ReadFileSafely, ReadFileHeadSafely and OpenFileSafely send ":/" resource paths to
 * Qt's reader and every other path through OpenRegular, which checks the name, opens it without
 * blocking, checks the opened descriptor again and applies the size limit and the memory check.
 * ReadInto then fills the buffer. StatusOfErrno turns a failed stat or open into a FileRead, and
 * InspectFile only looks at the path, reading nothing.
 */
#include "files/SafeRead.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Below 64 MiB, MemoryFits does not read /proc/meminfo at all.
constexpr qint64 LargeBlock = qint64(64) << 20;

// MemAvailable from /proc/meminfo in bytes, or 0 when it cannot be read.
qint64 MemAvailableBytes()
{
    // The "e" in "re" is glibc's close-on-exec flag, so a child process started meanwhile does not
    // inherit the stream.
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    // When no line matches, kib stays 0 and the result is 0, which callers read as "unknown"; a
    // line "MemAvailable: 2048 kB" gives 2097152.
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
            break;
    std::fclose(f);
    return qint64(kib) * 1024;
}

// Linux grants large blocks lazily and kills the process when they are touched.
bool MemoryFits(qint64 bytes)
{
    if (bytes < LargeBlock)
        return true;
    const qint64 available = MemAvailableBytes();
    // An unknown amount lets the read go ahead rather than refuse every large file. With 80 MiB
    // available, a 100 MiB file gives false.
    return available == 0 || bytes <= available;
}

FileRead StatusOfErrno(int error, const QByteArray& name)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: {
        // A link whose target is gone is something there that cannot be read.
        struct stat link {};
        // lstat succeeds on a dangling link itself, so that case is NotRegular rather than
        // Missing.
        return ::lstat(name.constData(), &link) == 0 ? FileRead::NotRegular : FileRead::Missing;
    }
    case ELOOP:
        return FileRead::NotRegular;
    case ENAMETOOLONG:
        return FileRead::Missing;
    default:
        return FileRead::Unreadable;
    }
}

// An open descriptor on a regular file of at most limit bytes, or -1 with the reason.
int OpenRegular(const QString& path, qint64 limit, qint64* size, FileRead* status)
{
    const QByteArray name = QFile::encodeName(path);
    // An empty name cannot be opened. An embedded NUL would cut the C string short and name a
    // different file.
    if (name.isEmpty() || name.contains('\0')) {
        *status = FileRead::Missing;
        return -1;
    }
    // Opening some devices acts on them, so only what looks like a regular file is
    // opened at all; without blocking, should the name change in between.
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) {
        *status = StatusOfErrno(errno, name);
        return -1;
    }
    if (!S_ISREG(before.st_mode)) {
        *status = FileRead::NotRegular;
        return -1;
    }
    // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *status = StatusOfErrno(errno, name);
        return -1;
    }
    struct stat st {};
    // The name may have been replaced between stat and open, so what was actually opened is
    // checked through the descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *status = FileRead::NotRegular;
        return -1;
    }
    // A negative limit (ReadLimit::Memory) is bounded by available memory, and a bound of 0 means
    // no bound. With a 1 MiB limit, a 2 MiB file is TooLarge.
    const qint64 bound = limit < 0 ? MemAvailableBytes() : limit;
    if (st.st_size < 0 || (bound > 0 && qint64(st.st_size) > bound) || !MemoryFits(qint64(st.st_size))) {
        ::close(fd);
        *status = FileRead::TooLarge;
        return -1;
    }
    *size = qint64(st.st_size);
    *status = FileRead::Read;
    return fd;
}

// Up to wanted bytes from the start; a file that shrank meanwhile gives what it has.
FileRead ReadInto(int fd, qint64 wanted, QByteArray* bytes)
{
    try {
        // An allocation failure is caught here so that nothing leaves these functions as an
        // exception.
        bytes->resize(qsizetype(wanted));
    } catch (const std::bad_alloc&) {
        bytes->clear();
        return FileRead::TooLarge;
    }
    qint64 done = 0;
    while (done < wanted) {
        const ssize_t n = ::read(fd, bytes->data() + done, std::size_t(wanted - done));
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes->clear();
            return FileRead::Unreadable;
        }
        // End of file before wanted bytes means the file shrank after fstat.
        if (n == 0)
            break;
        done += n;
    }
    // Keeps only the bytes actually read.
    bytes->truncate(qsizetype(done));
    return FileRead::Read;
}

// The program's own resources live in memory; they are read through Qt.
FileRead ReadResource(const QString& path, qint64 limit, qint64 wanted, QByteArray* bytes, qint64* size)
{
    // A negative wanted reads the whole resource, and size is written only when given.
    QFile file(path);
    if (!file.exists())
        return FileRead::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileRead::Unreadable;
    // On early returns, the QFile destructor closes the file.
    if (limit >= 0 && file.size() > limit)
        return FileRead::TooLarge;
    if (size)
        *size = file.size();
    *bytes = wanted < 0 ? file.readAll() : file.read(wanted);
    return FileRead::Read;
}

} // namespace

FileRead ReadFileSafely(const QString& path, qint64 limit, QByteArray* bytes)
{
    bytes->clear();
    if (path.startsWith(QLatin1String(":/")))
        return ReadResource(path, limit, -1, bytes, nullptr);
    qint64 size = 0;
    FileRead status;
    const int fd = OpenRegular(path, limit, &size, &status);
    if (fd < 0)
        return status;
    // Reads the size fstat reported; a file that grew after that is read only up to that size.
    status = ReadInto(fd, size, bytes);
    ::close(fd);
    return status;
}

FileRead ReadFileHeadSafely(const QString& path, qint64 limit, qint64 wanted, QByteArray* bytes, qint64* size)
{
    bytes->clear();
    *size = 0;
    if (path.startsWith(QLatin1String(":/")))
        return ReadResource(path, limit, qMax<qint64>(wanted, 0), bytes, size);
    FileRead status;
    const int fd = OpenRegular(path, limit, size, &status);
    if (fd < 0)
        return status;
    // OpenRegular has already set *size. Asking 512 bytes of a 100-byte file reads 100.
    status = ReadInto(fd, qBound<qint64>(0, wanted, *size), bytes);
    ::close(fd);
    return status;
}

FileRead OpenFileSafely(const QString& path, qint64 limit, QFile* file)
{
    // Closes whatever a reused QFile had open, so a refusal leaves it closed.
    file->close();
    if (path.startsWith(QLatin1String(":/"))) {
        file->setFileName(path);
        if (!file->exists())
            return FileRead::Missing;
        if (!file->open(QIODevice::ReadOnly))
            return FileRead::Unreadable;
        if (limit >= 0 && file->size() > limit) {
            file->close();
            return FileRead::TooLarge;
        }
        return FileRead::Read;
    }
    qint64 size = 0;
    FileRead status;
    const int fd = OpenRegular(path, limit, &size, &status);
    if (fd < 0)
        return status;
    // AutoCloseHandle hands the descriptor to the QFile, which closes it. If the open fails, it is
    // closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::Unreadable;
    }
    return FileRead::Read;
}

FileRead InspectFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return FileRead::Missing;
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return StatusOfErrno(errno, name) == FileRead::Missing ? FileRead::Missing : FileRead::NotRegular;
    return S_ISREG(st.st_mode) ? FileRead::Read : FileRead::NotRegular;
}

QString FileReadProblem(FileRead status)
{
    // Every enumerator returns inside the switch; the return after it only satisfies the compiler.
    switch (status) {
    case FileRead::Read:
        return {};
    case FileRead::Missing:
        return QStringLiteral("no such file");
    case FileRead::NotRegular:
        return QStringLiteral("not a regular file");
    case FileRead::TooLarge:
        return QStringLiteral("too large for its kind");
    case FileRead::Unreadable:
        return QStringLiteral("cannot be read");
    }
    return {};
}
