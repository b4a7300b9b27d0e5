/*
 * Maps a file's extension to one of seven codec modules and routes every picture read and write
 * through that module's entry points, with option strings such as "/Q:75/S:2" built from
 * CodecSettings. CodecForPath picks the row of CodecTable, and ReadImageFile, WriteImageFile and
 * ReadImageFileInformation call that row's functions with the path encoded for the file system. A
 * failed write records its errno text in a per-thread string, which WriteErrorMessage appends to
 * the table's error text. The extension helpers also answer which formats keep alpha or
 * transparency, and build the dialog filters from FileTypeList.
 */
#include "files/ImageFiles.h"

#include "app/StringTable.h"
#include "codecs/CodecCommon.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace {

// The reason for the last failed write of each thread.
thread_local QString lastWriteError;

QString ErrorText(int error)
{
    // The text is taken from the pointer strerror_r returns, which need not be buffer itself.
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

// The text after the last dot of the last path component, or empty.
QString PathExtension(const QString& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is the name; ".hidden" gives
    // "hidden", and "name." or "dir.v2/file" give empty.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool ExtensionIs(const QString& path, const char* extension)
{
    return PathExtension(path).compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

} // namespace

const std::array<CodecEntry, CodecCount> CodecTable = {{
    {JPGGetImageInfo, JPGReadImage, JPGWriteImage, "jpg"},
    {BMPGetImageInfo, BMPReadImage, BMPWriteImage, "bmp"},
    {GIFGetImageInfo, GIFReadImage, GIFWriteImage, "gif"},
    {PCXGetImageInfo, PCXReadImage, PCXWriteImage, "pcx"},
    {TGAGetImageInfo, TGAReadImage, TGAWriteImage, "tga"},
    {PNGGetImageInfo, PNGReadImage, PNGWriteImage, "png"},
    {WEBPGetImageInfo, WEBPReadImage, WEBPWriteImage, "webp"},
}};

const std::array<FileType, FileTypeCount> FileTypeList = {{
    {"JPG files", "*.jpg"},
    {"BMP files", "*.bmp"},
    {"GIF files", "*.gif"},
    {"PCX files", "*.pcx"},
    {"TGA files", "*.tga"},
    {"PNG files", "*.png"},
    {"WebP files", "*.webp"},
    {"All files", "*.jpg;*.bmp;*.gif;*.pcx;*.tga;*.png;*.webp"},
}};

int CodecForPath(const QString& path)
{
    const QString extension = PathExtension(path);
    // A name without an extension matches no row, so it cannot match a row by an empty comparison.
    if (extension.isEmpty())
        return -1;
    // "photo.JPG" gives "JPG", which equals row 0's "jpg" ignoring case, so 0; "archive.tar.gz"
    // gives "gz" and so -1.
    for (int i = 0; i < CodecCount; ++i)
        if (extension.compare(QLatin1String(CodecTable[std::size_t(i)].extension), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ImageBuffer ReadImageFile(const QString& path, const QString& options)
{
    if (path.isEmpty())
        return {};
    const int index = CodecForPath(path);
    if (index < 0)
        return {};
    // Options are passed as Latin-1 bytes; the returned buffer is empty when the module could not
    // read the file.
    return CodecTable[std::size_t(index)].read(QFile::encodeName(path).constData(), options.toLatin1().constData());
}

int WriteImageFile(const QString& path, const ImageBuffer& picture, const QString& options)
{
    // Cleared first, so a successful or refused write leaves no reason from an earlier failure.
    lastWriteError.clear();
    const int index = CodecForPath(path);
    if (index < 0 || !picture)
        return 0;
    // Zeroed so that an errno left by an earlier call is not reported as this write's cause.
    errno = 0;
    if (CodecTable[std::size_t(index)].write(QFile::encodeName(path).constData(), options.toLatin1().constData(),
                                             picture) != 0)
        return 1;
    // The modules leave the cause in errno, as the system calls they make do.
    if (errno != 0)
        lastWriteError = ErrorText(errno);
    return 0;
}

QString LastWriteError()
{
    return lastWriteError;
}

void ClearLastWriteError()
{
    lastWriteError.clear();
}

void SetLastWriteError(int error)
{
    lastWriteError = error != 0 ? ErrorText(error) : QString();
}

QString WriteErrorMessage()
{
    const QString message = LoadString(StrErrorWritingFile);
    return lastWriteError.isEmpty() ? message : message + ": " + lastWriteError;
}

bool MayReplacePictureFile(const QString& path)
{
    // A file that does not exist yet is allowed without asking the module.
    return !QFile::exists(path) || codec::MayReplaceFile(QFile::encodeName(path).constData());
}

ImageBuffer ReadImageFileInformation(const QString& path)
{
    const int index = CodecForPath(path);
    if (index < 0)
        return {};
    return CodecTable[std::size_t(index)].information(QFile::encodeName(path).constData(), "");
}

bool ReadJpegWriterEstimate(const QString& path, int* quality, int* subsample)
{
    if (CodecForPath(path) != CodecJpg)
        return false;
    const ImageBuffer block = ReadImageFileInformation(path);
    JpegWriterEstimate estimate{};
    // The block must hold the 40-byte header followed by the whole estimate record, and the record
    // must carry the tag, or nothing is reported.
    if (!block || block.Size() < 40 + sizeof estimate)
        return false;
    std::memcpy(&estimate, block.Data() + 40, sizeof estimate);
    if (std::memcmp(estimate.tag, JpegWriterEstimateTag, sizeof estimate.tag) != 0)
        return false;
    if (quality)
        *quality = estimate.quality >= 1 && estimate.quality <= 100 ? estimate.quality : 0;
    if (subsample)
        *subsample = estimate.subsample >= 0 && estimate.subsample <= 3 ? estimate.subsample : -1;
    return true;
}

QString JpegSubsampleText(std::uint32_t subsample)
{
    switch (subsample) {
    case 0: return QStringLiteral("4:4:4");
    case 1: return QStringLiteral("4:2:2");
    case 3: return QStringLiteral("4:2:0");
    // Value 2 and any unknown value give "4:1:1".
    default: return QStringLiteral("4:1:1");
    }
}

QString ReadOptionsFor(const QString& path, const CodecSettings& settings)
{
    return settings.exifOrientation && ExtensionIs(path, "jpg") ? QStringLiteral("/X") : QString();
}

ImageBuffer ReadImageFileForThumbnail(const QString& path, int side, const CodecSettings& settings)
{
    // A side of 0 or less still asks for "/T:1"; a JPEG with orientation on and side 128 gets
    // "/X/T:128".
    return ReadImageFile(path, ReadOptionsFor(path, settings) + QStringLiteral("/T:%1").arg(std::max(side, 1)));
}

QString WriteOptionsFor(const QString& path, const CodecSettings& settings)
{
    if (ExtensionIs(path, "jpg"))
        return QStringLiteral("/Q:%1/S:%2").arg(settings.jpegQuality).arg(settings.jpegSubsample);
    if (ExtensionIs(path, "webp"))
        return QStringLiteral("/Q:%1").arg(settings.webpQuality) +
               (settings.webpLossless ? QStringLiteral("/L") : QString());
    return {};
}

namespace {

// The extension of a path, or the text itself when it is an extension ("png", ".png").
QString ExtensionOf(const QString& pathOrExtension)
{
    // "png" has no dot, so PathExtension is empty and the text itself is used; ".png" gives "png"
    // through PathExtension; "dir/file" and "file." stay empty.
    QString extension = PathExtension(pathOrExtension);
    if (extension.isEmpty() && !pathOrExtension.contains(QLatin1Char('.')) && !pathOrExtension.contains(QLatin1Char('/')))
        extension = pathOrExtension;
    return extension;
}

bool ExtensionAmong(const QString& extension, std::initializer_list<const char*> extensions)
{
    for (const char* e : extensions)
        if (extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool FormatKeepsAlpha(const QString& pathOrExtension)
{
    return ExtensionAmong(ExtensionOf(pathOrExtension), {"bmp", "png", "tga", "webp"});
}

bool FormatKeepsTransparency(const QString& pathOrExtension)
{
    return ExtensionAmong(ExtensionOf(pathOrExtension), {"bmp", "png", "tga", "webp", "gif"});
}

QStringList FileDialogFilters()
{
    QStringList filters;
    // Semicolons become spaces because QFileDialog separates patterns with spaces, so the last row
    // reads "All files (*.jpg *.bmp *.gif *.pcx *.tga *.png *.webp)".
    for (const FileType& type : FileTypeList)
        filters << QStringLiteral("%1 (%2)")
                       .arg(QLatin1String(type.description), QString::fromLatin1(type.pattern).replace(';', ' '));
    return filters;
}
