// The settings of one tool saved to and loaded from a small file laid out like an
// initialisation file, and the ranges and Default keys of every per-task setting
// that the Tool Settings window and the files share.
#pragma once

#include "tools/ToolSettings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct ConfigValues;

// The numeric settings of a task window, in ToolSettings order.
enum class SettingId : int {
    Opacity, PasteMode, RedTolerance, GreenTolerance, BlueTolerance,
    TextSize, TextBold, TextItalic, TextUnderline, TextJustification,
    CharacterSpacing, LineSpacing, TextFillUse, TextOutlineUse, TextOutlineSize,
    Antialias, SolidFillMode, LineThickness, RectangleRoundness, LineStartCap, LineEndCap, EllipseShape,
    BrushSize, BrushShape, BrushType, BrushSoftness,
    AirbrushSize, AirbrushShape, AirbrushSoftness, AirbrushFlow,
    EraserSize, EraserShape, EraserType, EraserSoftness,
    PenSize, PenShape, PenAngle, PenFlatness,
    ReplacerSize, ReplacerMatch, SpraySize, SprayFlow,
    UndoSize, UndoShape, UndoType, UndoSoftness,
    Shadow,
    Count
};

// What the overlay must be told after a setting changed.
enum SettingNotice : unsigned {
    NoticeNone = 0,
    NoticeBrush = 1,  // message 1230: rebuild the stamp
    NoticeFont = 2,   // message 1227: rebuild the font
};

struct ToolSettingField {
    int ToolSettings::*member;
    int low;
    int high;
    std::uint32_t ConfigValues::*defaultKey;
    SettingNotice notice;
};

const ToolSettingField& SettingField(SettingId id);

// Clamps the value into the setting's range and stores it; with updateDefaults the
// Default key takes it too, so later task windows start with it. Returns what was stored.
int StoreToolSetting(ToolSettings& settings, SettingId id, int value, bool updateDefaults);
// The font name, refused (false) when empty or longer than the record holds.
bool StoreFontName(ToolSettings& settings, const QString& name, bool updateDefaults);

constexpr int FontNameMaximum = 259;

// How a key of a settings file stands for a control.
enum class ToolKeyRole : int {
    Value,           // slider or spin: the setting's value
    Check,           // check box: 0 or 1
    Radio,           // one radio of a group: 1 when the setting equals radioValue
    DropDown,        // the selected index
    TextFlag,        // bold, italic, underline buttons: 0 or 1
    Justification,   // each of the three justification keys holds the number 0..2
    ToleranceValue,  // the "Value:" field, setting all three tolerances
    Identical,       // the application-wide "Identical" box
    FontName,        // the family name, a text
};

struct ToolFileKey {
    const char* name;
    ToolKeyRole role;
    SettingId setting;
    int radioValue;
};

struct ToolFileLayout {
    int tool;
    const char* noun;       // "%s files" in the file dialogs
    const char* extension;  // without the dot
    const char* section;
    std::span<const ToolFileKey> keys;
};

// The file layout of a tool, or null for the eyedropper, the zoom and unknown numbers.
const ToolFileLayout* ToolFileLayoutOf(int tool);

// One number per key of the layout, in its order (-1: absent or unusable), and the font name.
struct ToolFileValues {
    std::vector<int> numbers;
    QString fontName;
};

// The key states the controls of the tool show for these settings; toleranceValue is
// what the "Value:" field holds.
ToolFileValues ToolFileValuesFromSettings(int tool, const ToolSettings& settings, bool identical,
                                          int toleranceValue);

// "[section]" then "key = value" per key in order, with CR LF line ends.
QByteArray ToolSettingsFileText(int tool, const ToolFileValues& values);
// Writes through a new file renamed over the old; false when it could not be written.
bool WriteToolSettingsFile(const QString& path, int tool, const ToolFileValues& values);

// Reads the tool's section: sections and keys match ignoring case, blanks around them
// trimmed; a key that is missing or holds no number reads -1, a missing name empty.
ToolFileValues ParseToolSettingsText(const QByteArray& text, int tool);
// None when the file cannot be read or the tool has no file.
std::optional<ToolFileValues> ReadToolSettingsFile(const QString& path, int tool);

// Puts the usable values into the settings as the controls would take them: negative
// values are skipped, numbers clamped, a radio key above 0 selects its value, with
// "Identical" on only "Value:" sets the tolerances, with it off only the channels.
// The file's "Identical" lands in *identical. Returns the SettingNotice bits to send.
unsigned ApplyToolFileValues(int tool, const ToolFileValues& values, ToolSettings& settings,
                             std::uint32_t* identical, bool updateDefaults);
