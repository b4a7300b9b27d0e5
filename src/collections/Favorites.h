// The favourites: named galleries of picture paths, each with a coloured pin, kept as
// text files "<name>.vxlyfav" with one "\"path\",pin" line per picture.
#pragma once

#include "files/SafeRead.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

constexpr int PinColourCount = 7;
constexpr int FavoritePathMaximum = 259;
inline const char* const DefaultGalleryName = "Vexley";
inline const char* const GalleryExtension = ".vxlyfav";

struct FavoriteEntry {
    QString path;  // empty once removed, until the gallery is saved
    std::uint8_t pin = 0;
};

// One gallery in memory.
struct FavoritesStore {
    QString folder;                       // with a trailing separator
    QString gallery = DefaultGalleryName; // the current gallery's name
    std::vector<FavoriteEntry> entries;
    bool modified = false;                // changed since loaded or saved
};

// Operations of FavoritesOperation; several run in this order: load, remove, add, set the
// pin, save, look up.
enum FavoritesFlag : unsigned {
    FavLoad = 0x01,    // read the current gallery (falling back to the default one)
    FavRemove = 0x02,  // drop the path, matched ignoring case
    FavAdd = 0x04,     // add the path with the pin, unless it is there already
    FavSetPin = 0x08,  // change the pin of the path
    FavSave = 0x10,    // write the gallery, keeping a backup of the old file
    FavLookup = 0x20,  // the path's place
};

// The one entry point of the favourites store. Returns 0 on failure. Load and save give 1
// on success; remove and set-pin 1 when the path was there; add 1 when it was added and
// 2 when it was there already; look-up the path's index + 1, or 0. With several flags the
// result is the last operation's, or 0 as soon as one fails.
int FavoritesOperation(FavoritesStore& store, const QString& path, unsigned flags, int pin = 0);

// The pin brought into 0 to 6.
int ClampPin(int pin);
// One gallery line's entry; false for a line with no quoted path.
bool ParseGalleryLine(const QByteArray& line, FavoriteEntry* entry);
// The entries of a gallery's text in order, lines without a quoted path skipped
// (whether the pictures exist is not asked here).
std::vector<FavoriteEntry> ParseGalleryText(const QByteArray& text);
// A gallery file's text; anything but FileRead::Read leaves it unread (a pipe, a link
// loop, a text larger than any gallery).
FileRead ReadGallery(const QString& path, QByteArray* text);

// <documents>/<ToolsFolder>/ with a trailing separator, created when missing.
QString FavoritesFolder();
QString GalleryPath(const QString& folder, const QString& gallery);
// "Backup of <gallery>.txt" in the same folder.
QString GalleryBackupPath(const QString& folder, const QString& gallery);
// The galleries in the folder, sorted ignoring case.
QStringList GalleryNames(const QString& folder);
// The paths still pinned, in order.
QStringList FavoritePaths(const FavoritesStore& store);

// The program's gallery: the current gallery of the configuration in FavoritesFolder(),
// loaded on first use.
FavoritesStore& Favorites();
// Lets the program's gallery go unsaved, so the next use reads the configuration again.
void ForgetFavorites();
// Makes another gallery current and loads it; false when it fell back to the default.
bool SwitchGallery(FavoritesStore& store, const QString& gallery);
// Writes an empty gallery file; false on failure.
bool CreateGallery(const QString& folder, const QString& gallery);
// Sends a gallery file to the desktop's trash, or deletes it; false when it stays.
bool RemoveGalleryFile(const QString& folder, const QString& gallery, bool toTrash);
