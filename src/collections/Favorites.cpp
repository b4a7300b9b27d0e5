/*
 * Keeps favourites galleries, text files of quoted picture paths each followed by a pin number, in
 * a FavoritesStore, and reads and writes them with a backup taken before each write.
 * FavoritesOperation applies its flags in a fixed order: load, remove, add, set pin, save, lookup.
 * A failed load or save stops it at once with 0. Remove only clears an entry's path, so indices
 * stay put until a later Save drops the blank slots, and IndexOf and FavoritePaths skip blanks.
 * Favorites() loads one program-wide store on its first call, and ForgetFavorites makes the next
 * call load it again.
 */
#include "collections/Favorites.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "collections/Scrapbook.h"
#include "files/SafeRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

bool SamePath(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Returns the position in entries, not a count, or -1; blank slots left by removal are never
// matched, so an empty path is never found.
int IndexOf(const FavoritesStore& store, const QString& path)
{
    if (path.isEmpty())
        return -1;
    for (std::size_t i = 0; i < store.entries.size(); ++i)
        if (!store.entries[i].path.isEmpty() && SamePath(store.entries[i].path, path))
            return int(i);
    return -1;
}

// On failure the entries stay empty and store.gallery keeps the name that was asked for.
bool Load(FavoritesStore& store)
{
    store.entries.clear();
    store.modified = false;
    QByteArray text;
    bool opened = false;
    // A gallery that cannot be read (or whose name is no file name) gives way to the default.
    // Only a gallery that is not there at all is made: a link to nothing, a link loop or a
    // pipe is left as it is.
    for (const QString& gallery : {store.gallery, QString::fromLatin1(DefaultGalleryName)}) {
        if (!CheckUserFileName(gallery).isEmpty())
            continue;
        const QString path = GalleryPath(store.folder, gallery);
        if (InspectFile(path) == FileRead::Missing && !CreateGallery(store.folder, gallery))
            continue;
        if (ReadGallery(path, &text) == FileRead::Read) {
            store.gallery = gallery;
            opened = true;
            break;
        }
    }
    if (!opened)
        return false;
    // Drops a repeated path (compared without case) and any path that is no longer a file, so a
    // gallery that lists a deleted picture is tidied on its next save.
    for (const FavoriteEntry& entry : ParseGalleryText(text))
        if (IndexOf(store, entry.path) < 0 && QFileInfo(entry.path).isFile())
            store.entries.push_back(entry);
    return true;
}

bool Save(FavoritesStore& store)
{
    const QString path = GalleryPath(store.folder, store.gallery);
    // Nothing is written unless the old file has first been copied to its backup.
    if (!CheckUserFileName(store.gallery).isEmpty() || path.size() > FolderPathMaximum)
        return false;
    if (QFileInfo::exists(path) && !CopyFileSafely(path, GalleryBackupPath(store.folder, store.gallery)))
        return false;
    QByteArray text;
    for (const FavoriteEntry& entry : store.entries)
        if (!entry.path.isEmpty())
            text += "\"" + entry.path.toUtf8() + "\"," + QByteArray::number(entry.pin) + "\r\n";
    if (!WriteFileSafely(path, text))
        return false;
    // Removed entries give up their slots once the file no longer holds them.
    store.entries.erase(std::remove_if(store.entries.begin(), store.entries.end(),
                                       [](const FavoriteEntry& e) { return e.path.isEmpty(); }),
                        store.entries.end());
    store.modified = false;
    return true;
}

} // namespace

int ClampPin(int pin)
{
    // A pin of -5 becomes 0 and a pin of 99 becomes PinColourCount - 1.
    return std::clamp(pin, 0, PinColourCount - 1);
}

FileRead ReadGallery(const QString& path, QByteArray* text)
{
    return ReadFileSafely(path, ReadLimit::ListText, text);
}

std::vector<FavoriteEntry> ParseGalleryText(const QByteArray& text)
{
    std::vector<FavoriteEntry> entries;
    // Lines that do not parse are skipped, and the walk never stops early.
    ForEachLine(text, [&entries](const QByteArray& line) {
        FavoriteEntry entry;
        if (ParseGalleryLine(line, &entry))
            entries.push_back(entry);
        return true;
    });
    return entries;
}

bool ParseGalleryLine(const QByteArray& raw, FavoriteEntry* entry)
{
    QByteArray line = raw;
    // Only the text between the first two quotes is the path, so anything before the first quote
    // is ignored.
    line.replace('\r', QByteArray()).replace('\n', QByteArray());
    const int open = line.indexOf('"');
    const int close = open < 0 ? -1 : line.indexOf('"', open + 1);
    if (close < 0)
        return false;
    const QString path = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    // A longer path was never written by us; it is not cut to fit.
    if (path.isEmpty() || path.size() > FavoritePathMaximum)
        return false;
    int pin = 0;
    // With no comma the pin is 0. For ,  7x the trimmed rest is 7x and the loop stops at x, giving
    // 7. For ,-4 the pin is -4, which ClampPin raises to 0.
    if (const int comma = line.indexOf(','); comma >= 0) {
        // The number as atoi reads it: leading blanks, a sign, digits up to the first other character.
        const QByteArray rest = line.mid(comma + 1).trimmed();
        int end = 0;
        if (end < rest.size() && (rest[end] == '-' || rest[end] == '+'))
            ++end;
        // At most ten characters are taken, and a sign counts as one of them.
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9' && end < 10)
            ++end;
        pin = rest.left(end).toInt();
    }
    entry->path = path;
    entry->pin = std::uint8_t(ClampPin(pin));
    return true;
}

int FavoritesOperation(FavoritesStore& store, const QString& path, unsigned flags, int pin)
{
    int result = 0;
    if (flags & FavLoad) {
        if (!Load(store))
            return 0;
        result = 1;
    }
    if (flags & FavRemove) {
        const int i = IndexOf(store, path);
        if (i >= 0) {
            store.entries[std::size_t(i)].path.clear();
            store.modified = true;
        }
        // A later flag in the same call overwrites the result, so only the last operation asked
        // for decides it.
        result = i >= 0 ? 1 : 0;
    }
    if (flags & FavAdd) {
        if (IndexOf(store, path) >= 0) {
            // An existing path gives 2 and its pin is left unchanged.
            result = 2;
        } else if (path.isEmpty() || path.size() > FavoritePathMaximum) {
            return 0;
        } else {
            // Room for 64 more at a time, as the gallery grows.
            if (store.entries.size() == store.entries.capacity())
                store.entries.reserve(store.entries.size() + 64);
            store.entries.push_back({path, std::uint8_t(ClampPin(pin))});
            store.modified = true;
            result = 1;
        }
    }
    if (flags & FavSetPin) {
        const int i = IndexOf(store, path);
        if (i >= 0 && store.entries[std::size_t(i)].pin != ClampPin(pin)) {
            store.entries[std::size_t(i)].pin = std::uint8_t(ClampPin(pin));
            store.modified = true;
        }
        result = i >= 0 ? 1 : 0;
    }
    if (flags & FavSave) {
        if (!Save(store))
            return 0;
        result = 1;
    }
    if (flags & FavLookup)
        result = IndexOf(store, path) + 1;
    return result;
}

QString FavoritesFolder()
{
    const QString folder = DocumentsPath(Config.ToolsFolder + "/");
    // Returns an empty string when there is no documents location or the folder cannot be made,
    // and CreateGallery refuses that empty folder.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

QString GalleryPath(const QString& folder, const QString& gallery)
{
    return folder + gallery + GalleryExtension;
}

QString GalleryBackupPath(const QString& folder, const QString& gallery)
{
    // The backup sits beside the gallery as Backup of <name>.txt, and each save overwrites it.
    return folder + QString::asprintf("Backup of %s", gallery.toUtf8().constData()) + ".txt";
}

QStringList GalleryNames(const QString& folder)
{
    QStringList names;
    const QString extension = QString::fromLatin1(GalleryExtension);
    for (const QString& file : QDir(folder).entryList({"*" + extension}, QDir::Files))
        if (!file.startsWith('.'))
            names << file.left(file.size() - extension.size());
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QStringList FavoritePaths(const FavoritesStore& store)
{
    QStringList paths;
    for (const FavoriteEntry& entry : store.entries)
        if (!entry.path.isEmpty())
            paths << entry.path;
    return paths;
}

namespace {
FavoritesStore programStore;
bool programStoreLoaded = false;
} // namespace

FavoritesStore& Favorites()
{
    FavoritesStore& store = programStore;
    bool& loaded = programStoreLoaded;
    if (!loaded) {
        loaded = true;
        store.folder = FavoritesFolder();
        store.gallery = Config.FavoritesGalleryCurrent.isEmpty() ? QString::fromLatin1(DefaultGalleryName)
                                                                 : Config.FavoritesGalleryCurrent;
        FavoritesOperation(store, {}, FavLoad);
        // Stores the gallery that was actually opened, which may be the default after a fallback.
        Config.FavoritesGalleryCurrent = store.gallery;
    }
    return store;
}

void ForgetFavorites()
{
    programStore = FavoritesStore();
    programStoreLoaded = false;
}

bool SwitchGallery(FavoritesStore& store, const QString& gallery)
{
    store.gallery = gallery.trimmed();
    // Load can fall back to the default gallery. For example, asking for Trips when it cannot be
    // read leaves the default open, and this returns false because the name no longer matches.
    return FavoritesOperation(store, {}, FavLoad) != 0 && store.gallery == gallery.trimmed();
}

bool CreateGallery(const QString& folder, const QString& gallery)
{
    const QString path = GalleryPath(folder, gallery);
    // The new gallery is written as an empty file.
    return !folder.isEmpty() && path.size() <= FolderPathMaximum && WriteFileSafely(path, QByteArray());
}

bool RemoveGalleryFile(const QString& folder, const QString& gallery, bool toTrash)
{
    const QString path = GalleryPath(folder, gallery);
    // A gallery that is already gone counts as removed.
    if (!QFileInfo::exists(path))
        return true;
    if (!toTrash)
        return QFile::remove(path);
    // The trash is made inside the data folder, which a fresh account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(path);
}
