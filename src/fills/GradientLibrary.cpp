#include "fills/GradientLibrary.h"

#include "app/Folders.h"

#include <QFile>
#include <cstring>
#include <ctime>

namespace {

constexpr char HeaderMagic[] = "TMSKFLHH";
constexpr char EntryMagic[] = "TMSKFLHE";
constexpr int CountOffset = 12;
constexpr int EntryMarkersOffset = 20;

void PutWord(QByteArray& bytes, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetWord(const QByteArray& bytes, int offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

std::uint32_t Now()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu);
}

bool HeaderIsGood(const QByteArray& bytes)
{
    return bytes.size() >= FountainLibraryHeaderSize && std::memcmp(bytes.constData(), HeaderMagic, 8) == 0;
}

// The entries the header promises, or -1 when the file cannot hold them.
std::int64_t PromisedEntries(const QByteArray& bytes)
{
    const std::int64_t count = GetWord(bytes, CountOffset);
    const std::int64_t need = FountainLibraryHeaderSize + count * FountainLibraryEntrySize;
    return need <= bytes.size() ? count : -1;
}

} // namespace

QString FountainLibraryPath()
{
    return DataPath("FountainLibrary.fll");
}

QByteArray FountainLibraryHeaderBytes(std::uint32_t count, std::uint32_t created)
{
    QByteArray bytes(FountainLibraryHeaderSize, '\0');
    std::memcpy(bytes.data(), HeaderMagic, 8);
    PutWord(bytes, 8, created);
    PutWord(bytes, CountOffset, count);
    return bytes;
}

QByteArray FountainLibraryEntryBytes(const FountainRecord& record)
{
    const FountainRecord r = ClampFountainRecord(record);
    QByteArray bytes(FountainLibraryEntrySize, '\0');
    std::memcpy(bytes.data(), EntryMagic, 8);
    PutWord(bytes, 8, r.markerCount);
    PutWord(bytes, 12, r.firstColour);
    PutWord(bytes, 16, r.lastColour);
    for (int i = 0; i < FountainMarkerMaximum; ++i)
        PutWord(bytes, EntryMarkersOffset + 4 * i, r.markers[static_cast<std::size_t>(i)]);
    return bytes;
}

bool ParseFountainLibraryEntry(const QByteArray& bytes, FountainRecord* record)
{
    if (bytes.size() < FountainLibraryEntrySize || std::memcmp(bytes.constData(), EntryMagic, 8) != 0)
        return false;
    FountainRecord r;
    r.flags = FountainFlagLibrary;
    r.markerCount = GetWord(bytes, 8);
    r.firstColour = GetWord(bytes, 12);
    r.lastColour = GetWord(bytes, 16);
    for (int i = 0; i < FountainMarkerMaximum; ++i)
        r.markers[static_cast<std::size_t>(i)] = GetWord(bytes, EntryMarkersOffset + 4 * i);
    *record = ClampFountainRecord(r);
    return true;
}

LibraryLoad LoadFountainLibrary(const QString& path, std::vector<FountainRecord>* entries)
{
    entries->clear();
    QFile file(path);
    if (!file.exists())
        return LibraryLoad::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return LibraryLoad::Failed;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || !HeaderIsGood(bytes))
        return LibraryLoad::Failed;
    const std::int64_t count = PromisedEntries(bytes);
    if (count < 0)
        return LibraryLoad::Failed;
    for (std::int64_t k = 0; k < count; ++k) {
        FountainRecord record;
        const QByteArray entry =
            bytes.mid(static_cast<qsizetype>(FountainLibraryHeaderSize + k * FountainLibraryEntrySize),
                      FountainLibraryEntrySize);
        if (!ParseFountainLibraryEntry(entry, &record))
            return LibraryLoad::Failed;
        entries->push_back(record);
    }
    return LibraryLoad::Loaded;
}

bool AppendFountainLibrary(const QString& path, const FountainRecord& record)
{
    QByteArray bytes;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError || !HeaderIsGood(bytes))
            return false;
        const std::int64_t count = PromisedEntries(bytes);
        if (count < 0 || count >= 0xFFFFFFFF)
            return false;
        // A damaged entry would stop every later load before the new one.
        for (std::int64_t k = 0; k < count; ++k)
            if (std::memcmp(bytes.constData() + FountainLibraryHeaderSize + k * FountainLibraryEntrySize, EntryMagic, 8))
                return false;
        // Anything past the promised entries is where the new one goes.
        bytes.truncate(static_cast<qsizetype>(FountainLibraryHeaderSize + count * FountainLibraryEntrySize));
    } else {
        bytes = FountainLibraryHeaderBytes(0, Now());
    }
    const std::uint32_t count = GetWord(bytes, CountOffset);
    bytes += FountainLibraryEntryBytes(record);
    PutWord(bytes, CountOffset, count + 1);
    return WriteFileSafely(path, bytes);
}

bool SaveFountainLibrary(const QString& path, const std::vector<FountainRecord>& entries)
{
    QByteArray bytes = FountainLibraryHeaderBytes(static_cast<std::uint32_t>(entries.size()), Now());
    for (const FountainRecord& record : entries)
        bytes += FountainLibraryEntryBytes(record);
    return WriteFileSafely(path, bytes);
}
