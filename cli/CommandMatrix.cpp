// vexley-cli matrix OUT --width W --height H (--tile PICTURE | --library FILE --item N):
// the matrix fill of a W x H rectangle with a picture as the tile, or with tile N
// (from 0) of a group.
#include "CliCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "fills/Matrix.h"

namespace {

const char* const kUsage =
    "usage: vexley-cli matrix OUT --width W --height H (--tile PICTURE | --library FILE --item N)";

int Matrix(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    int width = 0, height = 0;
    if (positional.size() != 1 || !args.PictureSize(&width, &height) ||
        args.HasOption("tile") == args.HasOption("library"))
        return CliBadUsage(kUsage);
    if (CodecForPath(positional[0]) < 0)
        return CliBadUsage("unknown picture format: " + positional[0]);

    ImageBuffer tile;
    if (args.HasOption("tile")) {
        const ImageBuffer picture = ReadImageFile(args.Option("tile"));
        if (!picture)
            return CliFail(LoadString(StrErrorReadingFile));
        if (MakeMatrixTile(picture, &tile) == MatrixImport::TooLarge)
            return CliFail(MatrixTooLargeError);
    } else {
        bool ok = false;
        const int item = args.Option("item").toInt(&ok);
        if (!ok || item < 0)
            return CliBadUsage(kUsage);
        tile = ReadMatrixTile(args.Option("library"), item);
        if (!tile)
            return CliFail(MatrixLoadError);
    }
    if (!tile)
        return CliFail(LoadString(StrMemoryError));
    const ImageBuffer image = RenderMatrixFill(tile, {0, 0, width, height});
    if (!image)
        return CliFail(LoadString(StrMemoryError));
    return WriteImageFile(positional[0], image) ? CliOk : CliFail(WriteErrorMessage());
}

} // namespace

VEXLEY_CLI_COMMAND("matrix", "OUT --width W --height H (--tile PICTURE | --library FILE --item N)", Matrix);
