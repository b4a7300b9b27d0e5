/*
 * Reads and writes the gradient library file as a header followed by fixed-size entries, with
 * every stored number a little-endian 32-bit word. The header holds its magic, a creation time at
 * offset 8 and the entry count at offset 12. Each entry holds its magic, then the marker count,
 * first colour and last colour, then the marker words from offset 20. Loading goes through
 * ReadFileSafely and then ParseFountainLibrary. Appending re-parses the whole file before adding
 * one entry and raising the count. Saving rebuilds the file from a fresh header.
 */
#include "fills/GradientLibrary.h"

#include "app/Folders.h"
#include "files/SafeRead.h"

#include <cstring>
#include <ctime>

namespace {

constexpr char HeaderMagic[] = "TMSKFLHH";
constexpr char EntryMagic[] = "TMSKFLHE";
constexpr int CountOffset = 12;
constexpr int EntryMarkersOffset = 20;

// Writes the least significant byte first, so 0x11223344 becomes 44 33 22 11. The array must
// already reach offset+4, because nothing here grows it.
void PutWord(QByteArray& bytes, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Each byte goes through uint8_t before widening. Otherwise a char above 0x7F would sign-extend
// and set every high bit of the word.
std::uint32_t GetWord(const QByteArray& bytes, int offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

std::uint32_t Now()
{
    // Only the low 32 bits of the time are kept, so the value fits the header's creation word.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu);
}

bool HeaderIsGood(const QByteArray& bytes)
{
    // The size is checked first, so memcmp never reads past a short array.
    return bytes.size() >= FountainLibraryHeaderSize && std::memcmp(bytes.constData(), HeaderMagic, 8) == 0;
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
    // Records are clamped before they are written, and the flags are not stored. The bytes from
    // offset 8 to 19 hold the count and the two end colours.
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
    // No flags are read from the file, so every parsed record is marked FountainFlagLibrary.
    r.flags = FountainFlagLibrary;
    r.markerCount = GetWord(bytes, 8);
    r.firstColour = GetWord(bytes, 12);
    r.lastColour = GetWord(bytes, 16);
    for (int i = 0; i < FountainMarkerMaximum; ++i)
        r.markers[static_cast<std::size_t>(i)] = GetWord(bytes, EntryMarkersOffset + 4 * i);
    *record = ClampFountainRecord(r);
    return true;
}

LibraryLoad ParseFountainLibrary(const QByteArray& bytes, std::vector<FountainRecord>* entries)
{
    entries->clear();
    if (!HeaderIsGood(bytes))
        return LibraryLoad::Failed;
    // The count is held in 64 bits so that offset arithmetic cannot overflow int. For example, a
    // count of 0xFFFFFFFF times 340 needs more than 32 bits.
    const std::int64_t count = GetWord(bytes, CountOffset);
    // The entries before a damaged or missing one are kept.
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t offset = FountainLibraryHeaderSize + k * FountainLibraryEntrySize;
        FountainRecord record;
        // fromRawData wraps the slice without copying it. The view is only used inside this call,
        // while bytes still exists.
        if (offset + FountainLibraryEntrySize > bytes.size() ||
            !ParseFountainLibraryEntry(QByteArray::fromRawData(bytes.constData() + offset, FountainLibraryEntrySize),
                                       &record))
            return LibraryLoad::Failed;
        entries->push_back(record);
    }
    // Entries the header does not count are damage too: a rewrite from this list would lose them.
    if (FountainLibraryHeaderSize + count * FountainLibraryEntrySize != bytes.size())
        return LibraryLoad::Failed;
    return LibraryLoad::Loaded;
}

LibraryLoad LoadFountainLibrary(const QString& path, std::vector<FountainRecord>* entries)
{
    // The list is cleared first, so callers see no entries when the file is Missing or unreadable.
    entries->clear();
    QByteArray bytes;
    switch (ReadFileSafely(path, ReadLimit::FountainLibrary, &bytes)) {
    case FileRead::Read:
        return ParseFountainLibrary(bytes, entries);
    case FileRead::Missing:
        return LibraryLoad::Missing;
    default:
        return LibraryLoad::Failed;
    }
}

bool AppendFountainLibrary(const QString& path, const FountainRecord& record)
{
    QByteArray bytes;
    switch (ReadFileSafely(path, ReadLimit::FountainLibrary, &bytes)) {
    case FileRead::Read: {
        // Only a library that loads whole is extended: the new entry would otherwise
        // sit behind damage, or uncounted entries would be lost.
        std::vector<FountainRecord> entries;
        // A list already at 0xFFFFFFFF entries is refused, because count + 1 would wrap the 32-bit
        // count to 0.
        if (ParseFountainLibrary(bytes, &entries) != LibraryLoad::Loaded || entries.size() >= 0xFFFFFFFFu)
            return false;
        break;
    }
    case FileRead::Missing:
        // A new file starts from a zero-count header that carries the current time.
        bytes = FountainLibraryHeaderBytes(0, Now());
        break;
    default:
        return false;
    }
    // The existing creation time is kept. Only the count word is raised after the new entry is
    // appended.
    const std::uint32_t count = GetWord(bytes, CountOffset);
    bytes += FountainLibraryEntryBytes(record);
    PutWord(bytes, CountOffset, count + 1);
    return WriteFileSafely(path, bytes);
}

bool SaveFountainLibrary(const QString& path, const std::vector<FountainRecord>& entries)
{
    // Save writes the current time as the creation word, so a rewrite does not keep the old file's
    // time.
    QByteArray bytes = FountainLibraryHeaderBytes(static_cast<std::uint32_t>(entries.size()), Now());
    for (const FountainRecord& record : entries)
        bytes += FountainLibraryEntryBytes(record);
    return WriteFileSafely(path, bytes);
}
