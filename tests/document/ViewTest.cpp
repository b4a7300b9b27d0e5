/*
 * Checks the view arithmetic, the rendering of a picture into a zoomed client image, and the undo
 * stack, with no window involved. ViewState values come from At, which looks a zoom percentage up
 * in ZoomTable, and the mapping and render results are compared with hand-worked numbers. The
 * render tests build pictures pixel by pixel, and a 24-bit pixel value holds red in its low byte,
 * so 0x102030 renders as qRgb(0x30, 0x20, 0x10). Each undo test drives one stack and one picture,
 * and its expectations depend on the order of pushes, undos and redos.
 */
#include "document/Undo.h"
#include "document/ViewMapping.h"
#include "document/ViewRender.h"

#include <gtest/gtest.h>

namespace {

// Only the first ten ZoomTable entries are searched, and a percentage not among them yields a
// default ViewState, so every percentage used below has to be one of those entries.
ViewState At(int percent, int sx = 0, int sy = 0)
{
    for (int i = 0; i < 10; ++i)
        if (ZoomTable[static_cast<std::size_t>(i)] == percent)
            return ViewState{i, sx, sy};
    return {};
}

ImageBuffer TrueColour(int w, int h, std::uint32_t colour)
{
    // A null palette at depth 24 gives a picture whose pixel values are the colour itself, whereas
    // the mono test below stores palette indices.
    ImageBuffer image = CreateImageBuffer(w, h, nullptr, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(image.Data(), x, y, colour);
    return image;
}

} // namespace

TEST(ViewMapping, ClientToPictureTruncatesAtEveryZoom)
{
    // Each expected value is client * 100 / percent truncated toward zero: 7 * 100 / 25 = 28, 1 *
    // 100 / 75 = 1.33 gives 1, 15 * 100 / 1600 = 0.94 gives 0, and -3 * 100 / 200 = -1.5 gives -1
    // rather than -2, so negative client points round toward zero, not down.
    struct Case { int percent, client, picture; } cases[] = {
        {25, 7, 28}, {75, 1, 1}, {1600, 15, 0}, {1600, 16, 1}, {100, 123, 123}, {10, 3, 30}, {200, -3, -1},
    };
    for (const Case& c : cases) {
        // The same client value is passed for x and y with scrolls 5 and 9, so one expected
        // picture coordinate checks both axes.
        const ViewPoint p = ClientToPicture(At(c.percent, 5, 9), c.client, c.client);
        EXPECT_EQ(p.x, c.picture + 5) << c.percent << "% client " << c.client;
        EXPECT_EQ(p.y, c.picture + 9) << c.percent << "% client " << c.client;
    }
    // (5 - 2) * 400 / 100 = 12, so the scroll is taken off before scaling up.
    EXPECT_EQ(PictureToClient(At(400, 2, 0), 5, 0), (ViewPoint{12, 0}));
    // 10 * 75 / 100 = 7.5 truncates to 7, and 7 * 100 / 75 = 9.33 truncates to 9, so below 100
    // percent the two scalings are not inverses.
    EXPECT_EQ(ScaleToScreen(At(75), 10), 7);
    EXPECT_EQ(ScaleToPicture(At(75), 7), 9);
}

TEST(ViewMapping, ScrollRangeAndSteps)
{
    // A picture narrower than the client has no range: the bar is disabled.
    EXPECT_LE(ScrollRange(At(100), 300, 500), 0);
    EXPECT_EQ(ScrollRange(At(200), 1000, 400), 800);  // (2000 - 400) * 100 / 200
    // With a range of 800, 10 + 1 = 11 and 10 + 100 = 110 give a line of 1 and a page of 100; a
    // page up from 10 clamps at 0 and a thumb at 900 clamps at the range.
    EXPECT_EQ(ScrollPosition(10, 800, ScrollRequest::LineDown), 11);
    EXPECT_EQ(ScrollPosition(10, 800, ScrollRequest::PageDown), 110);
    EXPECT_EQ(ScrollPosition(10, 800, ScrollRequest::PageUp), 0);
    EXPECT_EQ(ScrollPosition(0, 800, ScrollRequest::ThumbTrack, 900), 800);
    // A negative range, as a disabled bar has, still leaves the position at 0.
    EXPECT_EQ(ScrollPosition(0, -5, ScrollRequest::LineDown), 0);
}

TEST(ViewRender, StretchTakesSourceAtScrollPlusIndexTimes100OverZoom)
{
    // Row 1 holds a red ramp of x * 20, and the scroll of (3, 1) makes it the view's top row, so
    // view column i shows source x = 3 + i * 100 / 200 = 3 + i / 2; column 5, for instance, shows
    // x = 5 and red 100.
    ImageBuffer image = CreateImageBuffer(10, 4, nullptr, 24);
    for (int x = 0; x < 10; ++x)
        SetImagePixel(image.Data(), x, 1, static_cast<std::uint32_t>(x * 20));  // red ramp on row 1
    const QImage view = RenderView(image, At(200, 3, 1), 100, 100, GridSettings{});
    ASSERT_EQ(view.width(), 14);  // (10 - 3) * 2
    ASSERT_EQ(view.height(), 6);  // (4 - 1) * 2
    for (int i = 0; i < view.width(); ++i)
        EXPECT_EQ(qRed(view.pixel(i, 0)), (3 + i / 2) * 20) << i;
    // Clipped to the client area.
    EXPECT_EQ(RenderView(image, At(1600), 50, 30, GridSettings{}).size(), QSize(50, 30));
}

TEST(ViewRender, GridMarksAreInvertedInTheCopyOnlyAndOnlyFrom100Percent)
{
    // A uniform colour makes any pixel that differs from it a grid mark.
    ImageBuffer image = TrueColour(16, 16, 0x102030);
    const ImageBuffer before = DuplicateBlock(image);
    // The checks below expect inverted pixels at (0, 0) and (8, 4) but plain ones at (1, 0) and
    // (8, 2), that is, marks where both spacings meet; an inverted channel is 0xFF minus itself.
    const GridSettings grid{1, 1, 8, 4};
    const QImage view = RenderView(image, At(100), 100, 100, grid);
    EXPECT_EQ(view.pixel(0, 0), qRgb(0xFF - 0x30, 0xFF - 0x20, 0xFF - 0x10));
    EXPECT_EQ(view.pixel(8, 4), view.pixel(0, 0));
    EXPECT_EQ(view.pixel(1, 0), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(view.pixel(8, 2), qRgb(0x30, 0x20, 0x10));
    // Marks go into the rendered image only, so the picture's bytes must still match the copy
    // taken before rendering.
    EXPECT_EQ(std::memcmp(image.Data(), before.Data(), image.Size()), 0);
    // At 50 percent the same settings draw no mark, and with the second setting 0 there is none
    // even at 100 percent.
    const QImage shrunk = RenderView(image, At(50), 100, 100, grid);
    EXPECT_EQ(shrunk.pixel(0, 0), qRgb(0x30, 0x20, 0x10));
    const QImage hidden = RenderView(image, At(100), 100, 100, GridSettings{1, 0, 8, 4});
    EXPECT_EQ(hidden.pixel(0, 0), qRgb(0x30, 0x20, 0x10));
}

TEST(ViewRender, ShrinkingMonoKeepsThinWhiteLines)
{
    PaletteTriplets bw{};
    // Palette index 1 is white here, which the column drawn below relies on.
    MakeStandardPalette(&bw, 0);
    ImageBuffer image = CreateImageBuffer(40, 40, &bw, 1);
    for (int y = 0; y < 40; ++y)
        SetImagePixel(image.Data(), 13, y, 1);  // one white column on black
    // At 10 percent view column 1 covers source columns 10 to 19, which include the white column
    // 13, so it must come out white even though column 10 alone is black; column 0 covers only
    // black.
    const QImage view = RenderView(image, At(10), 100, 100, GridSettings{});
    ASSERT_EQ(view.width(), 4);
    EXPECT_EQ(view.pixel(1, 2), qRgb(255, 255, 255));
    EXPECT_EQ(view.pixel(0, 2), qRgb(0, 0, 0));
}

TEST(ViewRender, ARegionIsTheSameCropOfTheWholeView)
{
    ImageBuffer image = CreateImageBuffer(37, 29, nullptr, 24);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
            SetImagePixel(image.Data(), x, y, static_cast<std::uint32_t>(x * 7 + y * 1000));
    const GridSettings grid{1, 1, 5, 3};
    for (int percent : {25, 75, 100, 200, 1600}) {
        const ViewState view = At(percent, 2, 3);
        const QImage whole = RenderView(image, view, 200, 200, grid);
        // The third region lies beyond the whole view at low zooms: at 25 percent the view is
        // under (37 - 2) / 4 = 8.75 pixels wide, so the overlap and the part are both empty.
        for (const QRect& region : {QRect(0, 0, 200, 200), QRect(13, 7, 21, 9), QRect(33, 41, 80, 80)}) {
            const QImage part = RenderViewRect(image, view, region, grid);
            // A region reaching past the rendered view is compared only over its overlap with it.
            const QRect expected = region.intersected(QRect(QPoint(0, 0), whole.size()));
            ASSERT_EQ(part.size(), expected.size()) << percent;
            if (!expected.isEmpty())
                EXPECT_EQ(part, whole.copy(expected)) << percent << "% at " << region.x() << "," << region.y();
        }
    }
}

TEST(UndoStack, KeepsTheNewestLevelsUpToTheMaximum)
{
    UndoStack stack;
    // Four pushes against a maximum of 3 must drop the oldest level, the one saving pixel value 1.
    stack.maximum = 3;
    ImageBuffer picture = TrueColour(2, 2, 0);
    for (std::uint32_t i = 1; i <= 4; ++i) {
        SetImagePixel(picture.Data(), 0, 0, i);
        // The pixel is set before each push, so level i saves a picture whose pixel (0, 0) is i;
        // the state's first field is read back as modified, the second as tool and the fifth as
        // paper.
        PushUndo(stack, picture, UndoState{i % 2, i, i * 10, i * 20, i * 30});
    }
    EXPECT_EQ(stack.count, 3);
    // Pops come newest first, 4, 3, 2, and available stays true until the last level is taken.
    for (std::uint32_t expected = 4; expected >= 2; --expected) {
        UndoState state;
        ASSERT_EQ(PopUndo(stack, picture, state), UndoResult::Restored);
        EXPECT_EQ(GetImagePixel(picture.Data(), 0, 0), expected);
        EXPECT_EQ(state.tool, expected);
        EXPECT_EQ(state.modified, expected % 2);
        EXPECT_EQ(state.paper, expected * 30);
        EXPECT_EQ(stack.available, expected > 2);
    }
    UndoState state;
    // Popping an empty stack leaves the picture as the last pop restored it.
    EXPECT_EQ(PopUndo(stack, picture, state), UndoResult::Empty);
    EXPECT_EQ(GetImagePixel(picture.Data(), 0, 0), 2);
}

TEST(UndoStack, RedoStepsForwardOverWhatUndoTookBackUntilANewChange)
{
    UndoStack stack;
    ImageBuffer picture = TrueColour(2, 2, 0);
    UndoState state{0, 7, 0, 0, 0};
    // Each push saves the picture and state from before the change that follows it, so the undos
    // step back to 2, 1 and then 0.
    for (std::uint32_t i = 1; i <= 3; ++i) {  // three changes, each after its push
        PushUndo(stack, picture, state);
        SetImagePixel(picture.Data(), 0, 0, i);
        state = UndoState{1, 7 + i, i, i, i};
    }
    for (std::uint32_t expected : {2u, 1u, 0u}) {
        ASSERT_EQ(UndoStep(stack, picture, state), UndoResult::Restored);
        EXPECT_EQ(GetImagePixel(picture.Data(), 0, 0), expected);
    }
    // After three undos every level is on the redo side and state is the initial one, whose paint
    // value is 0.
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(stack.redoCount, 3);
    EXPECT_EQ(state.paint, 0u);
    // Redo replays the changes forward, restoring the pixel and state as they stood after each
    // one, with modified at 1.
    for (std::uint32_t expected = 1; expected <= 3; ++expected) {
        ASSERT_EQ(RedoStep(stack, picture, state), UndoResult::Restored);
        EXPECT_EQ(GetImagePixel(picture.Data(), 0, 0), expected);
        EXPECT_EQ(state.paint, expected);
        EXPECT_EQ(state.modified, 1u);
    }
    // With nothing left to redo, all three levels are back on the undo side.
    EXPECT_EQ(RedoStep(stack, picture, state), UndoResult::Empty);
    EXPECT_EQ(stack.count, 3);
    ASSERT_EQ(UndoStep(stack, picture, state), UndoResult::Restored);
    PushUndo(stack, picture, state);  // a new change ends the redo
    EXPECT_EQ(stack.redoCount, 0);
}

TEST(UndoStack, ALevelWhoseCopyFailedKeepsTheCurrentPicture)
{
    UndoStack stack;
    ImageBuffer none;
    // A level is recorded even though no copy was made, so the count still rises.
    PushUndo(stack, none, UndoState{});  // a copy of nothing fails like an exhausted copy
    EXPECT_EQ(stack.count, 1);
    EXPECT_EQ(NewestUndoImage(stack), nullptr);
    ImageBuffer picture = TrueColour(2, 2, 0xABCDEF);
    UndoState state;
    // Popping that level reports NoPicture, leaves the current picture untouched and still uses up
    // the level.
    EXPECT_EQ(PopUndo(stack, picture, state), UndoResult::NoPicture);
    EXPECT_EQ(GetImagePixel(picture.Data(), 1, 1), 0xABCDEF);
    EXPECT_EQ(stack.count, 0);
    EXPECT_FALSE(stack.available);
}

// At a scale factor the platform reports device pixel N of a window at logical N / ratio;
// the client area starts at its first whole device pixel. Every device pixel must come
// back as itself and land on the picture pixel the view draws there.
TEST(ViewMapping, DevicePixelsRoundTripAtEveryRatioAndZoom)
{
    for (double ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (double offset : {0.0, 1.0, 3.0, 7.0}) {  // the client's logical place in its window
            // At ratio 1.5 and offset 1.0 the client starts at device 1.5, so origin is the first
            // whole device pixel, 2.
            const int origin = DeviceCeil(offset, ratio);
            for (int percent : {25, 75, 100, 200, 400, 1600}) {
                const ViewState view = At(percent, 3, 0);
                for (int d = 0; d < 200; ++d) {
                    // Device pixel origin + d, turned into a client-relative logical position,
                    // must floor back to exactly d.
                    const double logical = (origin + d) / ratio - offset;  // what a press reports
                    ASSERT_EQ(DeviceFloor(logical + offset, ratio) - origin, d) << ratio << " " << offset;
                    const int p = ClientToPicture(view, d, 0).x;
                    // The view draws picture pixel p over [PictureToClient(p), PictureToClient(p + 1)).
                    if (percent >= 100) {
                        // At 400 percent with scroll 3, d = 5 gives p = 5 / 4 + 3 = 4, and picture
                        // pixel 4 is drawn over client [4, 8), which holds 5.
                        EXPECT_LE(PictureToClient(view, p, 0).x, d) << ratio << " " << percent << " " << d;
                        EXPECT_LT(d, PictureToClient(view, p + 1, 0).x) << ratio << " " << percent << " " << d;
                    } else {
                        // Below 100 percent one device pixel spans several picture pixels, so only
                        // the truncating formula is checked: at 75 percent d = 4 gives 4 * 100 /
                        // 75 + 3 = 8.
                        EXPECT_EQ(p, d * 100 / percent + 3);
                    }
                }
            }
            // A widget placed over device pixels [a, b) covers all of them.
            for (auto [a, b] : {std::pair{0, 1}, {5, 9}, {13, 14}, {7, 200}}) {
                // Left is the logical edge rounded down and right the edge rounded up, both
                // relative to the client; the 1e-9 absorbs floating-point error when they are
                // scaled back to device pixels.
                const int left = LogicalFloor(origin + a, ratio, -offset);
                const int right = LogicalCeil(origin + b, ratio, -offset);
                EXPECT_LE((left + offset) * ratio, origin + a + 1e-9) << ratio << " " << offset << " " << a;
                EXPECT_GE((right + offset) * ratio, origin + b - 1e-9) << ratio << " " << offset << " " << b;
                // The span may exceed (b - a) / ratio by less than 2 logical units, one for
                // rounding at each end.
                EXPECT_LT(right - left, (b - a) / ratio + 2) << "no wider than needed";
            }
        }
    }
    // 100 percent is one device pixel per picture pixel at every ratio.
    EXPECT_EQ(ScaleToScreen(At(100), 200), 200);
    EXPECT_EQ(ScaleToScreen(At(400), 7), 28);
}
