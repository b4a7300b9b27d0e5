// The text tool's engine: per-character measurement with the program's own
// spacing, word wrapping and justification, the editing codes of the text box,
// and the rendering of the text into the picture as a filled and/or outlined
// shape through coverage masks.
#pragma once

#include "fills/FillStyle.h"
#include "fills/Shadow.h"
#include "image/ImageBuffer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class QPainter;
struct TaskData;

// What the text tool reads of a task window. Colours are in the picture's terms.
struct TextSettings {
    QString fontName = "ARIAL";
    int size = 24;                  // 4..288: the em size in pixels
    int bold = 0, italic = 0, underline = 0;
    int justification = 0;          // 0 left, 1 centre, 2 right
    int characterSpacing = 100;     // 50..200 percent
    int lineSpacing = 100;          // 50..200 percent
    int fillUse = 1, outlineUse = 0;
    int outlineSize = 1;            // 1..6
    int antialias = 1;
    int shadow = 0;
    int opacity = 255;
    int blendMode = 0;
    int accentCompensation = 1;
    std::uint32_t paintColour = 0;  // the outline
    std::uint32_t fillColour = 0x808080;
    ShadowSettings shadowSettings;
    FillStyle fillStyle;
};

// The text settings of a task window, clamped as the Tool Settings window clamps
// them; accent compensation comes from the configuration.
TextSettings TextSettingsFromTask(const TaskData& task);
void ClampTextSettings(TextSettings& settings);

// The font of a text box: the face found for the name (fontconfig picks a
// metric-compatible face, or its own choice for a name it does not know), the
// size, bold, italic and underline. It measures and outlines one character at a
// time and keeps what it measured, so relaying out a long text costs little.
class TextFont {
public:
    explicit TextFont(const TextSettings& settings);

    const QFont& Font() const { return font_; }
    // The text-metric height (ascent + descent) in whole pixels.
    int Height() const { return height_; }
    qreal Ascent() const { return ascent_; }
    // The width of one character (a grapheme cluster) in whole pixels. Characters
    // below 33 measure as a space; with accent compensation the 57 accented Latin-1
    // letters measure as their plain letters.
    int Measure(QStringView character) const;
    struct Glyph {
        QPainterPath path;
        QRectF bounds;
    };
    // The outline of one character with its origin on the baseline; empty for
    // characters below 33.
    const Glyph& Outline(QStringView character) const;

private:
    QFont font_;
    QFontMetricsF metrics_;
    bool accentCompensation_ = true;
    int height_ = 0;
    qreal ascent_ = 0;
    mutable QHash<QString, int> widths_;
    mutable QHash<QString, Glyph> glyphs_;
};

// The plain letter an accented Latin-1 letter measures as, or the character itself.
char16_t AccentBase(char16_t c);

// The boundaries of the characters (grapheme clusters) of a text: 0, each
// boundary, the length.
std::vector<int> CharacterBoundaries(const QString& text);

struct LaidCharacter {
    int index = 0;    // in the text
    int length = 0;   // code units
    int x = 0;        // from the line's left edge, before justification
    int advance = 0;  // measured width * character spacing / 100; 0 for a space that hangs past the box
};

struct TextLine {
    int start = 0;    // first code unit
    int end = 0;      // one past the last character, the line break excluded
    int x = 0;        // the justification offset
    int y = 0;        // the line's top
    int width = 0;    // the sum of its advances
    std::vector<LaidCharacter> characters;
};

struct TextLayout {
    QString text;
    std::vector<TextLine> lines;  // at least one, possibly empty
    int width = 0;                // the widest line
    int height = 0;               // the last line's top + the font height
    int lineHeight = 0;           // font height * line spacing / 100
    int fontHeight = 0;
    qreal ascent = 0;             // from a line's top to its baseline
};

// Breaks the text into lines within boxWidth: words (up to a space, a carriage
// return or the end) go on the line while they fit; a word that does not fit
// starts the next line, and a word wider than a line is broken at the character
// that overflows. Spaces after a word stay on its line. A carriage return ends a
// line. Every line holds at least one character, however narrow the box.
TextLayout LayoutText(const QString& text, int boxWidth, const TextFont& font, int characterSpacing, int lineSpacing,
                      int justification);
TextLayout LayoutText(const QString& text, int boxWidth, const TextFont& font, const TextSettings& settings);

// The size of the box for a text that may use availableWidth picture pixels: the
// laid-out width + 1 by the laid-out height.
QSize FitBoxToText(const QString& text, int availableWidth, const TextFont& font, const TextSettings& settings);

// The caret's top in box coordinates for an insertion index.
QPoint CaretPosition(const TextLayout& layout, int caret);
// The insertion index nearest to a point in box coordinates.
int CaretAtPoint(const TextLayout& layout, QPoint point);

// Editing codes of the text box. Keys are marked so they never meet characters.
enum EditCode : std::uint32_t {
    EditBackspace = 8,
    EditLineFeed = 10,
    EditReturn = 13,
    EditKeyMark = 0x1000000,
    EditKeyEnd = EditKeyMark | 35,
    EditKeyHome = EditKeyMark | 36,
    EditKeyLeft = EditKeyMark | 37,
    EditKeyRight = EditKeyMark | 39,
};

// One editing code applied to the text at the caret (an index in code units on a
// character boundary): backspace, the marked keys, a line feed inserted as a
// carriage return, a carriage return or any character of 32 and above inserted.
// Returns true when the text or the caret changed.
bool EditBoxText(QString& text, int& caret, std::uint32_t code);
// A run of text inserted at the caret (typed through an input method or pasted):
// CR LF and LF become carriage returns, everything else is kept as it is.
bool InsertBoxText(QString& text, int& caret, QStringView inserted);

// Draws the outlines of the laid-out characters with the painter's pen and brush,
// the box's top-left at origin. Only characters that meet 'visible' are drawn
// when it is set.
void DrawTextLayout(QPainter& painter, const TextLayout& layout, const TextFont& font, QPointF origin,
                    const QRectF& visible = QRectF());

// Renders the text into the picture in the box (its width is the layout width;
// its top-left is where the first line starts): the fill mask and the outline
// mask (pen of 2 x the outline size, round joins), the fill style, the shadow
// under the fill, each mask through the blend mode on true colour. Returns 1, or 0
// when a mask could not be made; then the picture is unchanged. Empty text
// changes nothing.
int RenderText(ImageBuffer& picture, const TextSettings& settings, const QString& text, const PixelRect& box);
