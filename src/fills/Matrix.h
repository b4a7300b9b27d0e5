// Matrix tiles: the repeated-picture fill and the matrix group files. A group is a
// 1082-byte header "TMSKMTXf" and, per tile, a 72-byte item header "MTXi" with the
// size followed by the tile's whole picture block.
#pragma once

#include "image/ImageBuffer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

constexpr int MatrixHeaderSize = 1082;
constexpr int MatrixItemHeaderSize = 72;
constexpr int MatrixCountOffset = 818;
constexpr int MatrixWriteableOffset = 822;
// Tiles made from a selection may be at most this many pixels on each side; an
// imported picture is refused only when both sides pass it.
constexpr int MatrixTileMaximum = 512;

inline constexpr char MatrixPrimaryName[] = "vexley.mtx";
inline constexpr char MatrixLoadError[] = "There has been an error loading the matrix element file.";
inline constexpr char MatrixAppendError[] =
    "There has been an error adding your matrix element to the current matrix file. Make sure you do not have the "
    "default Vexley matrix file selected in the Matrix dialog - this file is not writeable.";
inline constexpr char MatrixTooLargeError[] = "The selected image is too large to be a matrix tile.";
inline constexpr char MatrixAddError[] = "There has been an error adding your matrix tile.";
inline constexpr char MatrixLockedError[] =
    "This file cannot be edited or overwritten.\n\nThe default matix set cannot be modified. To edit this file, save "
    "it to a new name. Hold down the Shift key and click on the + button.";
inline constexpr char MatrixPrimaryDeleteError[] = "The primary matrix group cannot be deleted.";

// The tiles of one group in file order, and whether the group may be changed.
struct MatrixGroup {
    std::vector<ImageBuffer> tiles;
    bool writeable = true;
};

// The built-in tile from the program's resources, a new 24-bit block each call.
ImageBuffer DefaultMatrixTile();

// A new 24-bit picture of the rectangle's size with the tile laid from its top-left
// corner; the built-in tile stands in when tile is none or not a well-formed block.
// None when memory runs out.
ImageBuffer RenderMatrixFill(const ImageBuffer& tile, const PixelRect& rect);

// The group named by MatrixLibrary in the user data folder; the primary group is
// copied there from the resources when it is missing.
QString CurrentMatrixFilePath();
// Copies the shipped primary group to path unless a file is already there.
bool InstallPrimaryMatrixFile(const QString& path);

QByteArray MatrixHeaderBytes(std::uint32_t count, bool writeable, std::uint32_t written);
QByteArray MatrixItemBytes(const ImageBuffer& tile);

// The group in a file's bytes: 1, or 0 for a wrong magic, a count the bytes cannot
// hold, an item whose size or picture block is damaged, or bytes after the counted
// items. The tiles read before a failure are dropped.
int ParseMatrixGroup(const QByteArray& bytes, MatrixGroup* group);
// 1 when loaded as ParseMatrixGroup loads, or when the file does not exist (an empty
// writeable group); 0 for a damaged group and for what is not a regular file or is
// larger than a group ever is.
int LoadMatrixFile(const QString& path, MatrixGroup* group);
// The tile at index (from 0), or none when the file or the item is missing or damaged.
ImageBuffer ReadMatrixTile(const QString& path, int index);
// Adds one tile at the end of the group. A missing file is a success with nothing
// added; a damaged or locked group (items the count leaves out included) fails and is
// left byte-identical.
int AppendMatrixTile(const QString& path, const ImageBuffer& tile);
// Writes the whole group, copying the old file to path + ".bak" first when backups
// is set. writeable 0 locks the group (the Shift save).
int SaveMatrixFile(const QString& path, const MatrixGroup& group, bool writeable, bool backups);

enum class MatrixImport { Ready, TooLarge, Memory };
// Turns a picture into a tile as the dialog's "+" does: refused when both sides pass
// MatrixTileMaximum, otherwise converted to 24 bits.
MatrixImport MakeMatrixTile(const ImageBuffer& picture, ImageBuffer* tile);
