// The gradient library "FountainLibrary.fll": an 80-byte header "TMSKFLHH" and
// 340-byte entries "TMSKFLHE", each a fountain record without its flags.
#pragma once

#include "fills/Gradient.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

constexpr int FountainLibraryHeaderSize = 80;
constexpr int FountainLibraryEntrySize = 340;

inline constexpr char FountainLibraryLoadError[] = "There has been an error loading the fountain library.";
inline constexpr char FountainLibraryUpdateError[] = "There has been an error updating the fountain library.";
inline constexpr char FountainLibraryAddError[] = "There has been an error adding this library entry.";

// The library in the user data folder.
QString FountainLibraryPath();

QByteArray FountainLibraryHeaderBytes(std::uint32_t count, std::uint32_t created);
QByteArray FountainLibraryEntryBytes(const FountainRecord& record);
// False for a wrong magic or too few bytes; a marker count above 64 is clamped. The
// record comes back flagged as a library record.
bool ParseFountainLibraryEntry(const QByteArray& bytes, FountainRecord* record);

enum class LibraryLoad { Loaded, Missing, Failed };
// The entries of a library's bytes in file order. A wrong magic in the header or an
// entry, a count the bytes cannot hold, or bytes the count leaves out give Failed; the
// entries before the damage are kept.
LibraryLoad ParseFountainLibrary(const QByteArray& bytes, std::vector<FountainRecord>* entries);
// The library's entries as ParseFountainLibrary gives them; Missing when no file is
// there. What is not a regular file, or is larger than a library ever is, is Failed.
LibraryLoad LoadFountainLibrary(const QString& path, std::vector<FountainRecord>* entries);
// Adds one entry at the end, creating the file when it does not exist. A file that
// would not load whole is refused and left as it was.
bool AppendFountainLibrary(const QString& path, const FountainRecord& record);
// Writes the entries in this order as the whole library. The old file is replaced
// only once the new one is complete.
bool SaveFountainLibrary(const QString& path, const std::vector<FountainRecord>& entries);
