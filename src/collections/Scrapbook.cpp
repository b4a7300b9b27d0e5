/*
 * Saved selections live as picture files in one folder, each with a fixed-size ".THN" thumbnail
 * file beside it. ThumbnailPicture scales and centres a picture on a 96 x 96 matt.
 * ThumbnailFileBytes and ParseThumbnail turn that thumbnail into file bytes and back, and
 * MakeThumbnail and ReadThumbnail join them to the file next to a picture. SaveScrap, DeleteScrap
 * and RenameScrap change the picture first and then its thumbnail, so a thumbnail never outlives a
 * picture that failed to change. CheckUserFileName screens typed names before RenameScrap uses
 * them.
 */
#include "collections/Scrapbook.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "commands/Scaling.h"
#include "files/ImageFiles.h"
#include "files/SafeRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// The first four bytes of every thumbnail file; ParseThumbnail compares only these and the file
// size.
constexpr char ThumbnailMagic[4] = {'T', 'H', 'N', 'L'};
// Written least significant byte first into bytes 4 to 7 of the header; nothing here reads it
// back.
constexpr std::uint32_t ThumbnailVersion = 512;

// The alpha bytes of a 32-bit picture as an 8-bit grey picture, so they scale as the colours do.
ImageBuffer AlphaPlane(const ImageBuffer& picture)
{
    const std::uint8_t* src = picture.Data();
    const std::int32_t width = ImageWidth(src);
    const std::int32_t height = ImageHeight(src);
    // An identity grey palette: index i is the grey level i, so each alpha value scales as a grey
    // level.
    PaletteTriplets grey{};
    for (int i = 0; i < 256; ++i)
        grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = std::uint8_t(i);
    ImageBuffer alpha = CreateImageBuffer(width, height, &grey, 8);
    if (!alpha)
        return alpha;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = ImageRowAddress(src, y);
        std::uint8_t* d = ImageRowAddress(alpha.Data(), y);
        for (std::int32_t x = 0; x < width; ++x)
            d[x] = s[std::size_t(x) * 4 + 3];
    }
    return alpha;
}

} // namespace

QString CheckUserFileName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Names are checked after trimming, so "  " counts as empty.
    if (trimmed.isEmpty())
        return QStringLiteral("Please type a name.");
    if (trimmed.contains('/') || trimmed.contains('\\'))
        return QStringLiteral("A name cannot contain / or \\.");
    // Tested before the leading-dot rule so these two get their own message.
    if (trimmed == "." || trimmed == "..")
        return QStringLiteral("\".\" and \"..\" cannot be used as names.");
    if (trimmed.startsWith('.'))
        return QStringLiteral("A name cannot begin with a dot.");
    // Characters below 0x20 (tab, newline and the like) are refused; characters above are allowed.
    for (const QChar c : trimmed)
        if (c.unicode() < 0x20)
            return QStringLiteral("A name cannot contain control characters.");
    return {};
}

QString ScrapbookFolder()
{
    const QString folder = DocumentsPath(Config.ToolsFolder + "/scrapbook/");
    // Empty when the documents path is unknown or the folder cannot be created, which SaveScrap
    // and ScrapNames treat as "no scrapbook".
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

QString ScrapbookExtension()
{
    QString extension = Config.ScrapbookExtension.trimmed();
    // A configured "png" becomes ".png"; the result is kept only if CodecForPath finds a codec for
    // "scrap.png".
    if (!extension.startsWith('.'))
        extension.prepend('.');
    return CodecForPath("scrap" + extension) < 0 ? QString() : extension;
}

QString NextScrapPath(const QString& folder, const QString& name, const QString& extension)
{
    QString path = folder + name + extension;
    // For "Sky" and ".png", tries "Sky.png", then "Sky [1].png", "Sky [2].png" and so on until a
    // name is free.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder + QString::asprintf("%s [%d]%s", name.toUtf8().constData(), n, extension.toUtf8().constData());
    return path;
}

QString ThumbnailPath(const QString& picturePath)
{
    const int slash = picturePath.lastIndexOf('/');
    // Only a dot after the last '/' counts as an extension: "a/pic.png" gives "a/pic.THN", and
    // "a.b/pic" gives "a.b/pic.THN".
    const int dot = picturePath.lastIndexOf('.');
    return (dot > slash ? picturePath.left(dot) : picturePath) + ".THN";
}

ImageBuffer ThumbnailPicture(const ImageBuffer& picture, std::uint32_t matt)
{
    if (!IsWellFormedImage(picture))
        return {};
    const std::int32_t width = ImageWidth(picture.Data());
    const std::int32_t height = ImageHeight(picture.Data());
    // Pictures wider than 9600 pixels scale at the smallest step and are cut at the edges.
    const int percent = std::max(1, std::min(9600 / width, 9600 / height));
    const ImageBuffer colours = ExpandToTrueColour(picture);
    if (!colours)
        return {};
    const ImageBuffer scaled = ScalePicturePercent(colours, percent, percent);
    ImageBuffer alpha;
    // Only 32-bit pictures get an alpha plane, scaled by the same percent so it lines up with the
    // colours.
    if (ImageDepth(picture.Data()) == 32) {
        const ImageBuffer plane = AlphaPlane(picture);
        alpha = plane ? ScalePicturePercent(plane, percent, percent) : ImageBuffer();
        if (!alpha)
            return {};
    }
    ImageBuffer thumbnail = CreateImageBuffer(ThumbnailSide, ThumbnailSide, nullptr, 24);
    if (!scaled || !thumbnail)
        return {};
    // The matt split into three bytes from the high byte down, the same order used for the
    // channels c = 0, 1, 2 below.
    const std::uint8_t mattBgr[3] = {std::uint8_t(matt >> 16), std::uint8_t(matt >> 8), std::uint8_t(matt)};
    for (int y = 0; y < ThumbnailSide; ++y) {
        std::uint8_t* row = ImageRowAddress(thumbnail.Data(), y);
        for (int x = 0; x < ThumbnailSide; ++x)
            std::memcpy(row + x * 3, mattBgr, 3);
    }
    const std::int32_t sw = ImageWidth(scaled.Data());
    const std::int32_t sh = ImageHeight(scaled.Data());
    // Centring: a 96 x 72 picture gets left 0 and top 12, and the loop bounds cut off anything
    // past 96.
    const int left = std::max((ThumbnailSide - sw) / 2, 0);
    const int top = std::max((ThumbnailSide - sh) / 2, 0);
    for (std::int32_t y = 0; y < sh && top + y < ThumbnailSide; ++y) {
        const std::uint8_t* s = ImageRowAddress(scaled.Data(), y);
        const std::uint8_t* a = alpha ? ImageRowAddress(alpha.Data(), y) : nullptr;
        std::uint8_t* d = ImageRowAddress(thumbnail.Data(), top + y);
        for (std::int32_t x = 0; x < sw && left + x < ThumbnailSide; ++x) {
            std::uint8_t* p = d + (left + x) * 3;
            for (int c = 0; c < 3; ++c) {
                const int colour = s[x * 3 + c];
                // With alpha the matt shows through: a matt byte of 255, colour 0 and alpha 128
                // give 255 * 127 / 255 + 0 = 127.
                p[c] = a ? std::uint8_t(mattBgr[c] * (255 - a[x]) / 255 + colour * a[x] / 255) : std::uint8_t(colour);
            }
        }
    }
    return thumbnail;
}

QByteArray ThumbnailFileBytes(const ImageBuffer& thumbnail)
{
    if (!IsWellFormedImage(thumbnail) || ImageWidth(thumbnail.Data()) != ThumbnailSide ||
        ImageHeight(thumbnail.Data()) != ThumbnailSide || ImageDepth(thumbnail.Data()) != 24)
        return {};
    // 264 header bytes followed by 96 * 96 * 3 = 27648 pixel bytes; header bytes after the version
    // stay zero.
    QByteArray bytes(ThumbnailFileSize, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    std::memcpy(out, ThumbnailMagic, 4);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = std::uint8_t(ThumbnailVersion >> (8 * i));
    // Rows from the bottom of the thumbnail up, without padding.
    std::uint8_t* pixels = out + ThumbnailHeaderSize;
    for (int row = 0; row < ThumbnailSide; ++row)
        std::memcpy(pixels + row * ThumbnailSide * 3, ImageRowAddress(thumbnail.Data(), ThumbnailSide - 1 - row),
                    ThumbnailSide * 3);
    return bytes;
}

int MakeThumbnail(const QString& picturePath, const ImageBuffer& picture, std::uint32_t matt)
{
    // ThumbnailPicture returns no buffer on failure, so ThumbnailFileBytes returns empty bytes and
    // nothing is written.
    const QByteArray bytes = ThumbnailFileBytes(ThumbnailPicture(picture, matt));
    return !bytes.isEmpty() && WriteFileSafely(ThumbnailPath(picturePath), bytes) ? 1 : 0;
}

int ReadThumbnail(const QString& picturePath, ImageBuffer* buffer)
{
    QByteArray bytes;
    if (ReadFileSafely(ThumbnailPath(picturePath), ThumbnailFileSize, &bytes) != FileRead::Read)
        return 0;
    return ParseThumbnail(bytes, buffer);
}

int ParseThumbnail(const QByteArray& bytes, ImageBuffer* buffer)
{
    // Anything but exactly ThumbnailFileSize bytes starting with the magic is refused; the version
    // bytes are not looked at.
    if (bytes.size() != ThumbnailFileSize || std::memcmp(bytes.constData(), ThumbnailMagic, 4) != 0)
        return 0;
    ImageBuffer thumbnail = CreateImageBuffer(ThumbnailSide, ThumbnailSide, nullptr, 24);
    if (!thumbnail)
        return 0;
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + ThumbnailHeaderSize;
    // File rows run from the bottom up, the reverse of ThumbnailFileBytes, so the buffer comes
    // back upright.
    for (int row = 0; row < ThumbnailSide; ++row)
        std::memcpy(ImageRowAddress(thumbnail.Data(), ThumbnailSide - 1 - row), pixels + row * ThumbnailSide * 3,
                    ThumbnailSide * 3);
    *buffer = std::move(thumbnail);
    return 1;
}

ImageBuffer ScrapThumbnail(const QString& picturePath, std::uint32_t matt)
{
    ImageBuffer thumbnail;
    // A readable thumbnail file is used as it is; it is not rebuilt even if the matt differs.
    if (ReadThumbnail(picturePath, &thumbnail))
        return thumbnail;
    const ImageBuffer picture = ReadImageFile(picturePath);
    if (!picture)
        return {};
    // Shown even when the folder takes no new file.
    MakeThumbnail(picturePath, picture, matt);
    // The thumbnail is built a second time here so the result does not depend on whether writing
    // the file worked.
    return ThumbnailPicture(picture, matt);
}

QString SaveScrap(const QString& folder, const QString& title, const QString& extension, const ImageBuffer& picture,
                  std::uint32_t matt)
{
    if (folder.isEmpty() || extension.isEmpty() || !picture)
        return {};
    const QString path = NextScrapPath(folder, title, extension);
    // Paths at or above FolderPathMaximum are refused before anything is written.
    if (path.size() >= FolderPathMaximum || !WriteImageFile(path, picture))
        return {};
    // Without a thumbnail the picture is removed again, so every saved scrap has both files.
    if (!MakeThumbnail(path, picture, matt)) {
        QFile::remove(path);
        return {};
    }
    return path;
}

QStringList ScrapNames(const QString& folder, const QString& extension)
{
    QStringList names;
    if (folder.isEmpty() || extension.isEmpty())
        return names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString file = entry.fileName();
        // Skips hidden files, files with another extension (compared ignoring case), and a file
        // named only by the extension.
        if (file.startsWith('.') || !file.endsWith(extension, Qt::CaseInsensitive) || file.size() == extension.size())
            continue;
        names << file.left(file.size() - extension.size());
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool DeleteScrap(const QString& folder, const QString& name, const QString& extension)
{
    const QString picture = folder + name + extension;
    // A picture that is already gone counts as deleted; the thumbnail is removed in either case
    // and its result is ignored.
    if (QFileInfo::exists(picture) && !QFile::remove(picture))
        return false;
    QFile::remove(ThumbnailPath(picture));
    return true;
}

QString RenameScrap(const QString& folder, const QString& oldName, const QString& newName, const QString& extension)
{
    if (const QString problem = CheckUserFileName(newName); !problem.isEmpty())
        return problem;
    const QString name = newName.trimmed();
    const QString from = folder + oldName + extension;
    const QString to = folder + name + extension;
    // Renaming to the same trimmed name touches no file and counts as success.
    if (name == oldName)
        return {};
    if (QFileInfo::exists(to))
        return QStringLiteral("The new file name you have selected already exists.");
    // The picture is renamed first; if that fails, the thumbnails are left as they are.
    if (to.size() >= FolderPathMaximum || !QFile::rename(from, to))
        return QStringLiteral("The selected file could not be renamed");
    // Any stale thumbnail at the new name is removed first, so the old thumbnail can take its
    // place.
    QFile::remove(ThumbnailPath(to));
    QFile::rename(ThumbnailPath(from), ThumbnailPath(to));
    return {};
}
