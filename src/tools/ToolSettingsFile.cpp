/*
 * Saves, loads and applies per-tool settings files in an initialisation-file format. The Fields
 * table, indexed by SettingId, ties each setting to its ToolSettings member, its allowed range,
 * its Config default and its notice flags. Each tool's key array lists the file keys in write
 * order with a role, and Layouts links a tool number to its section and keys. Saving goes
 * ToolFileValuesFromSettings, then ToolSettingsFileText, then WriteToolSettingsFile. Loading goes
 * ReadToolSettingsFile, then ParseToolSettingsText, which yields -1 for absent or bad keys, then
 * ApplyToolFileValues, which clamps and stores the values. Position i in ToolFileValues::numbers
 * always belongs to key i of the tool's layout.
 */
#include "tools/ToolSettingsFile.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "files/SafeRead.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

using S = ToolSettings;
using C = ConfigValues;
using R = ToolKeyRole;
using Id = SettingId;

// Rows must follow the order of SettingId, because SettingField indexes this array by the enum
// value. previousTool and fontName have no row and are handled outside the table.
constexpr std::array<ToolSettingField, static_cast<std::size_t>(Id::Count)> Fields = {{
    {&S::opacity, 0, 255, &C::DefaultOpacity, NoticeBrush},
    {&S::pasteMode, 0, 2, &C::DefaultFragmentPasteMode, NoticeNone},
    {&S::redTolerance, 0, 255, &C::DefaultRedTolerance, NoticeNone},
    {&S::greenTolerance, 0, 255, &C::DefaultGreenTolerance, NoticeNone},
    {&S::blueTolerance, 0, 255, &C::DefaultBlueTolerance, NoticeNone},
    {&S::textSize, 4, 288, &C::DefaultTextFontSize, NoticeFont},
    {&S::textBold, 0, 1, &C::DefaultTextFontBold, NoticeFont},
    {&S::textItalic, 0, 1, &C::DefaultTextFontItal, NoticeFont},
    {&S::textUnderline, 0, 1, &C::DefaultTextFontUnder, NoticeFont},
    {&S::textJustification, 0, 2, &C::DefaultTextFontJust, NoticeFont},
    {&S::characterSpacing, 50, 200, &C::DefaultTextFontCharacterSpace, NoticeNone},
    {&S::lineSpacing, 50, 200, &C::DefaultTextFontLineSpace, NoticeNone},
    {&S::textFillUse, 0, 1, &C::DefaultTextFontFillUse, NoticeNone},
    {&S::textOutlineUse, 0, 1, &C::DefaultTextFontOutlineUse, NoticeNone},
    {&S::textOutlineSize, 1, 6, &C::DefaultTextFontOutlineSize, NoticeNone},
    {&S::antialias, 0, 1, &C::DefaultAntialias, NoticeNone},
    {&S::solidFillMode, 0, 2, &C::DefaultSolidFillMode, NoticeNone},
    {&S::lineThickness, 0, 64, &C::DefaultLineThickness, NoticeNone},
    {&S::rectangleRoundness, 0, 99, &C::DefaultRectangleRoundness, NoticeNone},
    {&S::lineStartCap, 0, 5, &C::DefaultLineStartCap, NoticeNone},
    {&S::lineEndCap, 0, 5, &C::DefaultLineEndCap, NoticeNone},
    {&S::ellipseShape, 0, 17, &C::DefaultShape, NoticeNone},
    {&S::brushSize, 4, 64, &C::DefaultBrushThickness, NoticeBrush},
    {&S::brushShape, 0, 1, &C::DefaultBrushShape, NoticeBrush},
    {&S::brushType, 0, 1, &C::DefaultBrushType, NoticeBrush},
    {&S::brushSoftness, 1, 100, &C::DefaultBrushSoftness, NoticeBrush},
    {&S::airbrushSize, 4, 64, &C::DefaultAirBrushThickness, NoticeBrush},
    {&S::airbrushShape, 0, 1, &C::DefaultAirBrushShape, NoticeBrush},
    {&S::airbrushSoftness, 1, 100, &C::DefaultAirBrushSoftness, NoticeBrush},
    {&S::airbrushFlow, 1, 100, &C::DefaultAirBrushFlow, NoticeBrush},
    {&S::eraserSize, 4, 64, &C::DefaultEraserBrushThickness, NoticeBrush},
    {&S::eraserShape, 0, 1, &C::DefaultEraserBrushShape, NoticeBrush},
    {&S::eraserType, 0, 1, &C::DefaultEraserBrushType, NoticeBrush},
    {&S::eraserSoftness, 1, 100, &C::DefaultEraserBrushSoftness, NoticeBrush},
    {&S::penSize, 1, 64, &C::DefaultHardBrushThickness, NoticeBrush},
    {&S::penShape, 0, 1, &C::DefaultHardBrushShape, NoticeBrush},
    {&S::penAngle, 0, 360, &C::DefaultHardBrushAngle, NoticeBrush},
    {&S::penFlatness, 0, 60, &C::DefaultHardBrushFlat, NoticeBrush},
    {&S::replacerSize, 4, 64, &C::DefaultReplacerSize, NoticeBrush},
    {&S::replacerMatch, 0, 1, &C::DefaultMatchType, NoticeNone},
    {&S::spraySize, 16, 64, &C::DefaultSpraycanThickness, NoticeBrush},
    {&S::sprayFlow, 1, 15, &C::DefaultSpraycanFlow, NoticeBrush},
    {&S::undoSize, 4, 64, &C::DefaultUndoThickness, NoticeBrush},
    {&S::undoShape, 0, 1, &C::DefaultUndoShape, NoticeBrush},
    {&S::undoType, 0, 1, &C::DefaultUndoType, NoticeBrush},
    {&S::undoSoftness, 1, 100, &C::DefaultUndoSoftness, NoticeBrush},
    {&S::shadow, 0, 1, &C::DefaultShadow, NoticeNone},
}};

// The tolerance keys the selectors, the wand, the replacer and the flood fill share.
#define TOLERANCE_KEYS(prefix)                                        \
    {prefix "ToleraceRed", R::Value, Id::RedTolerance, 0},            \
    {prefix "ToleraceGreen", R::Value, Id::GreenTolerance, 0},        \
    {prefix "ToleraceBlue", R::Value, Id::BlueTolerance, 0},          \
    {prefix "ToleraceValue", R::ToleranceValue, Id::RedTolerance, 0}

// For Radio rows, radioValue is the value the setting takes when that key is set; a set
// RectselectTolx gives pasteMode 2. The setting named on Identical rows is never stored through,
// and on ToleranceValue rows it is not used directly, because ApplyToolFileValues stores all three
// tolerances itself.
constexpr ToolFileKey RectselectKeys[] = {
    {"RectselectOpacity", R::Value, Id::Opacity, 0},
    TOLERANCE_KEYS("Rectselect"),
    {"RectselectIdentical", R::Identical, Id::Opacity, 0},
    {"RectselectNone", R::Radio, Id::PasteMode, 0},
    {"RectselectExact", R::Radio, Id::PasteMode, 1},
    {"RectselectTolx", R::Radio, Id::PasteMode, 2},
};
constexpr ToolFileKey LassoselectKeys[] = {
    {"LassoselectOpacity", R::Value, Id::Opacity, 0},
    TOLERANCE_KEYS("Lassoselect"),
    {"LassoselectIdentical", R::Identical, Id::Opacity, 0},
    {"LassoselectNone", R::Radio, Id::PasteMode, 0},
    {"LassoselectExact", R::Radio, Id::PasteMode, 1},
    {"LassoselectTolx", R::Radio, Id::PasteMode, 2},
};
constexpr ToolFileKey WandselectKeys[] = {
    {"WandselectOpacity", R::Value, Id::Opacity, 0},
    TOLERANCE_KEYS("Wandselect"),
    {"WandselectIdentical", R::Identical, Id::Opacity, 0},
};
constexpr ToolFileKey ReplacerKeys[] = {
    {"ReplacerOpacity", R::Value, Id::Opacity, 0},
    TOLERANCE_KEYS("Replacer"),
    {"ReplacerSize", R::Value, Id::ReplacerSize, 0},
    {"ReplacerIdentical", R::Identical, Id::Opacity, 0},
    {"ReplacerExact", R::Radio, Id::ReplacerMatch, 0},
    {"ReplacerTolx", R::Radio, Id::ReplacerMatch, 1},
};
// Hard maps to type 1 and soft to 0, so the key order here does not follow the value order.
constexpr ToolFileKey EraserKeys[] = {
    {"EraserOpacity", R::Value, Id::Opacity, 0},
    {"EraserShapeRound", R::Radio, Id::EraserShape, 0},
    {"EraserShapeSquare", R::Radio, Id::EraserShape, 1},
    {"EraserShapeHard", R::Radio, Id::EraserType, 1},
    {"EraserShapeSoft", R::Radio, Id::EraserType, 0},
    {"EraserSize", R::Value, Id::EraserSize, 0},
    {"EraserSoft", R::Value, Id::EraserSoftness, 0},
};
constexpr ToolFileKey PenKeys[] = {
    {"PenOpacity", R::Value, Id::Opacity, 0},
    {"PenShapeRound", R::Radio, Id::PenShape, 0},
    {"PenShapeSquare", R::Radio, Id::PenShape, 1},
    {"PenSize", R::Value, Id::PenSize, 0},
    {"PenAngle", R::Value, Id::PenAngle, 0},
    {"PenFlat", R::Value, Id::PenFlatness, 0},
};
constexpr ToolFileKey BrushKeys[] = {
    {"BrushOpacity", R::Value, Id::Opacity, 0},
    {"BrushShapeRound", R::Radio, Id::BrushShape, 0},
    {"BrushShapeSquare", R::Radio, Id::BrushShape, 1},
    {"BrushTypeHard", R::Radio, Id::BrushType, 1},
    {"BrushTypeSoft", R::Radio, Id::BrushType, 0},
    {"BrushSize", R::Value, Id::BrushSize, 0},
    {"BrushSoft", R::Value, Id::BrushSoftness, 0},
};
constexpr ToolFileKey SpraycanKeys[] = {
    {"SpraycanOpacity", R::Value, Id::Opacity, 0},
    {"SpraycanSize", R::Value, Id::SpraySize, 0},
    {"SpraycanFlow", R::Value, Id::SprayFlow, 0},
};
constexpr ToolFileKey AirbrushKeys[] = {
    {"AirbrushOpacity", R::Value, Id::Opacity, 0},
    {"AirbrushShapeRound", R::Radio, Id::AirbrushShape, 0},
    {"AirbrushShapeSquare", R::Radio, Id::AirbrushShape, 1},
    {"AirbrushSize", R::Value, Id::AirbrushSize, 0},
    {"AirbrushSoft", R::Value, Id::AirbrushSoftness, 0},
    {"AirbrushFlow", R::Value, Id::AirbrushFlow, 0},
};
constexpr ToolFileKey LineKeys[] = {
    {"LineOpacity", R::Value, Id::Opacity, 0},
    {"LineAntialias", R::Check, Id::Antialias, 0},
    {"LineSize", R::Value, Id::LineThickness, 0},
    {"LineStartcap", R::DropDown, Id::LineStartCap, 0},
    {"LineEndcap", R::DropDown, Id::LineEndCap, 0},
};
constexpr ToolFileKey RectangleKeys[] = {
    {"RectangleOpacity", R::Value, Id::Opacity, 0},
    {"RectangleAntialias", R::Check, Id::Antialias, 0},
    {"RectangleSolidFillHollow", R::Radio, Id::SolidFillMode, 1},
    {"RectangleSolidFillFill", R::Radio, Id::SolidFillMode, 0},
    {"RectangleSolidFillPaper", R::Radio, Id::SolidFillMode, 2},
    {"RectangleSize", R::Value, Id::LineThickness, 0},
    {"RectangleShadow", R::Check, Id::Shadow, 0},
    {"RectangleRoundSize", R::Value, Id::RectangleRoundness, 0},
};
constexpr ToolFileKey EllipseKeys[] = {
    {"EllipseOpacity", R::Value, Id::Opacity, 0},
    {"EllipseAntialias", R::Check, Id::Antialias, 0},
    {"EllipseSolidFillHollow", R::Radio, Id::SolidFillMode, 1},
    {"EllipseSolidFillFill", R::Radio, Id::SolidFillMode, 0},
    {"EllipseSolidFillPaper", R::Radio, Id::SolidFillMode, 2},
    {"EllipseSize", R::Value, Id::LineThickness, 0},
    {"EllipseShadow", R::Check, Id::Shadow, 0},
    {"EllipseShape", R::DropDown, Id::EllipseShape, 0},
};
constexpr ToolFileKey PolygonKeys[] = {
    {"PolygonOpacity", R::Value, Id::Opacity, 0},
    {"PolygonAntialias", R::Check, Id::Antialias, 0},
    {"PolygonSize", R::Value, Id::LineThickness, 0},
    {"PolygonSolidFillHollow", R::Radio, Id::SolidFillMode, 1},
    {"PolygonSolidFillFill", R::Radio, Id::SolidFillMode, 0},
    {"PolygonSolidFillPaper", R::Radio, Id::SolidFillMode, 2},
    {"PolygonShadow", R::Check, Id::Shadow, 0},
};
constexpr ToolFileKey BucketfillKeys[] = {
    {"BucketfillOpacity", R::Value, Id::Opacity, 0},
    TOLERANCE_KEYS("Bucketfill"),
    {"BucketfillIdentical", R::Identical, Id::Opacity, 0},
    {"BucketfillAntialias", R::Check, Id::Antialias, 0},
};
// All three justification keys write the same number. On loading, every one of them that holds a
// valid value is stored in key order, so TextFontRight wins when it is present. The font name row
// carries its text in ToolFileValues::fontName, not in numbers.
constexpr ToolFileKey TextKeys[] = {
    {"TextOpacity", R::Value, Id::Opacity, 0},
    {"TextFontName", R::FontName, Id::Opacity, 0},
    {"TextFontSize", R::Value, Id::TextSize, 0},
    {"TextFontBold", R::TextFlag, Id::TextBold, 0},
    {"TextFontItal", R::TextFlag, Id::TextItalic, 0},
    {"TextFontUnder", R::TextFlag, Id::TextUnderline, 0},
    {"TextFontLeft", R::Justification, Id::TextJustification, 0},
    {"TextFontCenter", R::Justification, Id::TextJustification, 0},
    {"TextFontRight", R::Justification, Id::TextJustification, 0},
    {"TextAntialias", R::Check, Id::Antialias, 0},
    {"TextFontCharSpace", R::Value, Id::CharacterSpacing, 0},
    {"TextFontLineSpace", R::Value, Id::LineSpacing, 0},
    {"TextFontOutlineSize", R::Value, Id::TextOutlineSize, 0},
    {"TextShadow", R::Check, Id::Shadow, 0},
    {"TextFontFillUse", R::Check, Id::TextFillUse, 0},
    {"TextFontOutlineUse", R::Check, Id::TextOutlineUse, 0},
};
constexpr ToolFileKey SelectiveundoKeys[] = {
    {"SelectiveundoOpacity", R::Value, Id::Opacity, 0},
    {"SelectiveundoShapeRound", R::Radio, Id::UndoShape, 0},
    {"SelectiveundoShapeSquare", R::Radio, Id::UndoShape, 1},
    {"SelectiveundoTypeHard", R::Radio, Id::UndoType, 1},
    {"SelectiveundoTypeSoft", R::Radio, Id::UndoType, 0},
    {"SelectiveundoSize", R::Value, Id::UndoSize, 0},
    {"SelectiveundoSoft", R::Value, Id::UndoSoftness, 0},
};

#undef TOLERANCE_KEYS

// Tools 5 and 6 have no layout, so every function below returns empty, null, false or NoticeNone
// for them. Lookup is by the first column, not by position in this array.
const ToolFileLayout Layouts[] = {
    {0, "Rectselect", "rectselect", "vexleyRectselectTool", RectselectKeys},
    {1, "Lassoselect", "irregularselect", "vexleyLassoselectTool", LassoselectKeys},
    {2, "Wandselect", "wandselect", "vexleyWandselectTool", WandselectKeys},
    {3, "Replacer", "replacer", "vexleyReplacerTool", ReplacerKeys},
    {4, "Eraser", "eraser", "vexleyEraserTool", EraserKeys},
    {7, "Pen", "pen", "vexleyPenTool", PenKeys},
    {8, "Brush", "brush", "vexleyBrushTool", BrushKeys},
    {9, "Spraycan", "spraycan", "vexleySpraycanTool", SpraycanKeys},
    {10, "Airbrush", "airbrush", "vexleyAirbrushTool", AirbrushKeys},
    {11, "Line", "line", "vexleyLineTool", LineKeys},
    {12, "Rectangle", "rectangle", "vexleyRectangleTool", RectangleKeys},
    {13, "Ellipse", "ellipse", "vexleyEllipseTool", EllipseKeys},
    {14, "Polygon", "polygon", "vexleyPolygonTool", PolygonKeys},
    {15, "Bucketfill", "floodfill", "vexleyBucketfillTool", BucketfillKeys},
    {16, "Text", "texttool", "vexleyTextTool", TextKeys},
    {17, "Selectiveundo", "undo", "vexleySelectiveundoTool", SelectiveundoKeys},
};

// A whole trimmed value as a decimal number; anything else is no number (-1).
int ParseNumber(const QByteArray& text)
{
    // Base 10 with an ok flag rejects text with trailing characters, such as "12abc", and empty
    // text. Values outside the int range also become -1, and a literal "-1" cannot be told apart
    // from a bad value.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(value);
}

// A text value loses one pair of surrounding quotes, as initialisation files allow.
QByteArray Unquoted(QByteArray text)
{
    // Only a matching pair is removed: 'Sans' becomes Sans, but "Sans' is unchanged. A lone quote
    // character is too short to be stripped.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

const ToolSettingField& SettingField(SettingId id)
{
    // An out-of-range id is clamped rather than rejected. SettingId::Count, for example, maps to
    // the last row.
    const auto index = std::clamp(static_cast<int>(id), 0, static_cast<int>(SettingId::Count) - 1);
    return Fields[static_cast<std::size_t>(index)];
}

int StoreToolSetting(ToolSettings& settings, SettingId id, int value, bool updateDefaults)
{
    const ToolSettingField& field = SettingField(id);
    // The value is clamped to the field's range before it is stored. A brushSize of 100 becomes
    // 64, and the clamped value is what goes into Config and what is returned.
    const int stored = std::clamp(value, field.low, field.high);
    settings.*field.member = stored;
    if (updateDefaults)
        Config.*field.defaultKey = static_cast<std::uint32_t>(stored);
    return stored;
}

bool StoreFontName(ToolSettings& settings, const QString& name, bool updateDefaults)
{
    // An empty or too-long name is rejected and nothing changes. The false result tells
    // ApplyToolFileValues not to raise NoticeFont.
    if (name.isEmpty() || name.size() > FontNameMaximum)
        return false;
    settings.fontName = name;
    if (updateDefaults)
        Config.DefaultTextFontName = name;
    return true;
}

const ToolFileLayout* ToolFileLayoutOf(int tool)
{
    // This is a linear search over Layouts, and the first entry with a matching tool number is
    // returned.
    for (const ToolFileLayout& layout : Layouts)
        if (layout.tool == tool)
            return &layout;
    return nullptr;
}

ToolFileValues ToolFileValuesFromSettings(int tool, const ToolSettings& settings, bool identical,
                                          int toleranceValue)
{
    ToolFileValues values;
    const ToolFileLayout* layout = ToolFileLayoutOf(tool);
    if (!layout)
        return values;
    // One number is produced per key, in layout order. The identical flag and the single tolerance
    // come from the arguments because ToolSettings has no fields for them.
    for (const ToolFileKey& key : layout->keys) {
        int value = 0;
        switch (key.role) {
        case R::Value:
        case R::Check:
        case R::DropDown:
        case R::TextFlag:
        case R::Justification:
            value = settings.*SettingField(key.setting).member;
            break;
        case R::Radio:
            // Within a radio group, only the key whose radioValue equals the current setting gets
            // 1. A pasteMode of 2 gives None 0, Exact 0 and Tolx 1.
            value = settings.*SettingField(key.setting).member == key.radioValue ? 1 : 0;
            break;
        case R::ToleranceValue:
            value = toleranceValue;
            break;
        case R::Identical:
            value = identical ? 1 : 0;
            break;
        case R::FontName:
            // The font row keeps -1 in numbers so the indexes stay aligned, and the name travels
            // separately.
            value = -1;
            values.fontName = settings.fontName;
            break;
        }
        values.numbers.push_back(value);
    }
    return values;
}

QByteArray ToolSettingsFileText(int tool, const ToolFileValues& values)
{
    QByteArray text;
    const ToolFileLayout* layout = ToolFileLayoutOf(tool);
    if (!layout)
        return text;
    // The output is a section header followed by one "name = value" line per key, each ending in
    // CRLF.
    text += '[';
    text += layout->section;
    text += "]\r\n";
    for (std::size_t i = 0; i < layout->keys.size(); ++i) {
        const ToolFileKey& key = layout->keys[i];
        text += key.name;
        text += " = ";
        if (key.role == R::FontName)
            text += values.fontName.toUtf8();
        else
            text += QByteArray::number(i < values.numbers.size() ? values.numbers[i] : -1);
        text += "\r\n";
    }
    return text;
}

bool WriteToolSettingsFile(const QString& path, int tool, const ToolFileValues& values)
{
    // An unknown tool fails before any file operation is attempted.
    if (!ToolFileLayoutOf(tool))
        return false;
    return WriteFileSafely(path, ToolSettingsFileText(tool, values));
}

ToolFileValues ParseToolSettingsText(const QByteArray& text, int tool)
{
    ToolFileValues values;
    const ToolFileLayout* layout = ToolFileLayoutOf(tool);
    if (!layout)
        return values;
    // Every slot starts at -1, so keys that are absent from the file stay marked as not given.
    values.numbers.assign(layout->keys.size(), -1);
    std::vector<bool> found(layout->keys.size(), false);
    const QByteArray section(layout->section);

    bool inSection = false;
    // Splitting on LF and then trimming also removes a trailing CR, so files with CRLF and LF line
    // endings both parse.
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // Blank lines and lines that start with ';' are comments and are skipped.
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // Section names match case-insensitively, with spaces inside the brackets ignored. Any
            // other header, or one without ']', ends the section. If the section appears again it
            // matches again, but found still keeps the first value of each key.
            inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Keys before the first matching header, lines without '=', and lines that begin with '='
        // are ignored.
        if (!inSection || equals <= 0)
            continue;
        const QByteArray name = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        for (std::size_t i = 0; i < layout->keys.size(); ++i) {
            const ToolFileKey& key = layout->keys[i];
            // The first occurrence of a key counts, as with initialisation files.
            if (found[i] || name.compare(QByteArray(key.name), Qt::CaseInsensitive) != 0)
                continue;
            found[i] = true;
            if (key.role == R::FontName)
                values.fontName = QString::fromUtf8(Unquoted(value));
            else
                values.numbers[i] = ParseNumber(value);
            // At most one layout key can match a line, so the search stops at the first match.
            break;
        }
    }
    return values;
}

std::optional<ToolFileValues> ReadToolSettingsFile(const QString& path, int tool)
{
    if (!ToolFileLayoutOf(tool))
        return std::nullopt;
    // A settings file is a few hundred bytes; anything huge is not one of ours.
    QByteArray text;
    // Any read result other than Read, including a file over the size limit, gives no values at
    // all.
    if (ReadFileSafely(path, ReadLimit::SettingsText, &text) != FileRead::Read)
        return std::nullopt;
    // Parsing cannot fail here; keys that are missing or bad come back as -1.
    return ParseToolSettingsText(text, tool);
}

unsigned ApplyToolFileValues(int tool, const ToolFileValues& values, ToolSettings& settings,
                             std::uint32_t* identical, bool updateDefaults)
{
    const ToolFileLayout* layout = ToolFileLayoutOf(tool);
    if (!layout)
        return NoticeNone;
    // Indexes past the end read as -1, so a numbers vector shorter than the layout is accepted.
    auto valueAt = [&](std::size_t i) { return i < values.numbers.size() ? values.numbers[i] : -1; };

    // "Identical" decides which tolerance fields are live, so it goes first.
    for (std::size_t i = 0; i < layout->keys.size(); ++i)
        if (layout->keys[i].role == R::Identical && valueAt(i) >= 0 && identical)
            *identical = valueAt(i) != 0 ? 1 : 0;
    // A single tolerance is used only when the caller passes a pointer and the flag is non-zero.
    // With a null pointer, the channels are always set separately and ToleranceValue rows are
    // ignored.
    const bool oneTolerance = identical && *identical != 0;

    unsigned notices = NoticeNone;
    // Each store clamps the value, optionally writes Config, and adds the field's notice bits to
    // the result.
    auto store = [&](SettingId id, int value) {
        StoreToolSetting(settings, id, value, updateDefaults);
        notices |= SettingField(id).notice;
    };
    for (std::size_t i = 0; i < layout->keys.size(); ++i) {
        const ToolFileKey& key = layout->keys[i];
        if (key.role == R::FontName) {
            if (StoreFontName(settings, values.fontName, updateDefaults))
                notices |= NoticeFont;
            continue;
        }
        const int value = valueAt(i);
        // A negative value, whether missing, unparseable or negative in the file, skips the key
        // and leaves its setting as it was.
        if (value < 0)
            continue;
        const ToolSettingField& field = SettingField(key.setting);
        switch (key.role) {
        case R::Value:
            // When there is a single tolerance, the per-channel keys are ignored. With Identical
            // 1, ToleraceValue 40 and ToleraceRed 10, all three channels become 40.
            if (key.setting == Id::RedTolerance || key.setting == Id::GreenTolerance ||
                key.setting == Id::BlueTolerance) {
                if (!oneTolerance)
                    store(key.setting, value);
            } else {
                store(key.setting, value);
            }
            break;
        case R::Check:
        case R::TextFlag:
            // Any non-zero number counts as checked and is stored as 1.
            store(key.setting, value != 0 ? 1 : 0);
            break;
        case R::Radio:
            // A cleared radio only loses its check; the checked one of the group decides.
            if (value > 0)
                store(key.setting, key.radioValue);
            break;
        case R::DropDown:
        case R::Justification:
            // A value above the range is dropped here, not clamped as it is for Value rows.
            // LineStartcap 9 leaves the cap unchanged, while LineSize 99 stores 64.
            if (value <= field.high)
                store(key.setting, value);
            break;
        case R::ToleranceValue:
            if (oneTolerance) {
                store(Id::RedTolerance, value);
                store(Id::GreenTolerance, value);
                store(Id::BlueTolerance, value);
            }
            break;
        case R::Identical:
        // Identical was applied before this loop, and the font name row is handled at the top of
        // the loop.
        case R::FontName:
            break;
        }
    }
    // The result combines the notice bits of every setting that was stored, plus NoticeFont when
    // the font name was accepted.
    return notices;
}
