/*
 * Runs a catalogue of image filters over pictures held as bottom-up BGR(A), grey or paletted
 * buffers, using libvips. ApplyOperation expands paletted pictures, WrapPicture turns the buffer
 * into a vips image, RunOn applies the operation to the colour bands while keeping any alpha, and
 * vips_sink_disc drives WriteRows to fill a new buffer, which is then mapped back to the palette
 * if needed. PreviewSource makes a small QImage once, and RunOnPreview reruns an operation on it
 * with a scale so that sizes given in pixels shrink with it. Every public entry calls
 * InitialiseVips first. Failures leave their text in lastError.
 */
#include "filters/FilterEngine.h"

#include <vips/vips8>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

using vips::VImage;
using vips::VOption;

namespace filters {
namespace {

// Set on every vips failure path and never cleared on success, so LastError returns the text of
// the most recent failure even after later successful runs.
QString lastError;

// A fresh option set for each vips call. Its set() returns the same object, so options chain in
// one expression.
VOption* Opt()
{
    return VImage::option();
}

// A 256-entry table per band, for the point operations vips maps in one pass.
template <typename F>
VImage MakeLut(int bands, F f)
{
    // Entry (i, b) sits at i * bands + b, which is the layout of a 256 x 1 image with that many
    // bands. Results are rounded and clamped, so f returning 300.4 stores 255 and -3 stores 0.
    std::vector<std::uint8_t> table(256 * bands);
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < bands; ++b)
            table[i * bands + b] = static_cast<std::uint8_t>(std::clamp(std::lround(f(b, double(i))), 0L, 255L));
    // The table is copied into the vips image, so the local vector may go out of scope. A null
    // result throws VError, which the entry points catch.
    VipsImage* lut = vips_image_new_from_memory_copy(table.data(), table.size(), 256, 1, bands, VIPS_FORMAT_UCHAR);
    if (!lut)
        throw vips::VError();
    return VImage(lut);
}

// Grey becomes three equal bands tagged sRGB. Anything with three or more bands comes back as it
// is.
VImage AsColour(const VImage& in)
{
    if (in.bands() >= 3)
        return in;
    return VImage::bandjoin({in, in, in}).copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage Uchar(const VImage& in)
{
    return in.format() == VIPS_FORMAT_UCHAR ? in : (in + 0.5).cast(VIPS_FORMAT_UCHAR);
}

// ---- Blur ----

VImage GaussianBlur(const VImage& in, const double* p, double scale)
{
    // The preview scale shrinks the radius. Below 0.2 the picture is returned unchanged.
    const double sigma = p[0] * scale;
    return sigma < 0.2 ? in : in.gaussblur(sigma);
}

VImage BoxBlur(const VImage& in, const double* p, double scale)
{
    // Negative radii become 0. A radius of 3 at preview scale 0.25 gives 0.75, which rounds to 1
    // and makes a 3-wide mask.
    const int radius = std::max(0, int(std::lround(p[0] * scale)));
    if (radius == 0)
        return in;
    const int size = 2 * radius + 1;
    std::vector<double> ones(size, 1.0);
    // A single row of ones with scale equal to its length takes the mean. convsep runs it across
    // and then down.
    VImage mask = VImage::new_matrix(size, 1, ones.data(), size);
    mask.set("scale", double(size));
    return in.convsep(mask, Opt()->set("precision", VIPS_PRECISION_INTEGER));
}

VImage MotionBlur(const VImage& in, const double* p, double scale)
{
    // `length | 1` makes the size odd, so the kernel has a centre cell: 15 stays 15 and 16 becomes
    // 17.
    const int length = std::max(1, int(std::lround(p[0] * scale)));
    if (length < 2)
        return in;
    const double angle = p[1] * M_PI / 180.0;
    const int size = length | 1;
    std::vector<double> cells(size * size, 0.0);
    const double c = (size - 1) / 2.0;
    int count = 0;
    // The kernel is a line through the middle at the angle, one cell per step.
    for (int i = 0; i < size * 2; ++i) {
        // Twice as many samples as cells run t from -(size-1)/2 to +(size-1)/2, so the line has no
        // gaps. y subtracts because rows grow downward. At size 15 and angle 0, x runs 0 to 14 on
        // row 7, lighting 15 cells.
        const double t = (i / double(size * 2 - 1) - 0.5) * (size - 1);
        const int x = int(std::lround(c + t * std::cos(angle)));
        const int y = int(std::lround(c - t * std::sin(angle)));
        double& cell = cells[y * size + x];
        if (cell == 0.0) {
            cell = 1.0;
            ++count;
        }
    }
    // The scale is the count of distinct lit cells, so the result is their average.
    VImage mask = VImage::new_matrix(size, size, cells.data(), size * size);
    mask.set("scale", double(count));
    return in.conv(mask, Opt()->set("precision", VIPS_PRECISION_INTEGER));
}

// The amount and centre are fractions of the picture, so the preview scale is not used. The
// original plus 7 enlarged layers are averaged.
VImage ZoomBlur(const VImage& in, const double* p, double)
{
    const double amount = p[0] / 100.0;
    const double cx = in.width() * p[1] / 100.0, cy = in.height() * p[2] / 100.0;
    constexpr int steps = 8;
    std::vector<VImage> layers{in};
    // Each layer is the picture enlarged about the centre, computed only where it
    // covers the picture.
    for (int i = 1; i < steps; ++i) {
        // Amount 20 gives s from 1 up to 1.2 in steps of 0.2/7.
        const double s = 1.0 + amount * i / (steps - 1);
        // The offset cx - cx*s maps (cx, cy) onto itself, so the zoom centre stays put. oarea
        // keeps the output the size of the input.
        VImage scaled = in.affine({s, 0, 0, s}, Opt()
                                                     ->set("oarea", std::vector<int>{0, 0, in.width(), in.height()})
                                                     ->set("odx", cx - cx * s)
                                                     ->set("ody", cy - cy * s)
                                                     ->set("extend", VIPS_EXTEND_COPY));
        layers.push_back(scaled);
    }
    return VImage::sum(layers) / double(steps);
}

// ---- Sharpen ----

VImage Sharpen(const VImage& in, const double* p, double scale)
{
    // One Amount drives both sharpen slopes, m2 at 3 times it and m1 at half of it. Sigma scales
    // with the preview and never goes below 0.3.
    VImage out = in.sharpen(Opt()->set("sigma", std::max(0.3, p[1] * scale))->set("m2", p[0] * 3.0)->set("m1", p[0] * 0.5));
    // The result is brought back to B_W or sRGB, so later steps and RunOn get the interpretation
    // they expect.
    const VipsInterpretation back = in.bands() == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    return out.interpretation() == back ? out : out.colourspace(back);
}

VImage UnsharpMask(const VImage& in, const double* p, double scale)
{
    const double sigma = p[0] * scale;
    if (sigma < 0.2 || p[1] == 0)
        return in;
    // Signed 16-bit values keep negative differences, so darkening detail survives alongside
    // brightening detail.
    VImage detail = in.cast(VIPS_FORMAT_SHORT) - in.gaussblur(sigma).cast(VIPS_FORMAT_SHORT);
    // Differences smaller in size than the threshold become 0, so faint texture is not boosted.
    if (p[2] > 0)
        detail = (detail.abs() >= p[2]).ifthenelse(detail, 0);
    // Amount 150 on a pixel of 120 whose blur is 110 gives 120 + 10 × 1.5 = 135.
    return in + detail * (p[1] / 100.0);
}

// ---- Edges ----

VImage Sobel(const VImage& in, const double*, double)
{
    return in.sobel();
}

VImage Canny(const VImage& in, const double* p, double scale)
{
    // Edges of the brightness: one band is a third of the work of three.
    VImage grey = in.bands() == 1 ? in : in.colourspace(VIPS_INTERPRETATION_B_W);
    // Rendered into memory once, because max() scans the whole image and the stretch reads it
    // again; without this, canny would be computed twice.
    VImage edges = grey.canny(Opt()->set("sigma", std::max(0.3, p[0] * scale))).copy_memory();
    // Gradient magnitudes come as floats; stretch them over the full range.
    const double top = edges.max();
    // A peak of 40 gives a factor of 6.375. An all-zero result is left as it is.
    if (top > 0)
        edges = edges * (255.0 / top);
    return in.bands() == 1 ? edges : VImage::bandjoin({edges, edges, edges});
}

VImage Emboss(const VImage& in, const double* p, double)
{
    // A slope towards the light: cells on the lit side add, the others take away.
    const double angle = p[0] * M_PI / 180.0, depth = p[1];
    // Each cell is the rounded projection of its offset from the centre onto the light direction.
    // The expression is odd about the centre, so the cells sum to 0 and flat areas land at 128. At
    // 135°, the top-left cell is 1, the bottom-right is -1 and the centre is 0.
    double cells[9];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            cells[y * 3 + x] = std::round((x - 1) * std::cos(angle) - (y - 1) * std::sin(angle));
    VImage mask = VImage::new_matrix(3, 3, cells, 9);
    VImage grey = in.bands() == 1 ? in : in.colourspace(VIPS_INTERPRETATION_B_W);
    VImage relief = grey.conv(mask, Opt()->set("precision", VIPS_PRECISION_FLOAT)) * depth + 128.0;
    return in.bands() == 1 ? relief : VImage::bandjoin({relief, relief, relief});
}

// ---- Noise ----

int OddSize(double value)
{
    // At least 3 and always odd: 4 becomes 5, and 2 becomes 3.
    return std::max(3, int(std::lround(value)) | 1);
}

VImage Median(const VImage& in, const double* p, double)
{
    return in.median(OddSize(p[0]));
}

VImage ReduceNoise(const VImage& in, const double* p, double)
{
    // Strength 60 gives 0.4 of the input plus 0.6 of its 3x3 median.
    const double s = p[0] / 100.0;
    return in * (1.0 - s) + in.median(3) * s;
}

VImage AddNoise(const VImage& in, const double* p, double)
{
    // Amount 100 gives a sigma of 64. The seed comes from a parameter, so the same settings give
    // the same noise.
    const double sigma = p[0] * 0.64;
    const int seed = int(p[2]);
    if (sigma <= 0)
        return in;
    auto noise = [&](int n) {
        return VImage::gaussnoise(in.width(), in.height(), Opt()->set("sigma", sigma)->set("mean", 0.0)->set("seed", seed + n));
    };
    // A one-band noise image added to a multi-band one lands equally in every band, which gives
    // the mono mode.
    if (in.bands() == 1 || p[1] >= 0.5)
        return in + noise(0);
    // Gaussian noise is dear to make: the other channels take it mirrored, which
    // looks as random and costs a copy.
    VImage n = noise(0);
    // The first band gets the noise as made, the second a left-right mirror, and the third an
    // upside-down one.
    return in + VImage::bandjoin({n, n.fliphor(), n.flipver()});
}

// ---- Artistic ----

VImage Pixelate(const VImage& in, const double* p, double scale)
{
    // Cells scale with the preview. Below 2 the picture is unchanged.
    const int cell = std::max(1, int(std::lround(p[0] * scale)));
    if (cell < 2)
        return in;
    // Whole cells from the top-left; the last cells are averages of what lies there.
    const int across = (in.width() + cell - 1) / cell, down = (in.height() + cell - 1) / cell;
    // A width of 100 with cell 8 gives 13 cells, so 104 columns with copies of the edge column.
    // The shrink averages each block, the zoom repeats it and the crop restores 100.
    VImage padded = in.embed(0, 0, across * cell, down * cell, Opt()->set("extend", VIPS_EXTEND_COPY));
    VImage blocks = padded.shrink(cell, cell);
    return blocks.zoom(cell, cell).extract_area(0, 0, in.width(), in.height());
}

VImage Posterize(const VImage& in, const double* p, double)
{
    // A one-band table is applied to every band. With 4 levels the step is 85: v = 100 lands in
    // band 1 and gives 85, and 255 lands in band 3 and gives 255.
    const int levels = std::max(2, int(std::lround(p[0])));
    return in.maplut(MakeLut(1, [&](int, double v) {
        const double step = 255.0 / (levels - 1);
        return std::floor(v * levels / 256.0) * step;
    }));
}

VImage Solarize(const VImage& in, const double* p, double)
{
    const double t = p[0];
    // At a threshold of 128, 200 becomes 55 while 100 stays 100.
    return in.maplut(MakeLut(1, [&](int, double v) { return v >= t ? 255.0 - v : v; }));
}

VImage Threshold(const VImage& in, const double* p, double)
{
    VImage grey = in.bands() == 1 ? in : in.colourspace(VIPS_INTERPRETATION_B_W);
    // The comparison yields 255 or 0, so the result is pure black and white.
    VImage bw = grey >= p[0];
    return in.bands() == 1 ? bw : VImage::bandjoin({bw, bw, bw});
}

VImage Invert(const VImage& in, const double*, double)
{
    return in.invert();
}

VImage Equalize(const VImage& in, const double*, double)
{
    return in.hist_equal();
}

VImage AutoLevels(const VImage& in, const double* p, double)
{
    // The low and high percentiles come from each band separately, so every band is stretched on
    // its own.
    std::vector<double> a, b;
    for (int band = 0; band < in.bands(); ++band) {
        VImage one = in.extract_band(band);
        // The darkest and brightest values once the clipped share is set aside.
        const int low = one.percent(p[0]);
        const int high = one.percent(100.0 - p[0]);
        // At least 1, so a flat band does not divide by zero.
        const double span = std::max(1, high - low);
        a.push_back(255.0 / span);
        b.push_back(-low * 255.0 / span);
    }
    // Low maps to 0 and high to 255: low 20 and high 220 give a = 1.275 and b = -25.5. Values
    // outside that range are brought to unsigned chars in RunOn.
    return in.linear(a, b);
}

VImage OilPaint(const VImage& in, const double* p, double scale)
{
    // The size is odd and at least 3: a radius of 3 gives a 7-wide median.
    const int size = std::max(1, int(std::lround(p[0] * scale))) * 2 + 1;
    const int levels = std::max(2, int(std::lround(p[1])));
    VImage smooth = in.median(size);
    return smooth.maplut(MakeLut(1, [&](int, double v) {
        const double step = 255.0 / (levels - 1);
        // Rounding rather than flooring keeps 0 and 255 as levels. With 24 levels the step is
        // about 11.09.
        return std::round(v / step) * step;
    }));
}

// A falloff of 1 in the middle to (1 - strength) at the reach, by the square of
// the distance from the middle. It is smooth, so it is worked out on a small grid
// and enlarged.
VImage Falloff(int width, int height, double strength, double reach)
{
    // The grid is between 2 and 128 on each side. A 4000 x 3000 picture is worked out on 128 x 128
    // and enlarged.
    const int gw = std::max(2, std::min(width, 128)), gh = std::max(2, std::min(height, 128));
    VImage xy = VImage::xyz(gw, gh);
    const double cx = (gw - 1) / 2.0, cy = (gh - 1) / 2.0;
    // Each axis runs from -1 to 1, so the falloff is an ellipse that matches the picture's shape.
    VImage d = (xy - std::vector<double>{cx, cy}) / std::vector<double>{std::max(cx, 0.5), std::max(cy, 0.5)};
    VImage r2 = d[0] * d[0] + d[1] * d[1];
    // The reach is floored at 0.01 so it never divides by zero. At strength 0.6 and reach 1, the
    // middle of an edge (r² = 1) gives 0.4 and a corner (r² = 2) would give -0.2.
    VImage f = 1.0 - r2 * (strength / std::max(0.01, reach * reach));
    // Negatives become 0. The small grid is rendered once before the enlargement reads it many
    // times.
    f = (f > 0.0).ifthenelse(f, 0.0).copy_memory();
    if (gw == width && gh == height)
        return f;
    // Scales of (width-1)/(gw-1) and (height-1)/(gh-1) land the last grid pixel on the last
    // picture pixel.
    return f.affine({double(width - 1) / (gw - 1), 0, 0, double(height - 1) / (gh - 1)},
                    Opt()->set("oarea", std::vector<int>{0, 0, width, height})->set("extend", VIPS_EXTEND_COPY));
}

VImage Vignette(const VImage& in, const double* p, double)
{
    return in * Falloff(in.width(), in.height(), p[0] / 100.0, p[1] / 100.0);
}

VImage Greyscale(const VImage& in, const double*, double)
{
    // Greyscale is marked colourOnly, so it always gets three bands. RunOn turns the three equal
    // bands back into one for a grey source.
    VImage grey = in.colourspace(VIPS_INTERPRETATION_B_W);
    return VImage::bandjoin({grey, grey, grey});
}

VImage Sepia(const VImage& in, const double* p, double)
{
    const double s = p[0] / 100.0;
    double m[9] = {0.393, 0.769, 0.189, 0.349, 0.686, 0.168, 0.272, 0.534, 0.131};
    // Indices 0, 4 and 8 are the diagonal, so s = 0 gives the identity and s = 1 the full sepia
    // matrix. At s = 0.5 the red row is 0.6965, 0.3845, 0.0945.
    for (int i = 0; i < 9; ++i)
        m[i] = m[i] * s + (i % 4 == 0 ? 1.0 - s : 0.0);
    return in.recomb(VImage::new_matrix(3, 3, m, 9));
}

VImage Saturate(const VImage& in, double factor, double hueShift, double lightness)
{
    VImage lch = in.colourspace(VIPS_INTERPRETATION_LCH);
    // In LCh, L gains the lightness, C is multiplied by the factor, and h gains the hue shift in
    // degrees.
    lch = lch.linear({1.0, factor, 1.0}, {lightness, 0.0, hueShift});
    return lch.colourspace(VIPS_INTERPRETATION_sRGB);
}

VImage Vivid(const VImage& in, const double* p, double)
{
    return Saturate(in, 1.0 + p[0] / 100.0, 0.0, 0.0);
}

// ---- Adjust ----

VImage Adjust(const VImage& in, const double* p, double)
{
    const double brightness = p[0], contrast = p[1], gamma = p[2];
    const double hue = p[3], saturation = p[4], lightness = p[5];
    const double balance[3] = {p[6], p[7], p[8]};
    const double black = p[9], white = std::max(p[9] + 1, p[10]), midtones = p[11];
    // Contrast 50 gives 2, contrast 100 gives 100 through the floor of 1, and contrast -50 gives
    // 0.5.
    const double contrastFactor = contrast >= 0 ? 100.0 / std::max(1.0, 100.0 - contrast) : (100.0 + contrast) / 100.0;
    const int bands = in.bands();
    // One table per band, so the picture costs a single lookup per pixel. White is kept at least
    // one above black, so the levels step always divides by a positive number: black 200 with
    // white 100 uses 201.
    VImage out = in.maplut(MakeLut(bands, [&](int band, double v) {
        double x = std::clamp((v - black) / (white - black), 0.0, 1.0);
        x = std::pow(x, 1.0 / midtones);
        x = std::pow(x, 1.0 / gamma) * 255.0;
        x += brightness * 1.275;
        // v = 128 with neutral levels and gamma, brightness 20 (+25.5) and contrast 50 gives
        // (153.5 - 127.5) × 2 + 127.5 = 179.5.
        x = (x - 127.5) * contrastFactor + 127.5;
        if (bands == 3)
            x += balance[band] * 0.64;
        return x;
    }));
    // Hue, saturation and lightness need LCh, so the two colour-space conversions are made only
    // when one of them is set.
    if (hue == 0 && saturation == 0 && lightness == 0)
        return out;
    // Grey has only lightness: 100 adds 255.
    if (bands == 1)
        return out.linear(1.0, lightness * 2.55);
    // Tagged sRGB so the conversion into LCh starts from sRGB. Here lightness is added in LCh
    // units, unlike the grey path.
    return Saturate(out.copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB)), 1.0 + saturation / 100.0, hue,
                    lightness);
}

// ---- Darkroom ----

VImage Darkroom(const VImage& in, const double* p, double scale)
{
    const double exposure = p[0], temperature = p[1], tint = p[2], shadows = p[3], highlights = p[4];
    const double vibrance = p[5], clarity = p[6], vignette = p[7], grain = p[8];
    const int toning = int(std::lround(p[9]));
    const double toningStrength = p[10] / 100.0;

    // The darkroom is not marked colourOnly, so grey arrives as one band and is widened here.
    // RunOn turns three bands back into grey for a grey source.
    VImage rgb = AsColour(in).copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Exposure and white balance act on linear light, one channel at a time: vips
    // works the 256 values of each through and the picture is mapped once.
    if (exposure != 0 || temperature != 0 || tint != 0) {
        // The gain is in stops: +1 EV doubles the linear light.
        const double gain = std::pow(2.0, exposure);
        // A 256-entry, 3-band identity ramp is taken to linear scRGB and scaled per channel, then
        // brought back. Temperature 100 makes red ×1.5 and blue ×0.5, and tint 100 makes green
        // ×0.5.
        VImage table = VImage::identity(Opt()->set("bands", 3))
                           .copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                           .colourspace(VIPS_INTERPRETATION_scRGB)
                           .linear({gain * (1 + temperature / 200.0), gain * (1 - tint / 200.0),
                                    gain * (1 - temperature / 200.0)},
                                   {0.0, 0.0, 0.0})
                           .colourspace(VIPS_INTERPRETATION_sRGB)
                           .cast(VIPS_FORMAT_UCHAR)
                           .copy_memory();
        rgb = rgb.maplut(table).copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }
    // When no Lab stage is active, the two Lab conversions are skipped entirely.
    const bool tones = shadows != 0 || highlights != 0 || clarity != 0 || vibrance != 0 || vignette > 0 || grain > 0 ||
                       (toning > 0 && toningStrength > 0);
    if (!tones)
        return rgb;
    VImage lab = rgb.colourspace(VIPS_INTERPRETATION_LAB);
    VImage l = lab[0], a = lab[1], b = lab[2];

    // Shadows lift the dark end and highlights the bright end, each by a curve that
    // leaves the other end alone.
    if (shadows != 0 || highlights != 0) {
        VImage t = (l / 100.0).linear(1.0, 0.0);
        // Shadows 100 adds 30 at L = 0 and 7.5 at L = 50. Highlights act with the mirror-image
        // weight t².
        VImage dark = (1.0 - t) * (1.0 - t), bright = t * t;
        l = l + dark * (shadows * 0.3) + bright * (highlights * 0.3);
    }
    if (clarity != 0) {
        // The scale cancels out except when it is under 1e-3, so sigma is 1/80 of the longer side
        // of whichever image arrives, and at least 1. A 4000-pixel side gives 50.
        const double sigma = std::max(1.0, std::max(in.width(), in.height()) / (80.0 * std::max(scale, 1e-3)) * scale);
        // Local contrast wants a wide, smooth blur, not an exact one.
        l = l + (l - l.gaussblur(sigma, Opt()->set("precision", VIPS_PRECISION_APPROXIMATE))) * (clarity / 100.0);
    }
    if (vibrance != 0) {
        // Muted colours gain more than vivid ones: the gain falls with the square of
        // the chroma and is gone at a chroma of 100.
        VImage muted = 1.0 - (a * a + b * b) / 10000.0;
        VImage weight = 1.0 + (vibrance / 100.0) * (muted > 0.0).ifthenelse(muted, 0.0);
        a = a * weight;
        b = b * weight;
    }
    if (toning > 0 && toningStrength > 0) {
        // Row 0 stands for "none" and is never used because toning must be above 0. Rows 1 to 3
        // are the a, b targets the colour is blended towards: at strength 0.6, sepia gives a =
        // 0.4a + 3.6.
        static const double tones[4][2] = {{0, 0}, {6, 22}, {-8, -24}, {12, -6}};
        a = a * (1 - toningStrength) + tones[toning][0] * toningStrength;
        b = b * (1 - toningStrength) + tones[toning][1] * toningStrength;
    }
    if (vignette > 0)
        l = l * Falloff(in.width(), in.height(), vignette / 100.0, 1.0);
    // Grain 100 gives a sigma of 10 L units. The fixed seed makes the grain the same on every run
    // at a given size.
    if (grain > 0)
        l = l + VImage::gaussnoise(in.width(), in.height(), Opt()->set("sigma", grain / 10.0)->set("mean", 0.0)->set("seed", 7));
    // Tagged LAB so the conversion knows its source.
    lab = VImage::bandjoin({l, a, b}).copy(Opt()->set("interpretation", VIPS_INTERPRETATION_LAB));
    return lab.colourspace(VIPS_INTERPRETATION_sRGB);
}

// ---- Catalogue ----

std::vector<OperationDef> MakeFilters()
{
    // Each entry gives a name, title, group, parameters (key, label, default, min, max, decimals),
    // colourOnly, and the function. A trailing true sets bandwise: ApplyOperation then works on
    // the rows as they lie, bottom-up and in BGR order, with no flip or band swap. It suits
    // operations whose result depends on neither band order nor row direction.
    std::vector<OperationDef> list = {
        {"gaussian-blur", "Gaussian Blur", "Blur", {{"sigma", "Radius (sigma)", 2, 0.3, 100, 1}}, false, GaussianBlur, true},
        {"box-blur", "Box Blur", "Blur", {{"radius", "Radius", 3, 1, 100, 0}}, false, BoxBlur, true},
        {"motion-blur", "Motion Blur", "Blur",
         {{"length", "Length", 15, 1, 200, 0}, {"angle", "Angle", 0, 0, 360, 0}}, false, MotionBlur},
        {"zoom-blur", "Zoom Blur", "Blur",
         {{"amount", "Amount", 20, 1, 100, 0},
          {"x", "Centre across (%)", 50, 0, 100, 0},
          {"y", "Centre down (%)", 50, 0, 100, 0}},
         false, ZoomBlur},
        {"sharpen", "Sharpen", "Sharpen",
         {{"amount", "Amount", 1, 0, 10, 1}, {"sigma", "Radius (sigma)", 1, 0.3, 10, 1}}, false, Sharpen},
        {"unsharp-mask", "Unsharp Mask", "Sharpen",
         {{"sigma", "Radius (sigma)", 2, 0.3, 100, 1},
          {"amount", "Amount (%)", 100, 0, 500, 0},
          {"threshold", "Threshold", 0, 0, 255, 0}},
         false, UnsharpMask, true},
        {"sobel", "Sobel Edges", "Edges", {}, false, Sobel, true},
        {"canny", "Canny Edges", "Edges", {{"sigma", "Smoothing (sigma)", 1.4, 0.3, 10, 1}}, false, Canny},
        {"emboss", "Emboss", "Edges", {{"angle", "Light angle", 135, 0, 360, 0}, {"depth", "Depth", 1, 0.1, 10, 1}},
         false, Emboss},
        {"median", "Median", "Noise", {{"size", "Size", 3, 3, 15, 0}}, false, Median, true},
        {"reduce-noise", "Reduce Noise", "Noise", {{"strength", "Strength (%)", 60, 0, 100, 0}}, false, ReduceNoise, true},
        {"add-noise", "Add Noise", "Noise",
         {{"amount", "Amount", 20, 0, 100, 0},
          {"mono", "Same in every channel (0 or 1)", 0, 0, 1, 0},
          {"seed", "Seed", 1, 0, 65535, 0}},
         false, AddNoise},
        {"pixelate", "Pixelate", "Artistic", {{"cell", "Cell size", 8, 2, 200, 0}}, false, Pixelate},
        {"posterize", "Posterize", "Artistic", {{"levels", "Levels", 4, 2, 64, 0}}, false, Posterize, true},
        {"solarize", "Solarize", "Artistic", {{"threshold", "Threshold", 128, 0, 255, 0}}, false, Solarize, true},
        {"oil-paint", "Oil Paint", "Artistic",
         {{"radius", "Brush radius", 3, 1, 10, 0}, {"levels", "Levels", 24, 2, 64, 0}}, false, OilPaint},
        {"vignette", "Vignette", "Artistic",
         {{"strength", "Strength (%)", 60, 0, 100, 0}, {"size", "Reach (%)", 100, 10, 150, 0}}, false,
         Vignette},
        {"threshold", "Threshold", "Colour", {{"level", "Level", 128, 0, 255, 0}}, false, Threshold},
        {"invert", "Invert", "Colour", {}, false, Invert, true},
        {"equalize", "Equalize", "Colour", {}, false, Equalize, true},
        {"auto-levels", "Auto Levels", "Colour", {{"clip", "Clip (%)", 0.5, 0, 10, 1}}, false, AutoLevels, true},
        {"greyscale", "Greyscale", "Colour", {}, true, Greyscale},
        {"sepia", "Sepia", "Colour", {{"strength", "Strength (%)", 100, 0, 100, 0}}, true, Sepia},
        {"vivid", "Vivid Colours", "Colour", {{"amount", "Saturation (%)", 40, -100, 200, 0}}, true, Vivid},
    };
    // Sorted by title, so lists built from this follow alphabetical order.
    std::sort(list.begin(), list.end(), [](const OperationDef& a, const OperationDef& b) {
        return std::strcmp(a.title, b.title) < 0;
    });
    return list;
}

// ---- Pictures and vips images ----

// The picture as a top-down RGB(A) or grey vips image, or as it lies (bottom-up,
// BGR(A)) when asLaid. The rows are wrapped where they are packed, else packed
// into scratch.
VImage WrapPicture(const ImageBuffer& picture, std::vector<std::uint8_t>& scratch, bool asLaid = false)
{
    // Wrapping in place needs the source buffer to outlive the vips image. A copy needs scratch to
    // outlive it, which is why the caller owns scratch.
    const std::uint8_t* dib = picture.Data();
    const int w = ImageWidth(dib), h = ImageHeight(dib), depth = ImageDepth(dib);
    const int bands = depth / 8;
    const std::uint32_t stride = ImageStride(dib);
    const std::uint32_t packed = std::uint32_t(w) * bands;
    VImage image;
    // Rows without padding are wrapped where they lie. Padded rows, with a stride above w × bands,
    // are packed into scratch.
    if (stride == packed) {
        // Bottom-up rows: the first row in memory is the picture's last.
        auto* first = const_cast<std::uint8_t*>(ImageRowAddress(dib, h - 1));
        // new_from_memory does not copy, so vips reads the picture's own bytes.
        image = VImage::new_from_memory(first, std::size_t(stride) * h, w, h, bands, VIPS_FORMAT_UCHAR);
        if (!asLaid)
            image = image.flipver();
    } else {
        // asLaid copies rows in reverse, so the scratch image stays bottom-up like the wrapped
        // case.
        scratch.resize(std::size_t(packed) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(scratch.data() + std::size_t(packed) * y, ImageRowAddress(dib, asLaid ? h - 1 - y : y), packed);
        image = VImage::new_from_memory(scratch.data(), scratch.size(), w, h, bands, VIPS_FORMAT_UCHAR);
    }
    if (bands == 1)
        return image.copy(Opt()->set("interpretation", VIPS_INTERPRETATION_B_W));
    if (asLaid)
        return image.copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Bands 2, 1, 0 turn BGR into RGB. Alpha stays at index 3.
    std::vector<VImage> order{image[2], image[1], image[0]};
    if (bands == 4)
        order.push_back(image[3]);
    return VImage::bandjoin(order).copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Runs the operation on the colour bands and brings the result back to bands
// unsigned chars, the alpha (when there is one) unchanged.
VImage RunOn(const OperationDef& op, const std::vector<double>& values, const VImage& image, double scale)
{
    // Only four bands count as alpha. Alpha is held aside, so no operation changes it.
    const int bands = image.bands();
    const bool alpha = bands == 4;
    VImage colour = alpha ? image.extract_band(0, Opt()->set("n", 3)) : image;
    colour = colour.copy(Opt()->set("interpretation", colour.bands() == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
    VImage work = op.colourOnly ? AsColour(colour) : colour;
    VImage out = op.run(work, values.data(), scale);
    // If the operation widened a grey source to colour, the result goes back to one band through
    // B_W. If a colour source came back as one band, it is repeated three times. Either way the
    // band count matches the buffer the sink writes.
    if (colour.bands() == 1 && out.bands() == 3)
        out = Uchar(out).copy(Opt()->set("interpretation", VIPS_INTERPRETATION_sRGB)).colourspace(VIPS_INTERPRETATION_B_W);
    else if (colour.bands() == 3 && out.bands() == 1)
        out = VImage::bandjoin({out, out, out});
    out = Uchar(out);
    // The alpha appended is the untouched input band.
    if (alpha)
        out = out.bandjoin(image[3]);
    return out;
}

// Handed to vips_sink_disc as its user pointer and read back in WriteRows.
struct SinkTarget {
    ImageBuffer* picture;
    int bands;
    int height;
    // Also decides whether WriteRows swaps R and B.
    bool asLaid; // rows bottom-up and bands in the picture's order
    // May be null. The percent is written there, and a set cancel stops the run.
    Progress* progress;
};

// vips_sink_disc passes computed areas from top to bottom, so the area's bottom edge measures
// progress.
int WriteRows(VipsRegion* region, VipsRect* area, void* a)
{
    auto* target = static_cast<SinkTarget*>(a);
    std::uint8_t* dib = target->picture->Data();
    const int bands = target->bands;
    for (int y = area->top; y < area->top + area->height; ++y) {
        const auto* from = reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, area->left, y));
        // For asLaid, output row y is memory row y, which is picture row height-1-y.
        std::uint8_t* to = ImageRowAddress(dib, target->asLaid ? target->height - 1 - y : y);
        if (bands == 1 || target->asLaid) {
            std::memcpy(to, from, std::size_t(area->width) * bands);
            continue;
        }
        for (int x = 0; x < area->width; ++x, from += bands, to += bands) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            if (bands == 4)
                to[3] = from[3];
        }
    }
    if (Progress* p = target->progress) {
        // An area reaching row 128 of 512 reports 25. Returning -1 makes the sink fail, and
        // ApplyOperation then leaves the picture unchanged.
        p->percent = int(std::int64_t(area->top + area->height) * 100 / std::max(1, target->height));
        if (p->cancel)
            return -1;
    }
    return 0;
}

ImageBuffer MapToPalette(const ImageBuffer& trueColour, const ImageBuffer& original)
{
    const std::uint8_t* src = trueColour.Data();
    const int w = ImageWidth(src), h = ImageHeight(src);
    const int depth = ImageDepth(original.Data());
    PaletteTriplets triplets{};
    GetImagePalette(original.Data(), &triplets);
    // Depth 8 gives 256 palette entries and depth 4 gives 16.
    const int count = 1 << depth;
    ImageBuffer mapped = CreateImageBuffer(w, h, &triplets, depth);
    if (!mapped)
        return mapped;
    // Caches the nearest index per colour, so each distinct colour is searched once, however many
    // pixels share it.
    std::unordered_map<std::uint32_t, int> nearest;
    std::uint8_t* dst = mapped.Data();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = ImageRowAddress(src, y);
        for (int x = 0; x < w; ++x) {
            // The key packs the row's B, G, R bytes. NearestPaletteColour takes them in R, G, B
            // order.
            const std::uint32_t key = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
            auto it = nearest.find(key);
            if (it == nearest.end())
                it = nearest.emplace(key, NearestPaletteColour(row[3 * x + 2], row[3 * x + 1], row[3 * x], triplets, count)).first;
            SetImagePixel(dst, x, y, it->second);
        }
    }
    return mapped;
}

} // namespace

namespace {

// We hand vips pictures in memory and never use its file loaders. Its home decides
// where it looks for the modules of its foreign-format loaders, which pull in dozens
// of libraries and cost tens of milliseconds at every start: a home in our own
// folder, which holds none, keeps them out. A home the user has set is kept; vips
// sets this variable itself otherwise.
void KeepVipsLoaderModulesOut()
{
    // dladdr names the file this code was loaded from, and its folder becomes VIPSHOME. The last
    // setenv argument of 0 keeps any value already set. It runs before VIPS_INIT so the variable
    // is in place when vips starts.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&KeepVipsLoaderModulesOut), &self) && self.dli_fname) {
        const std::string folder = std::filesystem::path(self.dli_fname).parent_path().string();
        setenv("VIPSHOME", folder.c_str(), 0);
    }
}

} // namespace

void InitialiseVips()
{
    // call_once makes later calls cost nothing and starts vips once even if two threads call
    // together.
    static std::once_flag once;
    std::call_once(once, [] {
        KeepVipsLoaderModulesOut();
        VIPS_INIT("vexley");
        // Filters run once over a picture: little is worth keeping.
        vips_cache_set_max(20);
        // At most 20 operations and 64 MiB stay cached.
        vips_cache_set_max_mem(64 * 1024 * 1024);
    });
}

const std::vector<OperationDef>& Filters()
{
    // Built on first use and kept for the program's life, so pointers returned by FindOperation
    // stay valid.
    static const std::vector<OperationDef> list = MakeFilters();
    return list;
}

const OperationDef& AdjustOperation()
{
    // The order of parameters must match p[0] to p[11] in Adjust. Gamma and midtones have a
    // minimum of 0.1, which keeps the 1/x powers finite.
    static const OperationDef op{"adjust", "Adjust", "",
                                 {{"brightness", "Brightness", 0, -100, 100, 0},
                                  {"contrast", "Contrast", 0, -100, 100, 0},
                                  {"gamma", "Gamma", 1, 0.1, 5, 2},
                                  {"hue", "Hue", 0, -180, 180, 0},
                                  {"saturation", "Saturation", 0, -100, 100, 0},
                                  {"lightness", "Lightness", 0, -100, 100, 0},
                                  {"red", "Cyan - Red", 0, -100, 100, 0},
                                  {"green", "Magenta - Green", 0, -100, 100, 0},
                                  {"blue", "Yellow - Blue", 0, -100, 100, 0},
                                  {"black", "Levels: black", 0, 0, 254, 0},
                                  {"white", "Levels: white", 255, 1, 255, 0},
                                  {"midtones", "Levels: midtones", 1, 0.1, 10, 2}},
                                 false,
                                 Adjust};
    return op;
}

const OperationDef& DarkroomOperation()
{
    // The order must match p[0] to p[10] in Darkroom. Toning has 0 decimals and a range of 0 to 3,
    // so it always indexes the tones table.
    static const OperationDef op{"darkroom", "Photography Darkroom", "",
                                 {{"exposure", "Exposure (EV)", 0, -3, 3, 2},
                                  {"temperature", "Temperature", 0, -100, 100, 0},
                                  {"tint", "Tint", 0, -100, 100, 0},
                                  {"shadows", "Shadows", 0, -100, 100, 0},
                                  {"highlights", "Highlights", 0, -100, 100, 0},
                                  {"vibrance", "Vibrance", 0, -100, 100, 0},
                                  {"clarity", "Clarity", 0, -100, 100, 0},
                                  {"vignette", "Vignette", 0, 0, 100, 0},
                                  {"grain", "Film grain", 0, 0, 100, 0},
                                  {"toning", "Toning (0 none, 1 sepia, 2 cyanotype, 3 selenium)", 0, 0, 3, 0},
                                  {"toning-strength", "Toning strength (%)", 60, 0, 100, 0}},
                                 false,
                                 Darkroom};
    return op;
}

const OperationDef* FindOperation(const std::string& name)
{
    // Adjust and Darkroom are not in the catalogue, so they are matched by name first. An unknown
    // name gives nullptr.
    if (name == "adjust")
        return &AdjustOperation();
    if (name == "darkroom")
        return &DarkroomOperation();
    for (const OperationDef& op : Filters())
        if (name == op.name)
            return &op;
    return nullptr;
}

std::vector<double> Defaults(const OperationDef& op)
{
    std::vector<double> values;
    for (const ParamDef& p : op.params)
        values.push_back(p.def);
    return values;
}

QStringList ClampValues(const OperationDef& op, std::vector<double>& values)
{
    QStringList notes;
    // Extra values are dropped. Missing ones start as 0.0 and are clamped like the rest.
    values.resize(op.params.size());
    for (std::size_t i = 0; i < op.params.size(); ++i) {
        const ParamDef& p = op.params[i];
        // NaN or infinity falls back to the default. Integer parameters are rounded before
        // clamping, and rounding alone is not reported.
        double v = std::isfinite(values[i]) ? values[i] : p.def;
        if (p.decimals == 0)
            v = std::round(v);
        const double clamped = std::clamp(v, p.min, p.max);
        // A box radius of 250 is noted as "radius=250 is out of range, 100 used".
        if (clamped != v)
            notes << QStringLiteral("%1=%2 is out of range, %3 used").arg(p.key).arg(values[i]).arg(clamped);
        values[i] = clamped;
    }
    return notes;
}

ApplyResult ApplyOperation(const OperationDef& op, const std::vector<double>& values, ImageBuffer& picture,
                           Progress* progress)
{
    InitialiseVips();
    if (!picture)
        return ApplyFailed;
    const int depth = ImageDepth(picture.Data());
    // Paletted colour pictures are filtered as true colour and mapped back afterwards. Grey
    // pictures stay one band.
    const bool paletted = depth <= 8 && ClassifyImageKind(picture) != KindGreyScale;
    ImageBuffer expanded;
    if (paletted) {
        expanded = ExpandToTrueColour(picture);
        if (!expanded)
            return ApplyNoMemory;
    }
    const ImageBuffer& source = paletted ? expanded : picture;
    const std::uint8_t* dib = source.Data();
    const int w = ImageWidth(dib), h = ImageHeight(dib), sourceDepth = ImageDepth(dib);
    // The result, a packing copy when the rows are padded, and the working tiles.
    const std::uint64_t resultBytes = source.Size();
    // A 4000 x 3000 24-bit picture of 36 MB asks for 72 MB plus 64 MiB.
    if (!MemoryAvailableFor(resultBytes * 2 + 64ull * 1024 * 1024))
        return ApplyNoMemory;
    // Every row of the result is written by the sink, so it is not cleared first.
    ImageBuffer result = CreateImageBufferUnfilled(w, h, sourceDepth);
    if (!result)
        return ApplyNoMemory;
    // An 8-bit source here is grey, and its grey palette is carried over to the result.
    if (sourceDepth == 8) {
        PaletteTriplets grey{};
        GetImagePalette(dib, &grey);
        SetImagePalette(result.Data(), grey);
    }
    try {
        std::vector<std::uint8_t> scratch;
        // scratch and in share this block, so any packed copy lives until the sink is done.
        VImage in = WrapPicture(source, scratch, op.bandwise);
        VImage out = RunOn(op, values, in, 1.0);
        SinkTarget target{&result, out.bands(), h, op.bandwise, progress};
        // The sink computes the whole pipeline, calling WriteRows for each area. It fails on a
        // vips error or on cancel. The error buffer is cleared so the next failure reports only
        // its own text.
        if (vips_sink_disc(out.get_image(), WriteRows, &target) != 0) {
            lastError = QString::fromUtf8(vips_error_buffer());
            vips_error_clear();
            return ApplyFailed;
        }
    } catch (const vips::VError& e) {
        lastError = QString::fromUtf8(e.what());
        vips_error_clear();
        return ApplyFailed;
    }
    // The palette and depth of the original picture are restored.
    if (paletted) {
        result = MapToPalette(result, picture);
        if (!result)
            return ApplyNoMemory;
    }
    picture = std::move(result);
    return ApplyDone;
}

// *scale is set first, so callers get 1.0 even on failure. Paletted pictures are expanded and
// 32-bit ones flattened, so the preview has one or three bands, matching Grayscale8 or RGB888.
QImage PreviewSource(const ImageBuffer& picture, int maxWidth, int maxHeight, double* scale)
{
    InitialiseVips();
    *scale = 1.0;
    if (!picture)
        return {};
    const int depth = ImageDepth(picture.Data());
    ImageBuffer expanded;
    if (depth <= 8 && ClassifyImageKind(picture) != KindGreyScale) {
        expanded = ExpandToTrueColour(picture);
        if (!expanded)
            return {};
    } else if (depth == 32) {
        expanded = FlattenAlpha(picture, 0xFFFFFF);
        if (!expanded)
            return {};
    }
    const ImageBuffer& source = expanded ? expanded : picture;
    try {
        std::vector<std::uint8_t> scratch;
        VImage in = WrapPicture(source, scratch);
        // A box shrink by whole steps, then a light resample to the size: the copy is
        // made once per window, so it is cheap but need not be perfect.
        const double factor = std::min({1.0, double(maxWidth) / in.width(), double(maxHeight) / in.height()});
        VImage small = in;
        if (factor < 1.0) {
            // A 4000 x 3000 picture into 1000 x 750 gives a factor of 0.25 and a step of 4, with
            // nothing left to resample. A factor of 0.3 gives step 3 and then a 0.9 resize.
            const int step = std::max(1, int(std::floor(1.0 / factor)));
            if (step > 1)
                small = small.shrink(step, step);
            const double rest = factor * step;
            if (rest < 0.999)
                small = small.resize(rest, Opt()->set("kernel", VIPS_KERNEL_LINEAR));
        }
        small = small.copy_memory();
        const bool grey = small.bands() == 1;
        QImage image(small.width(), small.height(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        if (image.isNull())
            return {};
        std::size_t size = 0;
        // The bytes are packed rows, freed with g_free. QImage rows are padded to 32-bit
        // boundaries, hence the row-by-row copy. The scale then stored is the preview width over
        // the full width: 1000 over 4000 gives 0.25, which later turns a Gaussian sigma of 2 into
        // 0.5.
        void* bytes = small.write_to_memory(&size);
        const int row = small.width() * small.bands();
        for (int y = 0; y < small.height(); ++y)
            std::memcpy(image.scanLine(y), static_cast<std::uint8_t*>(bytes) + std::size_t(row) * y, row);
        g_free(bytes);
        *scale = double(small.width()) / in.width();
        return image;
    } catch (const vips::VError& e) {
        lastError = QString::fromUtf8(e.what());
        vips_error_clear();
        return {};
    }
}

// Expects the Grayscale8 or RGB888 image from PreviewSource, and returns an image of the same size
// and format. It passes scale on, so pixel-sized parameters match the shrunken copy.
QImage RunOnPreview(const OperationDef& op, const std::vector<double>& values, const QImage& source, double scale)
{
    InitialiseVips();
    if (source.isNull())
        return {};
    const bool grey = source.format() == QImage::Format_Grayscale8;
    const int bands = grey ? 1 : 3, w = source.width(), h = source.height();
    const int row = w * bands;
    // QImage rows may carry padding, so they are packed first. The buffer lives through the try
    // block, which uses it in place.
    std::vector<std::uint8_t> packed(std::size_t(row) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(packed.data() + std::size_t(row) * y, source.constScanLine(y), row);
    try {
        VImage in = VImage::new_from_memory(packed.data(), packed.size(), w, h, bands, VIPS_FORMAT_UCHAR)
                        .copy(Opt()->set("interpretation", grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
        VImage out = RunOn(op, values, in, scale);
        std::size_t size = 0;
        // The output is read as packed rows of w × bands bytes, which RunOn's band matching
        // guarantees for one or three bands.
        void* bytes = out.write_to_memory(&size);
        QImage image(w, h, source.format());
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), static_cast<std::uint8_t*>(bytes) + std::size_t(row) * y, row);
        g_free(bytes);
        return image;
    } catch (const vips::VError& e) {
        lastError = QString::fromUtf8(e.what());
        vips_error_clear();
        return {};
    }
}

// Empty until the first failure. It keeps the latest failure text.
QString LastError()
{
    return lastError;
}

} // namespace filters
