/*
 * Places one picture on a page and draws it once per copy. PlacePrintedPicture computes an integer
 * percentage fit and centres the picture. PrintPictureCopies converts the picture once, then for
 * each copy asks documents.begin for a device, places the image by that device's size and paints
 * it. A 1-bit picture is swapped for an AND-shrunk copy when printed smaller than full size, and
 * documents.finish is called after each page. PrintPictureToPdf supplies callbacks that open a new
 * QSaveFile and QPdfWriter per copy, named by PrintCopyFileName.
 */
#include "print/PrintPicture.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cstdint>
#include <memory>

QPageLayout::Orientation PrintOrientation(int width, int height)
{
    return width > height ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Example: a 1000x500 picture on a 4800x6600 page gives across 480 and down 1320, so percent is
// 480. The size becomes 4800x2400, at x 0 and y 2100. Any non-positive input gives the all-zero
// placement.
PrintPlacement PlacePrintedPicture(int width, int height, int pageWidth, int pageHeight)
{
    PrintPlacement p;
    if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return p;
    // 64-bit arithmetic keeps 100 times a large device size from overflowing.
    const std::int64_t across = 100LL * pageWidth / width;
    const std::int64_t down = 100LL * pageHeight / height;
    const std::int64_t percent = std::min(across, down);
    const std::int64_t w = width * percent / 100;
    const std::int64_t h = height * percent / 100;
    p.percent = static_cast<int>(percent);
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    p.x = static_cast<int>(std::max<std::int64_t>(pageWidth - w, 0) / 2);
    p.y = static_cast<int>(std::max<std::int64_t>(pageHeight - h, 0) / 2);
    return p;
}

QImage ShrinkMonoBlackOnWhite(const QImage& mono, int width, int height)
{
    if (mono.isNull() || width <= 0 || height <= 0)
        return {};
    // Each output pixel covers a proportional source block at least one pixel wide. With 10 source
    // columns and 4 output columns, the blocks are 0..2, 2..5, 5..7 and 7..10. Index 1 survives
    // only if every pixel it covers is 1, and the scan stops at the first 0.
    const int sw = mono.width(), sh = mono.height();
    QImage out(width, height, QImage::Format_Mono);
    if (out.isNull())
        return out;
    // Copying the colour table keeps each index showing the same colour as in the source.
    out.setColorTable(mono.colorTable());
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(std::int64_t(y) * sh / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(std::int64_t(y + 1) * sh / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(std::int64_t(x) * sw / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(std::int64_t(x + 1) * sw / width));
            int bit = 1;
            for (int sy = y0; sy < y1 && bit; ++sy)
                for (int sx = x0; sx < x1 && bit; ++sx)
                    bit &= mono.pixelIndex(sx, sy);
            out.setPixel(x, y, static_cast<uint>(bit));
        }
    }
    return out;
}

PrintResult PrintPictureCopies(const ImageBuffer& picture, int copies, const PrintDocuments& documents)
{
    const QImage image = ImageBufferToQImage(picture);
    if (image.isNull())
        return PrintMemoryError;
    // The shrunk image is reused across copies and rebuilt only when a device gives a different
    // placed size.
    QImage shrunk;
    for (int copy = 1; copy <= copies; ++copy) {
        QPagedPaintDevice* device = documents.begin ? documents.begin(copy) : nullptr;
        if (!device)
            return PrintResourceError;
        const PrintPlacement place = PlacePrintedPicture(image.width(), image.height(), device->width(),
                                                         device->height());
        // Zero sizes come from rejected inputs or from rounding: a 100x1 picture at 50 percent is
        // 0 pixels tall.
        if (place.width <= 0 || place.height <= 0)
            return PrintResourceError;
        const QImage* drawn = &image;
        // Smaller than the picture, a mono picture keeps its black lines.
        if (image.depth() == 1 && place.percent < 100) {
            if (shrunk.size() != QSize(place.width, place.height))
                shrunk = ShrinkMonoBlackOnWhite(image, place.width, place.height);
            if (shrunk.isNull())
                return PrintMemoryError;
            drawn = &shrunk;
        }
        QPainter painter;
        if (!painter.begin(device))
            return PrintResourceError;
        // Pixels are repeated or dropped, never blended: colours stay those of the palette.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // A PDF would otherwise take the picture as a JPEG and blur palette colours.
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        painter.drawImage(QRect(place.x, place.y, place.width, place.height), *drawn);
        if (!painter.end())
            return PrintResourceError;
        // When finish returns false, this copy and every later one are dropped.
        if (documents.finish && !documents.finish(copy))
            return PrintResourceError;
    }
    return PrintDone;
}

// "out.pdf" with copy 2 gives "out-2.pdf", and "out.PDF" with copy 3 gives "out-3.pdf". Only a pdf
// suffix is removed, so "scan.tif" with copy 2 gives "scan.tif-2.pdf".
QString PrintCopyFileName(const QString& path, int copy)
{
    if (copy <= 1)
        return path;
    const QFileInfo info(path);
    QString stem = path;
    if (info.suffix().compare("pdf", Qt::CaseInsensitive) == 0)
        stem.chop(info.suffix().size() + 1);
    return QStringLiteral("%1-%2.pdf").arg(stem).arg(copy);
}

// Matches the trimmed text against each size's key or name, skipping Custom. The first match wins,
// and size is left untouched when nothing matches.
bool PageSizeByName(const QString& name, QPageSize* size)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto sizeId = static_cast<QPageSize::PageSizeId>(id);
        if (sizeId == QPageSize::Custom)
            continue;
        if (QPageSize::key(sizeId).compare(wanted, Qt::CaseInsensitive) == 0 ||
            QPageSize::name(sizeId).compare(wanted, Qt::CaseInsensitive) == 0) {
            *size = QPageSize(sizeId);
            return true;
        }
    }
    return false;
}

// If the buffer's size cannot be read, this reports a memory error.
PrintResult PrintPictureToPdf(const ImageBuffer& picture, const QString& path, const QString& title, int copies,
                              const QPageSize& pageSize)
{
    std::int32_t width = 0, height = 0;
    if (!GetImageBufferInfo(picture, &width, &height, nullptr, nullptr))
        return PrintMemoryError;
    const QPageLayout layout(pageSize, PrintOrientation(width, height), QMarginsF(0, 0, 0, 0));
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> writer;
    PrintDocuments documents;
    // The old writer is released before its file is replaced, because the writer writes into that
    // file. A previous file that was never committed is discarded.
    documents.begin = [&](int copy) -> QPagedPaintDevice* {
        writer.reset();
        file = std::make_unique<QSaveFile>(PrintCopyFileName(path, copy));
        if (!file->open(QIODevice::WriteOnly))
            return nullptr;
        writer = std::make_unique<QPdfWriter>(file.get());
        writer->setResolution(1200);
        writer->setTitle(title);
        writer->setCreator(QStringLiteral("Vexley"));
        if (!writer->setPageLayout(layout))
            return nullptr;
        return writer.get();
    };
    // Releasing the writer first means nothing writes to the file after commit. Commit writes the
    // finished file in place of the named path.
    documents.finish = [&](int) {
        writer.reset();
        return file->commit();
    };
    return PrintPictureCopies(picture, copies, documents);
}
