// The pixel work of the filter library: the catalogue of operations (the filters,
// Adjust and Darkroom) and running one of them over a picture through libvips.
#pragma once

#include "image/ImageBuffer.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <string>
#include <vector>

namespace vips {
class VImage;
}

namespace filters {

struct ParamDef {
    const char* key;
    const char* label;
    double def, min, max;
    int decimals;
};

// in is top-down, 1 band (grey) or 3 bands (sRGB), unsigned char; scale is the
// preview's size against the picture's, by which lengths in pixels shrink. Any
// band format may come back.
using OperationRun = vips::VImage (*)(const vips::VImage& in, const double* values, double scale);

struct OperationDef {
    const char* name;  // for vexley-cli
    const char* title; // for menus and windows
    const char* group;
    std::vector<ParamDef> params;
    bool colourOnly;   // nothing to do on a grey picture
    OperationRun run;
    // Each band on its own, and the same on the picture upside down: such work
    // runs on the rows as they lie, without reordering bands or rows.
    bool bandwise = false;
};

// Sorted by title, so the flat menu is alphabetical.
const std::vector<OperationDef>& Filters();
const OperationDef& AdjustOperation();
const OperationDef& DarkroomOperation();
// A filter, or "adjust" or "darkroom"; null when unknown.
const OperationDef* FindOperation(const std::string& name);

std::vector<double> Defaults(const OperationDef& op);
// Clamps each value into its range (integers rounded); returns the notes.
QStringList ClampValues(const OperationDef& op, std::vector<double>& values);

// Progress of a long run: percent written by the worker, cancel read by it.
struct Progress {
    std::atomic<int> percent{0};
    std::atomic<bool> cancel{false};
};

enum ApplyResult : int { ApplyDone = 0, ApplyFailed = 1, ApplyNoMemory = 3 };

// Runs the operation over the whole picture, replacing it on success; a failure or
// cancel leaves it as it was. Palette and mono pictures are filtered as true colour
// and mapped back to their palette; grey pictures stay grey; 32-bit pictures keep
// their alpha.
ApplyResult ApplyOperation(const OperationDef& op, const std::vector<double>& values, ImageBuffer& picture,
                           Progress* progress = nullptr);

// A copy of the picture no larger than maxWidth by maxHeight, for previews, as RGB888
// (grey as Grayscale8); scale is its size against the picture's.
QImage PreviewSource(const ImageBuffer& picture, int maxWidth, int maxHeight, double* scale);
// The operation over a preview source, null on failure.
QImage RunOnPreview(const OperationDef& op, const std::vector<double>& values, const QImage& source, double scale);

// What vips said about the last failure.
QString LastError();

void InitialiseVips();

} // namespace filters
