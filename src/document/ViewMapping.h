// Mapping between the task window's client area and the picture at a zoom.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::array<int, 10> ZoomTable = {10, 20, 25, 50, 75, 100, 200, 400, 800, 1600};
inline constexpr int ZoomIndex100 = 5;

int ZoomPercent(int zoomIndex);

struct ViewState {
    int zoomIndex = ZoomIndex100;
    int scrollX = 0;  // picture column at the client's left edge
    int scrollY = 0;  // picture row at the client's top edge
};

struct ViewPoint {
    int x = 0, y = 0;
    bool operator==(const ViewPoint&) const = default;
};

// picture = client * 100 / zoom + scroll; no arithmetic at 100 percent.
ViewPoint ClientToPicture(const ViewState& view, int clientX, int clientY);
// client = (picture - scroll) * zoom / 100.
ViewPoint PictureToClient(const ViewState& view, int pictureX, int pictureY);
int ScaleToScreen(const ViewState& view, int length);
int ScaleToPicture(const ViewState& view, int length);

// The range of one scroll bar: max = ScaleToPicture(ScaleToScreen(picture) - client).
int ScrollRange(const ViewState& view, int pictureLength, int clientLength);

// Device pixels and the logical units of a window at a scale factor (ratio). The view
// works in device pixels of the client area; widgets and mouse events come in logical
// units. A small tolerance absorbs the rounding of positions the platform divided.
int DeviceFloor(double logical, double ratio);
int DeviceCeil(double logical, double ratio);
// The logical span [first, last) that covers device pixels [device0, device1), given
// the logical place of device 0 (offset) at the ratio.
int LogicalFloor(int device, double ratio, double offset = 0);
int LogicalCeil(int device, double ratio, double offset = 0);

enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom };
// Returns the new position, clamped to 0..max: a line is one picture pixel, a page max / 8.
int ScrollPosition(int position, int max, ScrollRequest request, int thumb = 0);
