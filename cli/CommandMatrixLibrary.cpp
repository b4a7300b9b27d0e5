// vexley-cli matrix-library FILE list: "writeable 1|0", then "INDEX WIDTH HEIGHT" per tile.
// ... FILE add PICTURE: imports a picture as the Matrix dialog's "+" does.
// ... FILE export N OUT: writes tile N as a picture.
// ... FILE remove N: drops tile N.
// ... FILE new [--locked]: an empty group; locked is the Shift save.
// The group is rewritten whole (with a backup when CreateBackups is on), except for add,
// which appends.
#include "CliCommand.h"

#include "app/Configuration.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "fills/Matrix.h"

#include <QFileInfo>

namespace {

const char* const kUsage = "usage: vexley-cli matrix-library FILE list\n"
                           "       vexley-cli matrix-library FILE add PICTURE\n"
                           "       vexley-cli matrix-library FILE export N OUT\n"
                           "       vexley-cli matrix-library FILE remove N\n"
                           "       vexley-cli matrix-library FILE new [--locked]";

// Rejects text that is not a number and any negative value; the upper bound is left to each
// caller, as Remove checks it against the tile count.
bool ParseIndex(const QString& text, int* index)
{
    bool ok = false;
    *index = text.toInt(&ok);
    return ok && *index >= 0;
}

// Turns a failed LoadMatrixFile into the MatrixLoadError exit, so List, Add and Remove share one
// failure path through their if-initialisers.
int Load(const QString& path, MatrixGroup* group)
{
    return LoadMatrixFile(path, group) ? CliOk : CliFail(MatrixLoadError);
}

int List(const QString& path)
{
    MatrixGroup group;
    if (const int code = Load(path, &group); code != CliOk)
        return code;
    // The writeable line comes first even for a group with no tiles; tile lines then follow with
    // indexes from 0.
    std::printf("writeable %d\n", group.writeable ? 1 : 0);
    for (std::size_t i = 0; i < group.tiles.size(); ++i)
        std::printf("%zu %d %d\n", i, ImageWidth(group.tiles[i].Data()), ImageHeight(group.tiles[i].Data()));
    std::fflush(stdout);
    return CliOk;
}

int Add(const QString& path, const QString& picturePath)
{
    MatrixGroup group;
    if (const int code = Load(path, &group); code != CliOk)
        return code;
    // A group that is not writeable is refused before the picture is read.
    if (!group.writeable)
        return CliFail(MatrixLockedError);
    const ImageBuffer picture = ReadImageFile(picturePath);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    ImageBuffer tile;
    // Each MakeMatrixTile outcome either returns or breaks; only Ready goes on with tile filled.
    switch (MakeMatrixTile(picture, &tile)) {
    case MatrixImport::TooLarge:
        return CliFail(MatrixTooLargeError);
    case MatrixImport::Memory:
        return CliFail(LoadString(StrMemoryError));
    case MatrixImport::Ready:
        break;
    }
    // Appending to a missing file adds nothing, so a new group is written whole.
    if (!QFileInfo::exists(path)) {
        group.tiles.push_back(std::move(tile));
        // The new file is saved writeable with false as the last argument, whereas Remove and New
        // pass CreateBackups there.
        return SaveMatrixFile(path, group, true, false) ? CliOk : CliFail(MatrixAddError);
    }
    // An existing file only gets the new tile appended; the loaded group served just for the
    // writeable check.
    return AppendMatrixTile(path, tile) ? CliOk : CliFail(MatrixAddError);
}

int Export(const QString& path, const QString& indexText, const QString& out)
{
    int index = 0;
    if (!ParseIndex(indexText, &index))
        return CliBadUsage(kUsage);
    if (CodecForPath(out) < 0)
        return CliBadUsage("unknown picture format: " + out);
    // Reads the one tile straight from the file without loading the group or checking writeable;
    // any empty result ends as MatrixLoadError.
    const ImageBuffer tile = ReadMatrixTile(path, index);
    if (!tile)
        return CliFail(MatrixLoadError);
    return WriteImageFile(out, tile) ? CliOk : CliFail(WriteErrorMessage());
}

int Remove(const QString& path, const QString& indexText)
{
    int index = 0;
    if (!ParseIndex(indexText, &index))
        return CliBadUsage(kUsage);
    MatrixGroup group;
    if (const int code = Load(path, &group); code != CliOk)
        return code;
    if (!group.writeable)
        return CliFail(MatrixLockedError);
    // With three tiles (0 to 2), index 3 fails here as "no tile 3"; the cast cannot wrap because
    // ParseIndex has already refused negatives.
    if (std::size_t(index) >= group.tiles.size())
        return CliFail(QString::asprintf("no tile %d", index));
    group.tiles.erase(group.tiles.begin() + index);
    // The group is rewritten whole without the removed tile and saved with true in the same place
    // Add's new file uses it.
    return SaveMatrixFile(path, group, true, Config.CreateBackups != 0) ? CliOk : CliFail(WriteErrorMessage());
}

int New(const QString& path, bool locked)
{
    // --locked turns the third argument to false, the one Add and Remove pass as true.
    return SaveMatrixFile(path, MatrixGroup(), !locked, Config.CreateBackups != 0) ? CliOk
                                                                                  : CliFail(WriteErrorMessage());
}

int MatrixLibrary(const CliArgs& args)
{
    const QStringList p = args.Positional();
    // Each verb needs its exact word count; for example "FILE export 2" has only three words and
    // falls through to bad usage.
    if (p.size() < 2)
        return CliBadUsage(kUsage);
    const QString& verb = p[1];
    if (verb == "list" && p.size() == 2)
        return List(p[0]);
    if (verb == "add" && p.size() == 3)
        return Add(p[0], p[2]);
    if (verb == "export" && p.size() == 4)
        return Export(p[0], p[2], p[3]);
    if (verb == "remove" && p.size() == 3)
        return Remove(p[0], p[2]);
    // --locked is found by scanning the raw arguments, as a bare flag with no value.
    if (verb == "new" && p.size() == 2)
        return New(p[0], args.args.contains("--locked"));
    return CliBadUsage(kUsage);
}

} // namespace

VEXLEY_CLI_COMMAND("matrix-library", "FILE list | add PICTURE | export N OUT | remove N | new [--locked]",
                   MatrixLibrary);
