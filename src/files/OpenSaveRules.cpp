/*
 * Widget-free rules behind the Open and Save dialogs: the preview's information text and scale,
 * and extension handling checked against the "*.ext" patterns of FileTypeList. Type indexes are
 * 1-based, and 0 means no type.
 */
#include "files/OpenSaveRules.h"

#include "files/ImageFiles.h"

#include <QFileInfo>
#include <algorithm>

QString GroupedNumber(std::uint64_t value)
{
    QString digits = QString::number(value);
    // Commas are inserted from the right every three digits; for example "16777216" takes one at 5
    // ("16777,216") and one at 2 ("16,777,216"), then stops at -1.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, ',');
    return digits;
}

QString ColourCountText(int bitsPerPixel)
{
    // The depth is held to 0..24 before shifting, so a 32-bit picture shows 16,777,216 and a 1-bit
    // picture shows 2.
    return GroupedNumber(std::uint64_t(1) << std::clamp(bitsPerPixel, 0, 24));
}

QString PreviewInformation(int width, int height, int bitsPerPixel)
{
    // The two-argument arg fills %3 and %4 in one call.
    return QStringLiteral("Width: %1\nDepth: %2\nColors: %3\nAlpha:  %4")
        .arg(width)
        .arg(height)
        .arg(ColourCountText(bitsPerPixel), bitsPerPixel == 32 ? QStringLiteral("YES") : QStringLiteral("NO"));
}

int PreviewScalePercent(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight)
{
    if (pictureWidth < 1 || pictureHeight < 1)
        return 0;
    // Each side loses an 8-pixel margin. The 64-bit product cannot overflow, and a box smaller
    // than the margin gives a negative value, which the clamp turns into 0.
    const std::int64_t x = 100LL * (boxWidth - 8) / pictureWidth;
    const std::int64_t y = 100LL * (boxHeight - 8) / pictureHeight;
    // The smaller of the two ratios is used so the whole picture fits; tiny pictures are capped at
    // 1<<20 percent.
    return int(std::clamp<std::int64_t>(std::min(x, y), 0, 1 << 20));
}

namespace {

QString PatternExtension(const char* pattern)
{
    const QString text = QString::fromLatin1(pattern);
    // Only a pattern that begins with "*." yields an extension. A pattern holding several entries
    // keeps its ';' and so never matches a single extension.
    return text.startsWith("*.") ? text.mid(2) : QString();
}

QString NameExtension(const QString& fileName)
{
    // Only the part after the last '/' is searched, so a dot in a folder name is never taken;
    // "a.b/file" has no extension.
    const QString name = fileName.mid(fileName.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

int FileTypeIndexForPath(const QString& path)
{
    const QString extension = NameExtension(path);
    if (extension.isEmpty())
        return 0;
    // The first type whose pattern matches wins.
    for (int i = 0; i < FileTypeCount; ++i)
        if (PatternExtension(FileTypeList[std::size_t(i)].pattern).compare(extension, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString FileTypeExtension(int index)
{
    if (index < 1 || index > FileTypeCount)
        return {};
    const QString extension = PatternExtension(FileTypeList[std::size_t(index - 1)].pattern);
    return extension.contains(';') ? QString() : extension;
}

QString SwapExtensionForType(const QString& fileName, int typeIndex)
{
    const QString extension = FileTypeExtension(typeIndex);
    if (extension.isEmpty() || fileName.isEmpty())
        return fileName;
    const QString current = NameExtension(fileName);
    if (current.compare(extension, Qt::CaseInsensitive) == 0)
        return fileName;
    // For example, "name" and "name." both become "name.png".
    if (current.isEmpty())
        return (fileName.endsWith('.') ? fileName : fileName + '.') + extension;
    // Only the text after the last dot is replaced; for example "a.jpeg" becomes "a.png".
    return fileName.left(fileName.size() - current.size()) + extension;
}

QString FolderWithSeparator(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QString KnownPictureExtension(const QString& path)
{
    const QString extension = NameExtension(path).toLower();
    // A dummy name "x." plus the extension is passed, so only the extension decides the result.
    return CodecForPath("x." + extension) >= 0 ? extension : QString();
}
