// The text engine: layout against the measured advances of the face that
// "ARIAL" finds, the editing codes, and the rendered masks on small pictures.
#include "tools/Text.h"

#include "tools/Blend.h"

#include "TestPictures.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <set>

namespace {

// Fonts need the application object.
class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // Static because the application object outlives SetUp and keeps using argc and argv;
        // locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "text_test";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    // Runs once after every test has finished, so all tests share one application object.
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};
// Registered during static initialisation, before main runs the tests; googletest owns and deletes
// the environment, and the pointer exists only to force that call.
[[maybe_unused]] testing::Environment* const gui = testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Green = 0x00FF00;

// Paint and fill get distinct colours so the render tests can tell which pass touched a pixel: red
// marks the outline, green the fill.
TextSettings Plain()
{
    TextSettings s;
    s.paintColour = Red;
    s.fillColour = Green;
    return s;
}

// Sums single-character advances, the same quantity the layout adds per character (checked at the
// end of the wrapping test), so expected box widths line up exactly with wrap points.
int Width(const TextFont& font, const QString& text)
{
    int width = 0;
    for (QChar c : text)
        width += font.Measure(QStringView(&c, 1));
    return width;
}

// Each line is the slice [start, end) of the laid-out text; trailing spaces and the character that
// ended the line come out exactly as the layout kept them.
QStringList LineTexts(const TextLayout& layout)
{
    QStringList lines;
    for (const TextLine& l : layout.lines)
        lines << layout.text.mid(l.start, l.end - l.start);
    return lines;
}

// Builds text by sending each character as a key to EditBoxText, starting empty with the caret at
// 0, so the result matches typed input.
QString Typed(const QString& keys)
{
    QString text;
    int caret = 0;
    for (QChar c : keys)
        EditBoxText(text, caret, c.unicode());
    return text;
}

// Reads only the top-left width by height rectangle; the 64-bit pixel is narrowed to 32 bits
// before it is put into the set.
std::set<std::uint32_t> Colours(const ImageBuffer& picture, int width, int height)
{
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colours.insert(static_cast<std::uint32_t>(Pixel(picture, x, y)));
    return colours;
}

} // namespace

TEST(LayoutText, WrapsAtTheLastSpaceThatFitsAndBreaksLongWords)
{
    const TextSettings s = Plain();
    const TextFont font(s);
    const int fits = Width(font, "aaa bbb ");  // the spaces after a word stay on its line
    // Each case gives the text, the box width and the expected line slices; widths are built from
    // measured advances so they hold for whatever face is found, e.g. Width("wwww") fits exactly
    // four w's, so "aaa wwwwwwww" splits into "aaa ", "wwww", "wwww".
    struct Case {
        const char* what;
        QString text;
        int boxWidth;
        QStringList lines;
    } cases[] = {
        {"the third word does not fit", "aaa bbb ccc", fits + Width(font, "cc"), {"aaa bbb ", "ccc"}},
        {"everything fits", "aaa bbb ccc", fits + Width(font, "ccc"), {"aaa bbb ccc"}},
        {"a word wider than the box", "aaa wwwwwwww", Width(font, "wwww"), {"aaa ", "wwww", "wwww"}},
        {"a word broken where it overflows", "wwwwwwww", Width(font, "wwwww") + 1, {"wwwww", "www"}},
        {"a space past the edge hangs", "aaa   bbb", Width(font, "aaa "), {"aaa   ", "bbb"}},
        {"Enter and a line feed start lines", Typed("one\rtwo\nthree"), 10000, {"one", "two", "three"}},
        {"a return at the end opens a line", Typed("one\r"), 10000, {"one", ""}},
        {"empty", "", 100, {""}},
        // Narrower than any character: one character a line, never an endless loop.
        {"a box narrower than a character", "ab c", 1, {"a", "b ", "c"}},
        {"a box of no width", "ab", -5, {"a", "b"}},
    };
    for (const Case& c : cases) {
        const TextLayout layout = LayoutText(c.text, c.boxWidth, font, s);
        EXPECT_EQ(LineTexts(layout), c.lines) << c.what;
        // Besides the slices, each line's width must equal the sum of its characters' advances, so
        // width never counts anything that is not laid out.
        for (const TextLine& l : layout.lines) {
            int sum = 0;
            for (const LaidCharacter& ch : l.characters)
                sum += ch.advance;
            EXPECT_EQ(l.width, sum) << c.what;
        }
    }
}

TEST(LayoutText, SpacingJustificationAndLineDistance)
{
    TextSettings s = Plain();
    const TextFont font(s);
    const QString text = "Hello,\rworld";
    const TextLayout normal = LayoutText(text, 300, font, s);
    // A character spacing of 200 doubles every advance and a line spacing of 50 halves the step
    // between lines; with a font height of 20, the second line would start at y = 10.
    s.characterSpacing = 200;
    s.lineSpacing = 50;
    const TextLayout wide = LayoutText(text, 300, font, s);
    ASSERT_EQ(wide.lines.size(), 2u);
    // Both layouts must place the same characters on the same lines, so only the advances differ.
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(wide.lines[i].characters.size(), normal.lines[i].characters.size());
        for (std::size_t k = 0; k < normal.lines[i].characters.size(); ++k) {
            const LaidCharacter& a = normal.lines[i].characters[k];
            EXPECT_EQ(a.advance, font.Measure(QStringView(text).mid(a.index, 1)));
            EXPECT_EQ(wide.lines[i].characters[k].advance, 2 * a.advance);
        }
    }
    EXPECT_EQ(normal.lineHeight, font.Height());
    EXPECT_EQ(normal.lines[1].y, font.Height());
    EXPECT_EQ(wide.lines[1].y, font.Height() * 50 / 100);  // the lines overlap
    // Total height is the last line's top plus one full font height, not plus the shortened line
    // step.
    EXPECT_EQ(wide.height, wide.lines[1].y + font.Height());

    // Box width 301 is odd so that centring rounds down: with w = 40, the offsets are 0, (301 -
    // 40) / 2 = 130, and 301 - 40 - 1 = 260, leaving one free column on the right.
    const int w = normal.lines[1].width;  // "world"
    for (int j : {0, 1, 2}) {
        s = Plain();
        s.justification = j;
        const TextLayout laid = LayoutText(text, 301, font, s);
        const int expected[] = {0, (301 - w) / 2, 301 - w - 1};
        EXPECT_EQ(laid.lines[1].x, expected[j]) << "justification " << j;
    }
    // The box fitted to the text: the widest line + 1 by the laid-out height.
    EXPECT_EQ(FitBoxToText(text, 300, font, Plain()), QSize(normal.width + 1, normal.height));
}

TEST(LayoutText, AccentedLettersMeasureAsTheirPlainLetters)
{
    TextSettings s = Plain();
    // Made from Plain() before accentCompensation is zeroed, so it uses the default value of that
    // setting; plain has it turned off.
    const TextFont compensated(s);
    s.accentCompensation = 0;
    // The ASSERT_NE below checks this precondition in the face; if the face already measured the
    // two equally, the compensated check would prove nothing.
    const TextFont plain(s);
    // Sharp s is narrower than B in this face: the rule, not the face, makes them equal.
    ASSERT_NE(plain.Measure(u"\u00DF"), plain.Measure(u"B"));
    EXPECT_EQ(compensated.Measure(u"\u00DF"), compensated.Measure(u"B"));

    // Both strings have nine characters with the space at index 4, so equal line ends at each box
    // width from 20 to 195 show that accented E's wrap as plain E's do.
    const QString withE = "EEEE EEEE", withAccent = QString::fromUtf8("ÉEEE EÉÈÊ");
    for (int width = 20; width < 200; width += 7) {
        const TextLayout a = LayoutText(withE, width, compensated, Plain());
        const TextLayout b = LayoutText(withAccent, width, compensated, Plain());
        ASSERT_EQ(a.lines.size(), b.lines.size()) << width;
        for (std::size_t i = 0; i < a.lines.size(); ++i)
            EXPECT_EQ(a.lines[i].end, b.lines[i].end) << width;
    }

    // Out of the 64 code points 0xC0 to 0xFF, 57 map to a different base; the checks below name
    // some that map to themselves.
    int accented = 0;
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        accented += AccentBase(c) != c;
    EXPECT_EQ(accented, 57);
    EXPECT_EQ(AccentBase(0xD7), 0xD7);  // the multiplication sign is no letter
    EXPECT_EQ(AccentBase(0xF7), 0xF7);
    EXPECT_EQ(AccentBase(0xFF), u'y');
    EXPECT_EQ(AccentBase(0xD0), 0xD0);  // Eth is not among them
}

TEST(LayoutText, CaretFollowsLinesAndWraps)
{
    const TextSettings s = Plain();
    const TextFont font(s);
    const QString text = "aaa bbb\rc";
    // The box holds "aaa b" but not "aaa bb", so "bbb" wraps after the space, and the return then
    // forces a third line.
    const TextLayout layout = LayoutText(text, Width(font, "aaa b"), font, s);
    ASSERT_EQ(LineTexts(layout), (QStringList{"aaa ", "bbb", "c"}));
    const int h = layout.lineHeight;
    EXPECT_EQ(CaretPosition(layout, 0), QPoint(0, 0));
    EXPECT_EQ(CaretPosition(layout, 2), QPoint(Width(font, "aa"), 0));
    EXPECT_EQ(CaretPosition(layout, 4), QPoint(0, h));  // the wrap point: the next line's start
    EXPECT_EQ(CaretPosition(layout, 7), QPoint(Width(font, "bbb"), h));
    // Caret 8 lies just past the return, at the start of the third line.
    EXPECT_EQ(CaretPosition(layout, 8), QPoint(0, 2 * h));
    EXPECT_EQ(CaretPosition(layout, 9), QPoint(Width(font, "c"), 2 * h));
    // A point just right of "aa" on the first row gives 2.
    EXPECT_EQ(CaretAtPoint(layout, QPoint(Width(font, "aa") + 1, 2)), 2);
    // A point past the right end of a line gives the end of that line's text.
    EXPECT_EQ(CaretAtPoint(layout, QPoint(1000, h + 1)), 7);
    // A point left of the text and below every line is taken to the start of the last line.
    EXPECT_EQ(CaretAtPoint(layout, QPoint(-5, 1000)), 8);
}

TEST(EditBoxText, Codes)
{
    // changed is EditBoxText's return, false when neither text nor caret moved. Key codes are told
    // from characters by more than their low byte: EditKeyLeft masked to its low byte is inserted
    // as the plain character the case expects. Caret counts are in UTF-16 units, so a character
    // outside the BMP advances it by 2.
    struct Case {
        const char* what;
        QString text;
        int caret;
        std::uint32_t code;
        QString after;
        int caretAfter;
        bool changed;
    } cases[] = {
        {"backspace", "abc", 2, EditBackspace, "ac", 1, true},
        {"backspace at the start", "abc", 0, EditBackspace, "abc", 0, false},
        {"end", "abc", 1, EditKeyEnd, "abc", 3, true},
        {"home", "abc", 2, EditKeyHome, "abc", 0, true},
        {"left", "abc", 2, EditKeyLeft, "abc", 1, true},
        {"left at the start", "abc", 0, EditKeyLeft, "abc", 0, false},
        {"right", "abc", 2, EditKeyRight, "abc", 3, true},
        {"right at the end", "abc", 3, EditKeyRight, "abc", 3, false},
        {"line feed becomes a return", "ab", 1, EditLineFeed, "a\rb", 2, true},
        {"return", "ab", 2, EditReturn, "ab\r", 3, true},
        {"a letter", "ab", 0, 'x', "xab", 1, true},
        {"a Latin-1 letter", "", 0, 0xC9, QString::fromUtf8("É"), 1, true},
        {"a character beyond 16 bits", "a", 1, 0x1F600, QString::fromUtf8("a😀"), 3, true},
        {"a control character", "ab", 1, 7, "ab", 1, false},
        {"tab", "ab", 1, 9, "ab", 1, false},
        {"an unmarked key code", "ab", 1, EditKeyLeft & 0xFF, "a%b", 2, true},
        // Characters of more than one code unit move and go as one.
        {"backspace over a pair", QString::fromUtf8("a😀"), 3, EditBackspace, "a", 1, true},
        {"left over a pair", QString::fromUtf8("a😀"), 3, EditKeyLeft, QString::fromUtf8("a😀"), 1, true},
        {"right over a combining accent", QString::fromUtf8("e\u0301x"), 0, EditKeyRight,
         QString::fromUtf8("e\u0301x"), 2, true},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        int caret = c.caret;
        EXPECT_EQ(EditBoxText(text, caret, c.code), c.changed) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
        EXPECT_EQ(caret, c.caretAfter) << c.what;
    }

    QString text = "ab";
    int caret = 1;
    // "\r\n" and "\n" each become one "\r", so "x\ry\rz" (5 units) goes in at 1 and the caret ends
    // at 6.
    EXPECT_TRUE(InsertBoxText(text, caret, u"x\r\ny\nz"));
    EXPECT_EQ(text, "ax\ry\rzb");
    EXPECT_EQ(caret, 6);
}

TEST(RenderText, PassesPaintTheirColours)
{
    // Large enough that the stems keep a core inside the outline's pen.
    const PixelRect box{4, 4, 126, 70};
    // fillUse and outlineUse pick the passes; red and green tell whether the paint colour
    // (outline) and the fill colour must appear.
    struct Case {
        const char* what;
        int fillUse, outlineUse;
        bool red, green;
    } cases[] = {
        {"fill only", 1, 0, false, true},
        {"outline only: the paint colour alone", 0, 1, true, false},
        {"both", 1, 1, true, true},
        {"neither: filled as if fill were on", 0, 0, false, true},
    };
    // Filled by the fill-only case, which comes before the "neither" case in the array; the final
    // comparison depends on that order.
    std::set<std::uint32_t> fillOnly;
    for (const Case& c : cases) {
        ImageBuffer picture = FilledPicture(130, 74, 24, White);
        TextSettings s = Plain();
        s.size = 48;
        s.fillUse = c.fillUse;
        s.outlineUse = c.outlineUse;
        s.antialias = 0;
        // RenderText returns 1 for every call in these tests, whether or not anything gets drawn.
        ASSERT_EQ(RenderText(picture, s, "Hg", box), 1) << c.what;
        const std::set<std::uint32_t> colours = Colours(picture, 130, 74);
        EXPECT_EQ(colours.count(Red) == 1, c.red) << c.what;
        EXPECT_EQ(colours.count(Green) == 1, c.green) << c.what;
        EXPECT_LE(colours.size(), 3u) << c.what;  // no antialiasing: nothing in between
        if (c.fillUse && !c.outlineUse)
            fillOnly = colours;
        if (!c.fillUse && !c.outlineUse) {
            EXPECT_EQ(colours, fillOnly);
        }
    }
}

TEST(RenderText, DrawsWhereItWasLaidOut)
{
    TextSettings s = Plain();
    s.antialias = 0;
    const PixelRect box{10, 6, 90, 80};
    ImageBuffer picture = FilledPicture(100, 90, 24, White);
    ASSERT_EQ(RenderText(picture, s, "ll\rll", box), 1);
    const TextFont font(s);
    // Laid out with the box width (80) so each line's y and the overall width and height predict
    // where green may appear.
    const TextLayout layout = LayoutText("ll\rll", box.right - box.left, font, s);
    // Both lines painted, each inside its own band below the box's top.
    for (const TextLine& line : layout.lines) {
        int painted = 0;
        // Each line's band starts at its y below the box top and spans one font height; more than
        // 20 green pixels in it show the line was drawn there.
        for (int y = box.top + line.y; y < box.top + line.y + layout.fontHeight; ++y)
            for (int x = 0; x < 100; ++x)
                painted += Pixel(picture, x, y) == Green;
        EXPECT_GT(painted, 20);
    }
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x)
            if (Pixel(picture, x, y) == Green) {
                ASSERT_GE(x, box.left) << x << "," << y;
                // The right limit includes one column past the layout width.
                ASSERT_LT(x, box.left + layout.width + 1) << x << "," << y;
                ASSERT_GE(y, box.top) << x << "," << y;
                ASSERT_LT(y, box.top + layout.height) << x << "," << y;
            }
}

TEST(RenderText, NothingToDrawChangesNothing)
{
    // Covers a null string and text of only spaces and a return; both must leave every pixel as it
    // was.
    for (const QString& text : {QString(), QString("   \r  ")}) {
        ImageBuffer picture = FilledPicture(40, 30, 24, White);
        ImageBuffer before = DuplicateBlock(picture);
        EXPECT_EQ(RenderText(picture, Plain(), text, PixelRect{2, 2, 38, 28}), 1);
        EXPECT_TRUE(SamePixels(picture, before));
    }
    // Text wholly outside the picture.
    ImageBuffer picture = FilledPicture(40, 30, 24, White);
    ImageBuffer before = DuplicateBlock(picture);
    // The box lies wholly beyond the 40 by 30 picture, so nothing can land in it.
    EXPECT_EQ(RenderText(picture, Plain(), "far", PixelRect{500, 500, 600, 600}), 1);
    EXPECT_TRUE(SamePixels(picture, before));
}

TEST(RenderText, OpacityAntialiasAndKinds)
{
    const PixelRect box{2, 2, 60, 34};
    // Antialiased edges mix; without, only the two colours exist.
    ImageBuffer smooth = FilledPicture(64, 36, 24, White);
    ASSERT_EQ(RenderText(smooth, Plain(), "ag", box), 1);
    // Besides white and the two text colours, antialiasing must add mixed values.
    EXPECT_GT(Colours(smooth, 64, 36).size(), 3u);

    // At opacity 100 the fullest pixel is 255 * 155 / 255 white over green.
    ImageBuffer faint = FilledPicture(64, 36, 24, White);
    TextSettings s = Plain();
    s.antialias = 0;
    s.opacity = 100;
    ASSERT_EQ(RenderText(faint, s, "ag", box), 1);
    // The green channel stays 255 because white and green both have it full; only the other two
    // channels mix.
    EXPECT_EQ(Colours(faint, 64, 36), (std::set<std::uint32_t>{White, 0x9BFF9B}));

    // A palette picture takes whole indexes even when antialias is asked for.
    ImageBuffer palette = FilledPicture(64, 36, 8, 0);
    // fillColour is a palette index here; with antialiasing left on, only indexes 0 and 5 may
    // appear.
    s = Plain();
    s.fillColour = 5;
    ASSERT_EQ(RenderText(palette, s, "ag", box), 1);
    EXPECT_EQ(Colours(palette, 64, 36), (std::set<std::uint32_t>{0, 5}));

    // Difference of white over white is black.
    ImageBuffer blended = FilledPicture(64, 36, 24, White);
    s = Plain();
    s.antialias = 0;
    s.fillColour = White;
    s.blendMode = 7;
    ASSERT_EQ(RenderText(blended, s, "ag", box), 1);
    // Every covered pixel turns 0 and no other value appears.
    EXPECT_EQ(Colours(blended, 64, 36), (std::set<std::uint32_t>{White, 0}));
}

TEST(RenderText, ShadowOnlyWhereItIsAllowed)
{
    const PixelRect box{4, 4, 60, 70};
    // On the 8-bit grey ramp index 0x33 shows the same grey as 0x333333 at 24 bits, so one count
    // works for both depths; the 8-bit picture is filled with index 0xFF, which is white on the
    // ramp.
    const auto shadowPixels = [&](const TextSettings& s, int depth, bool grey) {
        ImageBuffer picture = FilledPicture(80, 80, depth, White & (depth == 8 ? 0xFF : 0xFFFFFF), grey);
        EXPECT_EQ(RenderText(picture, s, "I", box), 1);
        int count = 0;
        const std::int64_t shadow = depth == 8 ? 0x33 : 0x333333;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                count += Pixel(picture, x, y) == shadow;
        return count;
    };
    TextSettings s = Plain();
    s.antialias = 0;
    s.size = 48;
    s.shadow = 1;
    s.shadowSettings.softness = 5;  // nearly hard: the shadow's core has the full colour
    EXPECT_GT(shadowPixels(s, 24, false), 10);
    EXPECT_GT(shadowPixels(s, 8, true), 10);
    TextSettings translucent = s;
    // One step under 255 already suppresses the shadow, as do the blend mode, outline-only text
    // and shadow off below.
    translucent.opacity = 254;
    EXPECT_EQ(shadowPixels(translucent, 24, false), 0);
    TextSettings blended = s;
    blended.blendMode = 3;
    EXPECT_EQ(shadowPixels(blended, 24, false), 0);
    TextSettings outlineOnly = s;
    outlineOnly.fillUse = 0;
    outlineOnly.outlineUse = 1;
    EXPECT_EQ(shadowPixels(outlineOnly, 24, false), 0);
    TextSettings off = s;
    off.shadow = 0;
    EXPECT_EQ(shadowPixels(off, 24, false), 0);
}

TEST(RenderText, UnderlineOverDescendersLeavesNoHoles)
{
    TextSettings s = Plain();
    s.antialias = 0;
    const PixelRect box{2, 2, 120, 40};
    ImageBuffer plain = FilledPicture(124, 44, 24, White);
    ASSERT_EQ(RenderText(plain, s, "gjy", box), 1);
    s.underline = 1;
    ImageBuffer underlined = FilledPicture(124, 44, 24, White);
    ASSERT_EQ(RenderText(underlined, s, "gjy", box), 1);
    // Every pixel green without the underline stays green with it, so the underline leaves no
    // holes in the descenders of g, j and y.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 124; ++x)
            if (Pixel(plain, x, y) == Green) {
                ASSERT_EQ(Pixel(underlined, x, y), Green) << x << "," << y;
            }
}

TEST(RenderText, OutOfRangeSettingsAreClampedAndUnknownFacesFallBack)
{
    const PixelRect box{0, 0, 300, 300};
    const auto render = [&](TextSettings s) {
        ImageBuffer picture = FilledPicture(300, 300, 24, White);
        EXPECT_EQ(RenderText(picture, s, "Ab", box), 1);
        return picture;
    };
    TextSettings tiny = Plain(), four = Plain(), huge = Plain(), largest = Plain();
    // Size 0 must draw the same as 4, and 100000 the same as 288, so sizes outside that range are
    // clamped to these ends.
    tiny.size = 0;
    four.size = 4;
    huge.size = 100000;
    largest.size = 288;
    EXPECT_TRUE(SamePixels(render(tiny), render(four)));
    EXPECT_TRUE(SamePixels(render(huge), render(largest)));

    TextSettings unknown = Plain();
    // A face that cannot be found still measures a positive advance and draws more than the
    // background colour.
    unknown.fontName = "No Such Face At All";
    const TextFont font(unknown);
    EXPECT_GT(font.Measure(u"A"), 0);
    ImageBuffer picture = render(unknown);
    EXPECT_GT(Colours(picture, 300, 300).size(), 1u);
}
