// The picture as Qt sees it: QImage views and QPainter surfaces. Kept apart from
// ImageBuffer.cpp so that programs which only read, convert and write pictures do
// not load Qt's GUI library.
#include "image/ImageBuffer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cstring>

int ScreenColourDepth()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return 24;
    const int depth = screen->depth();
    return depth >= 9 ? 24 : depth;
}

QImage ImageBufferToQImage(const ImageBuffer& image)
{
    if (!IsWellFormedImage(image))
        return {};
    const std::uint8_t* dib = image.Data();
    const std::int32_t width = ImageWidth(dib);
    const std::int32_t height = ImageHeight(dib);
    const int depth = ImageDepth(dib);

    QImage::Format format;
    switch (depth) {
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_ARGB32; break;
    case 1: format = QImage::Format_Mono; break;
    default: format = QImage::Format_Indexed8; break;
    }
    QImage out(width, height, format);
    if (out.isNull())
        return out;
    if (depth <= 8) {
        const int count = 1 << depth;
        QList<QRgb> table(count);
        const std::uint8_t* pal = ImagePalette(dib);
        for (int i = 0; i < count; ++i)
            table[i] = qRgb(pal[i * 4 + 2], pal[i * 4 + 1], pal[i * 4 + 0]);
        out.setColorTable(table);
    }
    // Rows are stored bottom-up in the buffer and top-down in QImage. Mono rows
    // are most significant bit first in both, and 32-bit rows are B, G, R, A
    // bytes, which is ARGB32 on a little-endian machine.
    const std::size_t rowBytes = std::size_t((std::uint64_t(depth) * std::uint64_t(width) + 7) / 8);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = ImageRowAddress(dib, y);
        std::uint8_t* d = out.scanLine(y);
        if (depth == 4) {
            for (std::int32_t x = 0; x < width; ++x)
                d[x] = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
        } else {
            std::memcpy(d, s, rowBytes);
        }
    }
    return out;
}

void DrawImageBuffer(QPainter& painter, int x, int y, const ImageBuffer& image)
{
    const QImage picture = ImageBufferToQImage(image);
    if (!picture.isNull())
        painter.drawImage(QPoint(x, y), picture);
}

ImageBuffer ImageFromQImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return {};
    const std::int32_t width = argb.width(), height = argb.height();
    // An alpha of 0 everywhere is an unused byte, not a picture no one can see.
    bool opaque = true, invisible = true;
    for (std::int32_t y = 0; y < height && (opaque || invisible); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
            opaque = opaque && qAlpha(row[x]) == 255;
            invisible = invisible && qAlpha(row[x]) == 0;
        }
    }
    const int depth = opaque || invisible ? 24 : 32;
    ImageBuffer picture = CreateImageBufferNoPalette(width, height, depth);
    if (!picture)
        return {};
    std::uint8_t* dib = picture.Data();
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint8_t* d = ImageRowAddress(dib, y);
        if (depth == 32) {
            // ARGB32 is B, G, R, A bytes on a little-endian machine: the buffer's order.
            std::memcpy(d, s, std::size_t(width) * 4);
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x, d += 3) {
            d[0] = static_cast<std::uint8_t>(qBlue(s[x]));
            d[1] = static_cast<std::uint8_t>(qGreen(s[x]));
            d[2] = static_cast<std::uint8_t>(qRed(s[x]));
        }
    }
    return picture;
}

int OpenDrawingSurface(std::int32_t width, std::int32_t height, DrawingSurface& surface)
{
    surface.painter.reset();
    surface.image.reset();
    surface.buffer = CreateImageBuffer(width, height, nullptr, 24);
    if (!surface.buffer)
        return 0;
    // The surface keeps the buffer's byte order (blue, green, red) so that closing
    // it is a copy of whole rows.
    auto image = std::make_unique<QImage>(width, height, QImage::Format_BGR888);
    if (image->isNull()) {
        CloseDrawingSurface(surface, 0);
        return 0;
    }
    image->fill(Qt::black);
    surface.image = std::move(image);
    surface.painter = std::make_unique<QPainter>();
    if (!surface.painter->begin(surface.image.get())) {
        CloseDrawingSurface(surface, 0);
        return 0;
    }
    surface.rect = PixelRect{0, 0, width, height};
    return 1;
}

ImageBuffer CloseDrawingSurface(DrawingSurface& surface, int keep)
{
    if (surface.painter) {
        if (surface.painter->isActive())
            surface.painter->end();
        surface.painter.reset();
    }
    if (surface.image && surface.buffer && !surface.image->isNull()) {
        std::uint8_t* dib = surface.buffer.Data();
        const std::int32_t height = ImageHeight(dib);
        const std::size_t rowBytes = std::size_t(ImageWidth(dib)) * 3;
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(ImageRowAddress(dib, y), surface.image->constScanLine(y), rowBytes);
    }
    surface.image.reset();
    surface.rect = PixelRect{};
    ImageBuffer buffer = std::move(surface.buffer);
    surface.buffer.Reset();
    if (!(keep & 1))
        buffer.Reset();
    return buffer;
}
