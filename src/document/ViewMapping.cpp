/*
 * Maps client-area coordinates and lengths to picture coordinates and back at one of ten zoom
 * steps, rounds between logical and device pixels at a scale factor, and works out scroll-bar
 * ranges and positions. Each view conversion gets its percentage through ZoomPercent, so a zoom
 * index outside the table is clamped first. At 100 percent the conversions skip the arithmetic and
 * map one to one.
 */
#include "document/ViewMapping.h"

#include <algorithm>
#include <cmath>

int ZoomPercent(int zoomIndex)
{
    // Clamping to 0..9 keeps the index inside the ten-entry table: index 12 reads 1600 and index
    // -3 reads 10.
    return ZoomTable[static_cast<std::size_t>(std::clamp(zoomIndex, 0, 9))];
}

ViewPoint ClientToPicture(const ViewState& view, int clientX, int clientY)
{
    const int z = ZoomPercent(view.zoomIndex);
    if (z == 100)
        return {clientX + view.scrollX, clientY + view.scrollY};
    // Integer division truncates: at 200 percent with scrollX 10, client x 5 gives 5 * 100 / 200 =
    // 2, plus 10 = 12.
    return {clientX * 100 / z + view.scrollX, clientY * 100 / z + view.scrollY};
}

ViewPoint PictureToClient(const ViewState& view, int pictureX, int pictureY)
{
    const int z = ZoomPercent(view.zoomIndex);
    if (z == 100)
        return {pictureX - view.scrollX, pictureY - view.scrollY};
    return {(pictureX - view.scrollX) * z / 100, (pictureY - view.scrollY) * z / 100};
}

int ScaleToScreen(const ViewState& view, int length)
{
    const int z = ZoomPercent(view.zoomIndex);
    // The 64-bit product keeps a long length times 1600 from overflowing int before the division.
    return z == 100 ? length : static_cast<int>(static_cast<std::int64_t>(length) * z / 100);
}

int ScaleToPicture(const ViewState& view, int length)
{
    const int z = ZoomPercent(view.zoomIndex);
    return z == 100 ? length : static_cast<int>(static_cast<std::int64_t>(length) * 100 / z);
}

namespace {
constexpr double DeviceTolerance = 1e-4;
}

int DeviceFloor(double logical, double ratio)
{
    // The tolerance lets a product that floating-point error leaves just under a whole number,
    // such as 2.99995, still floor to 3.
    return static_cast<int>(std::floor(logical * ratio + DeviceTolerance));
}

int DeviceCeil(double logical, double ratio)
{
    return static_cast<int>(std::ceil(logical * ratio - DeviceTolerance));
}

int LogicalFloor(int device, double ratio, double offset)
{
    return static_cast<int>(std::floor(device / ratio + offset + DeviceTolerance));
}

int LogicalCeil(int device, double ratio, double offset)
{
    return static_cast<int>(std::ceil(device / ratio + offset - DeviceTolerance));
}

int ScrollRange(const ViewState& view, int pictureLength, int clientLength)
{
    // A 1000-pixel picture at 200 percent in a 600-pixel client gives (2000 - 600) / 2 = 700. When
    // the picture fits, the result is negative, and ScrollPosition turns that into a range of 0.
    return ScaleToPicture(view, ScaleToScreen(view, pictureLength) - clientLength);
}

int ScrollPosition(int position, int max, ScrollRequest request, int thumb)
{
    int next = position;
    switch (request) {
    case ScrollRequest::LineUp: next = position - 1; break;
    case ScrollRequest::LineDown: next = position + 1; break;
    case ScrollRequest::PageUp: next = position - max / 8; break;
    case ScrollRequest::PageDown: next = position + max / 8; break;
    case ScrollRequest::ThumbPosition:
    case ScrollRequest::ThumbTrack: next = thumb; break;
    case ScrollRequest::Top: next = 0; break;
    case ScrollRequest::Bottom: next = max; break;
    }
    // std::max keeps the upper bound no lower than 0, as std::clamp requires, so a negative range
    // pins the position to 0.
    return std::clamp(next, 0, std::max(max, 0));
}
