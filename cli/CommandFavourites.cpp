// vexley-cli favourites [--gallery NAME] list: "PIN PATH" for each picture of the gallery.
// ... add PATH [--pin N]: pins a picture (FavoritesDefaultPin unless given; clamped to 0-6);
//     prints "added", or "present" when it is pinned already.
// ... remove PATH: unpins it (the path matched ignoring case).
// The gallery is FavoritesGalleryCurrent's unless named; it is saved with its backup.
#include "CliCommand.h"

#include "app/Configuration.h"
#include "collections/Favorites.h"
#include "collections/Scrapbook.h"

#include <QFileInfo>

namespace {

const char* const kUsage = "usage: vexley-cli favourites [--gallery NAME] list\n"
                           "       vexley-cli favourites [--gallery NAME] add PATH [--pin N]\n"
                           "       vexley-cli favourites [--gallery NAME] remove PATH";

int Favourites(const CliArgs& args)
{
    const QStringList p = args.Positional();
    if (p.isEmpty())
        return CliBadUsage(kUsage);
    FavoritesStore store;
    store.folder = FavoritesFolder();
    store.gallery = args.Option("gallery", Config.FavoritesGalleryCurrent).trimmed();
    if (const QString problem = CheckUserFileName(store.gallery); !problem.isEmpty())
        return CliBadUsage(problem);
    // A gallery that is there but cannot be read is refused before anything else is
    // touched (loading would fall back to the default gallery, and make it if need be).
    if (!store.folder.isEmpty()) {
        QByteArray text;
        const FileRead found = ReadGallery(GalleryPath(store.folder, store.gallery), &text);
        if (found != FileRead::Read && found != FileRead::Missing)
            return CliFail(QStringLiteral("The favorites gallery %1 could not be opened: %2.")
                               .arg(store.gallery, FileReadProblem(found)));
    }
    if (store.folder.isEmpty() || !FavoritesOperation(store, {}, FavLoad))
        return CliFail(QStringLiteral("The favorites gallery %1 could not be opened.").arg(store.gallery));
    if (store.gallery != args.Option("gallery", store.gallery).trimmed())
        return CliFail(QStringLiteral("The favorites gallery %1 could not be opened.").arg(args.Option("gallery")));

    const QString& verb = p[0];
    if (verb == "list" && p.size() == 1) {
        for (const FavoriteEntry& entry : store.entries)
            std::printf("%d %s\n", entry.pin, entry.path.toUtf8().constData());
        std::fflush(stdout);
        return CliOk;
    }
    if ((verb != "add" && verb != "remove") || p.size() != 2)
        return CliBadUsage(kUsage);
    const QString path = QFileInfo(p[1]).absoluteFilePath();
    if (verb == "add") {
        int pin = int(Config.FavoritesDefaultPin);
        if (args.HasOption("pin")) {
            bool ok = false;
            pin = args.Option("pin").toInt(&ok);
            if (!ok)
                return CliBadUsage(kUsage);
        }
        if (!QFileInfo(path).isFile())
            return CliFail(QStringLiteral("No such picture: %1").arg(path));
        if (path.size() > FavoritePathMaximum)
            return CliFail(QStringLiteral("The file name is longer than %1 characters.").arg(FavoritePathMaximum));
        const int added = FavoritesOperation(store, path, FavAdd, pin);
        if (added == 2) {
            std::printf("present\n");
            return CliOk;
        }
        if (added != 1 || !FavoritesOperation(store, {}, FavSave))
            return CliFail(QStringLiteral("Error writing file"));
        std::printf("added\n");
        return CliOk;
    }
    if (!FavoritesOperation(store, path, FavRemove))
        return CliFail(QStringLiteral("%1 is not in the favorites gallery %2.").arg(path, store.gallery));
    return FavoritesOperation(store, {}, FavSave) ? CliOk : CliFail(QStringLiteral("Error writing file"));
}

} // namespace

VEXLEY_CLI_COMMAND("favourites", "[--gallery NAME] list | add PATH [--pin N] | remove PATH", Favourites);
