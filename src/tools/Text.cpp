/*
 * Lays out, edits and renders the text tool's box in the picture. The settings are gathered with
 * TextSettingsFromTask and ClampTextSettings, then turned into a TextFont that caches each
 * character's width and outline. LayoutText breaks the string into grapheme clusters and wraps
 * them into lines of the box width. CaretPosition and CaretAtPoint map between caret offsets and
 * that layout, and EditBoxText and InsertBoxText change the string, storing every line break as a
 * carriage return. RenderText paints grey masks of the same layout over the glyphs' cover and
 * composites the shadow, fill and outline into the picture in that order.
 */
#include "tools/Text.h"

#include "app/Configuration.h"
#include "document/TaskData.h"
#include "tools/Blend.h"
#include "tools/ShapeRender.h"

#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The accented Latin-1 letters and the plain letters they measure as.
struct AccentTable {
    std::array<char16_t, 64> base{};  // indexed by code - 0xC0; 0 where the code is not accented

    // Walks the ranges in order and consumes one letter of plain for each code, so plain must hold
    // exactly one letter per code in the ranges; codes between the ranges keep 0.
    AccentTable()
    {
        const struct {
            char16_t first, last;
        } ranges[] = {{0xC0, 0xC5}, {0xC7, 0xCF}, {0xD1, 0xD6}, {0xD8, 0xDD}, {0xDF, 0xE5},
                      {0xE7, 0xEF}, {0xF0, 0xF6}, {0xF8, 0xFD}, {0xFF, 0xFF}};
        const char* plain = "AAAAAACEEEEIIIINOOOOOOUUUUYBaaaaaaceeeeiiiionoooooouuuuyy";
        for (const auto& r : ranges)
            for (char16_t c = r.first; c <= r.last; ++c)
                base[c - 0xC0] = static_cast<char16_t>(*plain++);
    }
};

// Built once, on the first call, and shared by every later AccentBase call.
const AccentTable& Accents()
{
    static const AccentTable table;
    return table;
}

bool IsSpace(QStringView c)
{
    // Only a lone U+0020 counts as a space for wrapping; other blanks are part of a word.
    return c.size() == 1 && c[0] == u' ';
}

bool IsReturn(QStringView c)
{
    // Line breaks are stored as a lone carriage return; InsertBoxText and EditBoxText convert line
    // feeds to it.
    return c.size() == 1 && c[0] == u'\r';
}

// Characters below 33 are measured as a space and drawn as nothing.
bool IsBlank(QStringView c)
{
    return c.size() == 1 && c[0].unicode() < 33;
}

// Steps back one grapheme cluster, so an accent sequence is removed or crossed as a whole; 0 when
// there is no earlier boundary.
int PreviousBoundary(const QString& text, int position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : static_cast<int>(previous);
}

int NextBoundary(const QString& text, int position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const qsizetype next = finder.toNextBoundary();
    // With no later boundary the caret goes to the end of the text.
    return next < 0 ? static_cast<int>(text.size()) : static_cast<int>(next);
}

QFont MakeFont(const TextSettings& s)
{
    QFont font(s.fontName);
    font.setPixelSize(s.size);
    font.setWeight(s.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(s.italic != 0);
    font.setUnderline(s.underline != 0);
    font.setStrikeOut(false);
    // Kerning is off because the layout sums each character's advance measured alone; kerned pairs
    // would draw at other widths than the box was wrapped to.
    font.setKerning(false);
    // Design metrics and unhinted outlines: the box, the picture and vexley-cli
    // measure the same on every screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
    return font;
}

const TextFont::Glyph& EmptyGlyph()
{
    // Returned for empty and blank characters; its empty path makes DrawTextLayout and GlyphCover
    // skip them.
    static const TextFont::Glyph empty;
    return empty;
}

PaletteTriplets GreyRamp()
{
    // Entry i is (i, i, i), so a mask byte is read directly as its grey level.
    PaletteTriplets ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return ramp;
}

} // namespace

char16_t AccentBase(char16_t c)
{
    // Codes outside 0xC0..0xFF and unaccented codes in that range (a 0 entry) come back unchanged.
    if (c < 0xC0 || c > 0xFF)
        return c;
    const char16_t base = Accents().base[c - 0xC0];
    return base ? base : c;
}

void ClampTextSettings(TextSettings& s)
{
    // Forces every flag to 0 or 1 and every value into its range; an unknown blend mode falls back
    // to 0.
    s.size = std::clamp(s.size, 4, 288);
    s.bold = s.bold ? 1 : 0;
    s.italic = s.italic ? 1 : 0;
    s.underline = s.underline ? 1 : 0;
    s.justification = std::clamp(s.justification, 0, 2);
    s.characterSpacing = std::clamp(s.characterSpacing, 50, 200);
    s.lineSpacing = std::clamp(s.lineSpacing, 50, 200);
    s.fillUse = s.fillUse ? 1 : 0;
    s.outlineUse = s.outlineUse ? 1 : 0;
    s.outlineSize = std::clamp(s.outlineSize, 1, 6);
    s.antialias = s.antialias ? 1 : 0;
    s.shadow = s.shadow ? 1 : 0;
    s.opacity = std::clamp(s.opacity, 0, 255);
    if (s.blendMode < 0 || s.blendMode >= BlendModeCount)
        s.blendMode = 0;
}

TextSettings TextSettingsFromTask(const TaskData& task)
{
    // Colours, opacity, blend mode, shadow and fill style as the filled shapes take them.
    const ShapeSettings shape = ShapeSettingsFromTask(task);
    const ToolSettings& t = task.settings;
    TextSettings s;
    s.fontName = t.fontName;
    s.size = t.textSize;
    s.bold = t.textBold;
    s.italic = t.textItalic;
    s.underline = t.textUnderline;
    s.justification = t.textJustification;
    s.characterSpacing = t.characterSpacing;
    s.lineSpacing = t.lineSpacing;
    s.fillUse = t.textFillUse;
    s.outlineUse = t.textOutlineUse;
    s.outlineSize = t.textOutlineSize;
    s.antialias = t.antialias;
    s.shadow = t.shadow;
    s.opacity = shape.opacity;
    s.blendMode = shape.blendMode;
    s.accentCompensation = Config.AccentCompensation != 0;
    s.paintColour = shape.paintColour;
    s.fillColour = shape.fillColour;
    s.shadowSettings = shape.shadowSettings;
    s.fillStyle = shape.fillStyle;
    // Clamped here so callers get a usable set even from stored settings outside the ranges.
    ClampTextSettings(s);
    return s;
}

// ---- TextFont

TextFont::TextFont(const TextSettings& settings)
    : font_(MakeFont(settings)), metrics_(font_), accentCompensation_(settings.accentCompensation != 0)
{
    // At least 1 so a tiny font still advances lines; lineHeight can still round to 0 (height 1 at
    // 50% spacing gives 0), which CaretAtPoint guards against.
    height_ = std::max(static_cast<int>(std::lround(metrics_.height())), 1);
    ascent_ = metrics_.ascent();
}

int TextFont::Measure(QStringView character) const
{
    if (character.isEmpty())
        return 0;
    QString key;
    // The width key is a space for blanks, the plain base letter when accent compensation is on
    // (so an accented letter measures like its base), or the character itself; widths are cached
    // per key.
    if (IsBlank(character))
        key = QStringLiteral(" ");
    else if (accentCompensation_ && character.size() == 1)
        key = QChar(AccentBase(character[0].unicode()));
    else
        key = character.toString();
    const auto found = widths_.constFind(key);
    if (found != widths_.constEnd())
        return *found;
    // Rounded to whole pixels and never negative, so layout positions are integers.
    const int width = std::max(static_cast<int>(std::lround(metrics_.horizontalAdvance(key))), 0);
    widths_.insert(key, width);
    return width;
}

const TextFont::Glyph& TextFont::Outline(QStringView character) const
{
    if (character.isEmpty() || IsBlank(character))
        return EmptyGlyph();
    // Outlines are keyed by the real character, without accent compensation: only the width comes
    // from the base letter.
    const QString key = character.toString();
    auto found = glyphs_.find(key);
    if (found != glyphs_.end())
        return *found;
    Glyph glyph;
    // The path is placed with its baseline at y 0; DrawTextLayout and GlyphCover add the ascent to
    // reach the line's top.
    glyph.path.addText(0, 0, font_, key);
    // Glyph contours, underline and fallback faces overlap: only the winding rule
    // fills them without holes.
    glyph.path.setFillRule(Qt::WindingFill);
    glyph.bounds = glyph.path.boundingRect();
    return *glyphs_.insert(key, glyph);
}

// ---- layout

std::vector<int> CharacterBoundaries(const QString& text)
{
    // Offsets of cluster starts plus the text's end, one more entry than clusters: "ab" gives {0,
    // 1, 2}, and empty text gives {0} with no characters.
    std::vector<int> bounds{0};
    if (text.isEmpty())
        return bounds;
    bounds.reserve(static_cast<std::size_t>(text.size()) + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        bounds.push_back(static_cast<int>(p));
    // Guarantees the last entry is the text size even if the finder stopped early.
    if (bounds.back() != text.size())
        bounds.push_back(static_cast<int>(text.size()));
    return bounds;
}

TextLayout LayoutText(const QString& text, int boxWidth, const TextFont& font, int characterSpacing, int lineSpacing,
                      int justification)
{
    TextLayout layout;
    layout.text = text;
    layout.fontHeight = font.Height();
    // Line pitch scaled by the spacing percent: height 20 at 150 gives 30.
    layout.lineHeight = layout.fontHeight * lineSpacing / 100;
    layout.ascent = font.Ascent();

    const std::vector<int> bounds = CharacterBoundaries(text);
    const int count = static_cast<int>(bounds.size()) - 1;
    const auto character = [&](int k) {
        return QStringView(text).mid(bounds[static_cast<std::size_t>(k)],
                                     bounds[static_cast<std::size_t>(k) + 1] - bounds[static_cast<std::size_t>(k)]);
    };
    std::vector<int> advances(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        advances[static_cast<std::size_t>(k)] = font.Measure(character(k)) * characterSpacing / 100;
    const auto advance = [&](int k) { return advances[static_cast<std::size_t>(k)]; };

    TextLine line;
    bool hanging = false;  // a space went past the box: the line takes no more
    // Records the character's offset, length, x at the line's current width and its advance, then
    // moves the line's end past it.
    const auto add = [&](int k, int width) {
        const int index = bounds[static_cast<std::size_t>(k)];
        line.characters.push_back({index, bounds[static_cast<std::size_t>(k) + 1] - index, line.width, width});
        line.width += width;
        line.end = bounds[static_cast<std::size_t>(k) + 1];
    };
    // Starts the next line at the given offset and clears hanging, so the next line accepts
    // characters again.
    const auto endLine = [&](int nextStart) {
        layout.lines.push_back(std::move(line));
        line = TextLine{};
        line.start = line.end = nextStart;
        hanging = false;
    };

    for (int k = 0; k < count;) {
        const QStringView c = character(k);
        if (IsReturn(c)) {
            // The carriage return belongs to no line: this line ends before it and the next starts
            // after it.
            line.end = bounds[static_cast<std::size_t>(k)];
            endLine(bounds[static_cast<std::size_t>(k) + 1]);
            ++k;
            continue;
        }
        if (IsSpace(c)) {
            // Spaces after a word belong to its line; past the box they hang there unseen.
            const int a = advance(k);
            // A space on an empty line is always kept at full width; once one hangs, every later
            // space on that line hangs at width 0 and the next word wraps.
            if (!line.characters.empty() && (hanging || line.width + a > boxWidth)) {
                hanging = true;
                add(k, 0);
            } else {
                add(k, a);
            }
            ++k;
            continue;
        }
        // A word: up to the next space, carriage return or the end.
        int wordEnd = k, wordWidth = 0;
        while (wordEnd < count && !IsSpace(character(wordEnd)) && !IsReturn(character(wordEnd)))
            wordWidth += advance(wordEnd++);
        // It goes to the next line when it does not fit after what the line holds.
        if (!line.characters.empty() && (hanging || line.width + wordWidth > boxWidth))
            endLine(bounds[static_cast<std::size_t>(k)]);
        for (; k < wordEnd; ++k) {
            const int a = advance(k);
            // Wider than a line: broken at the character that overflows, but every
            // line takes at least one character, or a narrow box would never advance.
            if (!line.characters.empty() && line.width + a > boxWidth)
                endLine(bounds[static_cast<std::size_t>(k)]);
            add(k, a);
        }
    }
    // The last line is always pushed, so lines is never empty, even for empty text; CaretPosition
    // and CaretAtPoint rely on that.
    layout.lines.push_back(std::move(line));

    int y = 0;
    for (TextLine& l : layout.lines) {
        l.y = y;
        y += layout.lineHeight;
        switch (justification) {
        case 1: l.x = (boxWidth - l.width) / 2; break;
        case 2: l.x = boxWidth - l.width - 1; break;
        default: l.x = 0; break;
        }
        layout.width = std::max(layout.width, l.width);
    }
    // From the top of the first line to the bottom of the last: three lines at pitch 30 with font
    // height 20 give 60 + 20 = 80.
    layout.height = layout.lines.back().y + layout.fontHeight;
    return layout;
}

TextLayout LayoutText(const QString& text, int boxWidth, const TextFont& font, const TextSettings& settings)
{
    return LayoutText(text, boxWidth, font, settings.characterSpacing, settings.lineSpacing, settings.justification);
}

QSize FitBoxToText(const QString& text, int availableWidth, const TextFont& font, const TextSettings& settings)
{
    const TextLayout layout = LayoutText(text, availableWidth, font, settings);
    // One column wider than the widest line, with the layout's full height.
    return {layout.width + 1, layout.height};
}

QPoint CaretPosition(const TextLayout& layout, int caret)
{
    // The last line starting at or before the caret: a caret on a wrap point stands
    // at the start of the next line.
    const TextLine* line = &layout.lines.front();
    for (const TextLine& l : layout.lines)
        if (l.start <= caret)
            line = &l;
    // A caret past every character of its line stands at the line's end.
    int x = line->width;
    for (const LaidCharacter& c : line->characters)
        if (c.index >= caret) {
            x = c.x;
            break;
        }
    return {line->x + x, line->y};
}

int CaretAtPoint(const TextLayout& layout, QPoint point)
{
    const int step = std::max(layout.lineHeight, 1);
    // Rows are chosen by pitch; points above or below the text are clamped to the first or last
    // line.
    const int row = std::clamp(point.y() < 0 ? 0 : point.y() / step, 0, static_cast<int>(layout.lines.size()) - 1);
    const TextLine& line = layout.lines[static_cast<std::size_t>(row)];
    // A point left of a character's midpoint gives the offset before it: a character at x 10 with
    // advance 8 takes clicks below x 14.
    for (const LaidCharacter& c : line.characters)
        if (point.x() < line.x + c.x + c.advance / 2)
            return c.index;
    // Right of every midpoint, the caret goes to the line's end.
    return line.end;
}

// ---- editing

bool EditBoxText(QString& text, int& caret, std::uint32_t code)
{
    // Returns true when the text or caret changed; a caret out of range is clamped first.
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    switch (code) {
    case EditBackspace: {
        if (caret == 0)
            return false;
        const int previous = PreviousBoundary(text, caret);
        text.remove(previous, caret - previous);
        caret = previous;
        return true;
    }
    case EditKeyEnd:
        caret = static_cast<int>(text.size());
        return true;
    case EditKeyHome:
        caret = 0;
        return true;
    case EditKeyLeft:
        if (caret == 0)
            return false;
        caret = PreviousBoundary(text, caret);
        return true;
    case EditKeyRight:
        if (caret >= text.size())
            return false;
        caret = NextBoundary(text, caret);
        return true;
    case EditLineFeed:
        // A line feed is stored as a carriage return and inserted below.
        code = EditReturn;
        break;
    default:
        break;
    }
    // Only the return code passes besides printable code points; codes below 32, surrogates and
    // values past the Unicode range are refused.
    if (code != EditReturn && (code < 32 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
        return false;
    const char32_t c = code;
    const QString inserted = QString::fromUcs4(&c, 1);
    text.insert(caret, inserted);
    // The caret moves by the UTF-16 length: a code above 0xFFFF inserts two units.
    caret += static_cast<int>(inserted.size());
    return true;
}

bool InsertBoxText(QString& text, int& caret, QStringView inserted)
{
    if (inserted.isEmpty())
        return false;
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    QString run = inserted.toString();
    // Pairs are joined before lone line feeds are replaced; in the other order a CR LF pair would
    // become two line breaks.
    run.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    run.replace(u'\n', u'\r');
    text.insert(caret, run);
    caret += static_cast<int>(run.size());
    return true;
}

// ---- drawing

void DrawTextLayout(QPainter& painter, const TextLayout& layout, const TextFont& font, QPointF origin,
                    const QRectF& visible)
{
    // Each glyph is drawn by translating the saved transform to its place; the transform is
    // restored at the end.
    const QTransform base = painter.transform();
    const QStringView text(layout.text);
    for (const TextLine& line : layout.lines) {
        for (const LaidCharacter& c : line.characters) {
            const TextFont::Glyph& glyph = font.Outline(text.mid(c.index, c.length));
            if (glyph.path.isEmpty())
                continue;
            const QPointF at(origin.x() + line.x + c.x, origin.y() + line.y + layout.ascent);
            // A null visible rect draws every glyph; otherwise glyphs outside it are skipped.
            if (!visible.isNull() && !glyph.bounds.translated(at).intersects(visible))
                continue;
            painter.setTransform(QTransform(base).translate(at.x(), at.y()));
            painter.drawPath(glyph.path);
        }
    }
    painter.setTransform(base);
}

namespace {

// The picture rectangle that the glyphs, placed at the box, cover (with room for
// a pen of penWidth), or an empty one when nothing would be drawn.
QRect GlyphCover(const TextLayout& layout, const TextFont& font, QPointF origin, int penWidth)
{
    // The union of the bounds of every drawn glyph in picture coordinates, widened by half the pen
    // plus 2: pen 4 gives a margin of 4.
    QRectF cover;
    const QStringView text(layout.text);
    for (const TextLine& line : layout.lines)
        for (const LaidCharacter& c : line.characters) {
            const TextFont::Glyph& glyph = font.Outline(text.mid(c.index, c.length));
            if (!glyph.path.isEmpty())
                cover |= glyph.bounds.translated(origin.x() + line.x + c.x, origin.y() + line.y + layout.ascent);
        }
    if (cover.isEmpty())
        return {};
    const qreal margin = penWidth / 2.0 + 2;
    return cover.adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

// One pass of the text drawn in one grey into an 8-bit mask covering 'area' of
// the picture: filled, or stroked with round joins. None when memory runs short.
ImageBuffer TextMask(const TextLayout& layout, const TextFont& font, QPointF origin, const QRect& area, int grey,
                     int penWidth, bool antialias)
{
    // Built once and shared by every mask.
    static const PaletteTriplets ramp = GreyRamp();
    ImageBuffer mask = CreateImageBuffer(area.width(), area.height(), &ramp, 8);
    if (!mask)
        return {};
    std::uint8_t* dib = mask.Data();
    // The rows lie bottom-up: the image over them is the mask upside down, and the
    // painter turns it over again.
    QImage image(ImageRowAddress(dib, area.height() - 1), area.width(), area.height(),
                 static_cast<qsizetype>(ImageStride(dib)), QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    if (!painter.isActive())
        return {};
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    // Flips y and shifts by the area's corner, so picture coordinates land at their place in the
    // bottom-up mask.
    painter.translate(0, area.height());
    painter.scale(1, -1);
    painter.translate(-area.left(), -area.top());
    // The grey is the mask's strength: the fill pass draws in the opacity, so a fully covered
    // pixel holds the opacity value.
    const QColor colour(grey, grey, grey);
    if (penWidth > 0) {
        painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
    }
    DrawTextLayout(painter, layout, font, origin, QRectF(area));
    painter.end();
    return mask;
}

} // namespace

// Returns 0 when the picture is unusable, memory is short or a mask fails, and 1 otherwise,
// including for empty text or text that falls outside the picture.
int RenderText(ImageBuffer& picture, const TextSettings& settings, const QString& text, const PixelRect& box)
{
    TextSettings s = settings;
    ClampTextSettings(s);
    const ImageKind kind = ClassifyImageKind(picture);
    std::int32_t width = 0, height = 0;
    int depth = 0;
    if (kind == KindNone || !GetImageBufferInfo(picture, &width, &height, &depth, nullptr))
        return 0;
    if (text.isEmpty())
        return 1;
    // Palette and mono pictures take stored indexes: no edge coverage there.
    const bool antialias = s.antialias && kind != KindPaletteColour && kind != KindMono;
    // Blend modes apply only at depth 24; other depths composite with mode 0.
    const int blendMode = depth == 24 ? s.blendMode : 0;
    // With both off the text is filled as if fill were on.
    const bool fillPass = s.fillUse || !s.outlineUse;
    const bool outlinePass = s.outlineUse != 0;
    // The stroke is centred on the outline, so it reaches outlineSize pixels outside the glyph.
    const int penWidth = 2 * s.outlineSize;
    // A shadow is drawn only for the fill pass, in true colour or grey pictures, at full opacity
    // and with blend mode 0.
    const bool wantShadow = fillPass && (kind == KindTrueColour || kind == KindGreyScale) && s.opacity == 255 &&
                            s.shadow && s.blendMode == 0;

    const TextFont font(s);
    const TextLayout layout = LayoutText(text, box.right - box.left, font, s);
    const QPointF origin(box.left, box.top);
    QRect area = GlyphCover(layout, font, origin, outlinePass ? penWidth : 0);
    // Masks cover only what can reach the picture; a shadow reaches in from outside.
    const int reach = wantShadow ? std::clamp(s.shadowSettings.offset, 1, 256) + ShadowPadding : 0;
    area &= QRect(-reach, -reach, width + 2 * reach, height + 2 * reach);
    if (area.isEmpty())
        return 1;
    const std::uint64_t maskBytes = static_cast<std::uint64_t>(area.width() + 4) * static_cast<std::uint64_t>(area.height());
    // Counts one mask, one more for the outline and three more for the shadow, checked before any
    // is built.
    if (!MemoryAvailableFor(maskBytes * (1 + (outlinePass ? 1 : 0) + (wantShadow ? 3 : 0))))
        return 0;

    ImageBuffer fillMask, outlineMask, fillImage;
    ShadowResult shadow;
    if (fillPass) {
        fillMask = TextMask(layout, font, origin, area, s.opacity, 0, antialias);
        if (!fillMask)
            return 0;
        if (s.fillStyle.fillType != FillSolid)
            fillImage = RenderFillStyle(s.fillStyle, box);
        if (wantShadow) {
            // The shadow's strength is its opacity: the mask is drawn in that grey.
            const ImageBuffer shapeMask =
                TextMask(layout, font, origin, area, std::clamp(s.shadowSettings.opacity, 0, 255), 0, antialias);
            if (!shapeMask)
                return 0;
            shadow = ApplyShadow(shapeMask, s.shadowSettings, s.paintColour, s.fillColour);
            if (!shadow.mask)
                return 0;
            // The custom colour is a colour value; a grey picture stores grey levels.
            if (kind == KindGreyScale && s.shadowSettings.colourType == 2) {
                PaletteTriplets ramp{};
                GetImageBufferInfo(picture, nullptr, nullptr, nullptr, &ramp);
                const std::uint32_t v = shadow.colour;
                shadow.colour = static_cast<std::uint32_t>(
                    NearestPaletteColour(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, ramp, 256));
            }
        }
    }
    if (outlinePass) {
        outlineMask = TextMask(layout, font, origin, area, s.opacity, penWidth, antialias);
        if (!outlineMask)
            return 0;
    }

    // The shadow goes first, the fill over it and the outline on top; the fill image is anchored
    // at the box's corner.
    if (shadow.mask)
        CompositeMask(picture, shadow.mask, area.left() + shadow.offsetX, area.top() + shadow.offsetY, shadow.colour,
                      BlendNormal);
    if (fillMask)
        CompositeMask(picture, fillMask, area.left(), area.top(), s.fillColour, blendMode,
                      fillImage ? &fillImage : nullptr, box.left, box.top);
    if (outlineMask)
        CompositeMask(picture, outlineMask, area.left(), area.top(), s.paintColour, blendMode);
    return 1;
}
