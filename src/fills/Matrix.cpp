#include "fills/Matrix.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "dialogs/ColourDatabase.h"
#include "files/SafeRead.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr char HeaderMagic[] = "TMSKMTXf";
constexpr char ItemMagic[] = "MTXi";
constexpr int BitmapFileHeaderSize = 14;

void PutWord(QByteArray& bytes, qsizetype offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetWord(const QByteArray& bytes, qsizetype offset)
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

bool ReadWholeFile(const QString& path, QByteArray* bytes)
{
    return ReadFileSafely(path, ReadLimit::MatrixGroup, bytes) == FileRead::Read;
}

// Walks the items of a group already in memory. Each item's size is checked against
// what is left of the file before anything is taken from it, so a damaged count or
// size cannot make the reader run past the end. visit gets the item's offset, size
// and whether its magic is "MTXi"; end is where the last item stops.
template <typename Visit>
bool WalkItems(const QByteArray& bytes, Visit visit, qsizetype* end = nullptr)
{
    if (bytes.size() < MatrixHeaderSize || std::memcmp(bytes.constData(), HeaderMagic, 8) != 0)
        return false;
    const std::int64_t count = GetWord(bytes, MatrixCountOffset);
    // Every item needs at least its header; a count beyond that is refused up front.
    if (count > (bytes.size() - MatrixHeaderSize) / MatrixItemHeaderSize)
        return false;
    std::int64_t offset = MatrixHeaderSize;
    for (std::int64_t k = 0; k < count; ++k) {
        if (bytes.size() - offset < MatrixItemHeaderSize)
            return false;
        const bool isTile = std::memcmp(bytes.constData() + offset, ItemMagic, 4) == 0;
        const std::int64_t size = GetWord(bytes, static_cast<qsizetype>(offset + 4));
        offset += MatrixItemHeaderSize;
        if (size > bytes.size() - offset)
            return false;
        if (!visit(k, static_cast<qsizetype>(offset), static_cast<qsizetype>(size), isTile))
            return false;
        offset += size;
    }
    if (end)
        *end = static_cast<qsizetype>(offset);
    return true;
}

// A copy of an item's block, or none when its own header does not fit its size.
ImageBuffer TileFromItem(const QByteArray& bytes, qsizetype offset, qsizetype size)
{
    ImageBuffer tile =
        ImageBuffer::CopyOf(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + offset, std::uint64_t(size));
    if (!IsWellFormedImage(tile))
        return {};
    return tile;
}

} // namespace

ImageBuffer DefaultMatrixTile()
{
    QByteArray bytes;
    if (!ReadWholeFile(QStringLiteral(":/matrix/default.bmp"), &bytes) || bytes.size() <= BitmapFileHeaderSize)
        return {};
    ImageBuffer tile = ImageBuffer::CopyOf(reinterpret_cast<const std::uint8_t*>(bytes.constData()) +
                                               BitmapFileHeaderSize,
                                           std::uint64_t(bytes.size() - BitmapFileHeaderSize));
    if (!IsWellFormedImage(tile))
        return {};
    return ImageDepth(tile.Data()) == 24 ? std::move(tile) : ExpandToTrueColour(tile);
}

ImageBuffer RenderMatrixFill(const ImageBuffer& tile, const PixelRect& rect)
{
    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    const std::int64_t height = std::int64_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return {};
    ImageBuffer source;
    if (IsWellFormedImage(tile))
        source = ImageDepth(tile.Data()) == 24 ? DuplicateBlock(tile) : ExpandToTrueColour(tile);
    else
        source = DefaultMatrixTile();
    if (!source)
        return {};
    ImageBuffer image = CreateImageBuffer(std::int32_t(width), std::int32_t(height), nullptr, 24);
    if (!image)
        return {};
    const std::uint8_t* src = source.Data();
    std::uint8_t* dst = image.Data();
    const std::int32_t tileWidth = ImageWidth(src);
    const std::int32_t tileHeight = ImageHeight(src);
    // Each output pixel takes the tile pixel at its offset modulo the tile's size,
    // the same as laying copies at 0, w, 2w, ... and dropping what falls outside.
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = ImageRowAddress(src, y % tileHeight);
        std::uint8_t* d = ImageRowAddress(dst, y);
        std::int32_t x = 0;
        while (x < width) {
            const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(tileWidth, width - x));
            std::memcpy(d + std::size_t(x) * 3, s, std::size_t(run) * 3);
            x += run;
        }
    }
    return image;
}

QString CurrentMatrixFilePath()
{
    // The name comes from the configuration file: it must not lead out of the data folder.
    const QString name = IsPlainFileName(Config.MatrixLibrary) ? Config.MatrixLibrary : QString(MatrixPrimaryName);
    const QString path = DataPath(name);
    if (!path.isEmpty())
        InstallPrimaryMatrixFile(DataPath(MatrixPrimaryName));
    return path;
}

bool InstallPrimaryMatrixFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path))
        return true;
    return CopyFileSafely(QStringLiteral(":/matrix/vexley.mtx"), path);
}

QByteArray MatrixHeaderBytes(std::uint32_t count, bool writeable, std::uint32_t written)
{
    QByteArray bytes(MatrixHeaderSize, '\0');
    std::memcpy(bytes.data(), HeaderMagic, 8);
    PutWord(bytes, 8, written);
    PutWord(bytes, 802, 16);
    PutWord(bytes, 806, 0);
    PutWord(bytes, 810, 'a');
    PutWord(bytes, 814, 2);
    PutWord(bytes, MatrixCountOffset, count);
    PutWord(bytes, MatrixWriteableOffset, writeable ? 1 : 0);
    return bytes;
}

QByteArray MatrixItemBytes(const ImageBuffer& tile)
{
    QByteArray bytes(MatrixItemHeaderSize, '\0');
    std::memcpy(bytes.data(), ItemMagic, 4);
    PutWord(bytes, 4, static_cast<std::uint32_t>(tile.Size()));
    bytes.append(reinterpret_cast<const char*>(tile.Data()), static_cast<qsizetype>(tile.Size()));
    return bytes;
}

int ParseMatrixGroup(const QByteArray& bytes, MatrixGroup* group)
{
    group->tiles.clear();
    group->writeable = true;
    std::vector<ImageBuffer> tiles;
    qsizetype end = 0;
    const bool good = WalkItems(
        bytes,
        [&](std::int64_t, qsizetype offset, qsizetype size, bool isTile) {
            if (!isTile)
                return true;
            ImageBuffer tile = TileFromItem(bytes, offset, size);
            if (!tile)
                return false;
            tiles.push_back(std::move(tile));
            return true;
        },
        &end);
    // Items the count leaves out are damage: a rewrite from this group would lose them.
    if (!good || end != bytes.size())
        return 0;
    group->tiles = std::move(tiles);
    group->writeable = GetWord(bytes, MatrixWriteableOffset) != 0;
    return 1;
}

int LoadMatrixFile(const QString& path, MatrixGroup* group)
{
    group->tiles.clear();
    group->writeable = true;
    QByteArray bytes;
    switch (ReadFileSafely(path, ReadLimit::MatrixGroup, &bytes)) {
    case FileRead::Read:
        return ParseMatrixGroup(bytes, group);
    case FileRead::Missing:
        return 1;
    default:
        return 0;
    }
}

ImageBuffer ReadMatrixTile(const QString& path, int index)
{
    QByteArray bytes;
    if (index < 0 || !ReadWholeFile(path, &bytes))
        return {};
    // Only items with the tile magic count, as in the dialog's list; a group that
    // would not load gives no tile either.
    int seen = 0;
    ImageBuffer found;
    qsizetype end = 0;
    const bool good = WalkItems(
        bytes,
        [&](std::int64_t, qsizetype offset, qsizetype size, bool isTile) {
            if (!isTile)
                return true;
            if (seen++ != index)
                return bool(TileFromItem(bytes, offset, size));
            found = TileFromItem(bytes, offset, size);
            return bool(found);
        },
        &end);
    return good && end == bytes.size() ? std::move(found) : ImageBuffer();
}

int AppendMatrixTile(const QString& path, const ImageBuffer& tile)
{
    if (!IsWellFormedImage(tile))
        return 0;
    QByteArray bytes;
    switch (ReadFileSafely(path, ReadLimit::MatrixGroup, &bytes)) {
    case FileRead::Read:
        break;
    case FileRead::Missing:
        return 1;
    default:
        return 0;
    }
    if (bytes.size() < MatrixHeaderSize || std::memcmp(bytes.constData(), HeaderMagic, 8) != 0 ||
        GetWord(bytes, MatrixWriteableOffset) == 0)
        return 0;
    qsizetype end = 0;
    const std::uint32_t count = GetWord(bytes, MatrixCountOffset);
    // Only a group whose count covers the whole file is extended: the new item would
    // otherwise be counted in place of an uncounted one, or land behind damage.
    if (count == 0xFFFFFFFFu ||
        !WalkItems(bytes, [](std::int64_t, qsizetype, qsizetype, bool) { return true; }, &end) ||
        end != bytes.size())
        return 0;
    bytes += MatrixItemBytes(tile);
    PutWord(bytes, MatrixCountOffset, count + 1);
    return WriteFileSafely(path, bytes) ? 1 : 0;
}

int SaveMatrixFile(const QString& path, const MatrixGroup& group, bool writeable, bool backups)
{
    // What is not a regular file is never replaced, nor its backup touched.
    const FileRead present = InspectFile(path);
    if (present == FileRead::NotRegular)
        return 0;
    // The old backup is replaced only by a complete copy.
    if (backups && present == FileRead::Read && !CopyFileSafely(path, path + QStringLiteral(".bak")))
        return 0;
    QByteArray bytes = MatrixHeaderBytes(static_cast<std::uint32_t>(group.tiles.size()), writeable, Now());
    for (const ImageBuffer& tile : group.tiles)
        bytes += MatrixItemBytes(tile);
    return WriteFileSafely(path, bytes) ? 1 : 0;
}

MatrixImport MakeMatrixTile(const ImageBuffer& picture, ImageBuffer* tile)
{
    tile->Reset();
    if (!IsWellFormedImage(picture))
        return MatrixImport::Memory;
    const std::uint8_t* dib = picture.Data();
    if (ImageWidth(dib) > MatrixTileMaximum && ImageHeight(dib) > MatrixTileMaximum)
        return MatrixImport::TooLarge;
    *tile = ImageDepth(dib) == 24 ? DuplicateBlock(picture) : ExpandToTrueColour(picture);
    return *tile ? MatrixImport::Ready : MatrixImport::Memory;
}
