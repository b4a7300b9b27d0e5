/*
 * Puts values into a ToolSettings and keeps its fields inside their allowed ranges.
 * SeedToolSettings overwrites every field with the matching Default value from the global Config,
 * clamped through Clamped, and resets previousTool. ClampToolSettings pulls the fields of an
 * existing struct back into range and shortens an over-long font name. The ranges are the same as
 * those in the Fields table of ToolSettingsFile.cpp, so a range change has to be made in both
 * places.
 */
#include "tools/ToolSettings.h"

#include "app/Configuration.h"

#include <algorithm>

namespace {

// The unsigned configuration value is read as signed 32-bit before clamping. A stored value above
// 2147483647 therefore wraps to a negative number and clamps to low, not high. Widening to 64 bits
// keeps the comparison exact, so 300 with the range 0..255 gives 255.
int Clamped(std::uint32_t value, int low, int high)
{
    return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int32_t>(value), low, high));
}

} // namespace

void ClampToolSettings(ToolSettings& s)
{
    // The lambda changes each field in place. It leaves previousTool alone because that field has
    // no range here.
    auto clamp = [](int& v, int low, int high) { v = std::clamp(v, low, high); };
    clamp(s.opacity, 0, 255);
    clamp(s.pasteMode, 0, 2);
    clamp(s.redTolerance, 0, 255);
    clamp(s.greenTolerance, 0, 255);
    clamp(s.blueTolerance, 0, 255);
    clamp(s.textSize, 4, 288);
    clamp(s.textBold, 0, 1);
    clamp(s.textItalic, 0, 1);
    clamp(s.textUnderline, 0, 1);
    clamp(s.textJustification, 0, 2);
    clamp(s.characterSpacing, 50, 200);
    clamp(s.lineSpacing, 50, 200);
    clamp(s.textFillUse, 0, 1);
    clamp(s.textOutlineUse, 0, 1);
    clamp(s.textOutlineSize, 1, 6);
    // The name is shortened to 259 QString units rather than rejected, so the text that fits is
    // kept.
    if (s.fontName.size() > 259)
        s.fontName.truncate(259);
    clamp(s.antialias, 0, 1);
    clamp(s.solidFillMode, 0, 2);
    clamp(s.lineThickness, 0, 64);
    clamp(s.rectangleRoundness, 0, 99);
    clamp(s.lineStartCap, 0, 5);
    clamp(s.lineEndCap, 0, 5);
    clamp(s.ellipseShape, 0, 17);
    clamp(s.brushSize, 4, 64);
    clamp(s.brushShape, 0, 1);
    clamp(s.brushType, 0, 1);
    clamp(s.brushSoftness, 1, 100);
    clamp(s.airbrushSize, 4, 64);
    clamp(s.airbrushShape, 0, 1);
    clamp(s.airbrushSoftness, 1, 100);
    clamp(s.airbrushFlow, 1, 100);
    clamp(s.eraserSize, 4, 64);
    clamp(s.eraserShape, 0, 1);
    clamp(s.eraserType, 0, 1);
    clamp(s.eraserSoftness, 1, 100);
    clamp(s.penSize, 1, 64);
    clamp(s.penShape, 0, 1);
    clamp(s.penAngle, 0, 360);
    clamp(s.penFlatness, 0, 60);
    clamp(s.replacerSize, 4, 64);
    clamp(s.replacerMatch, 0, 1);
    clamp(s.spraySize, 16, 64);
    clamp(s.sprayFlow, 1, 15);
    clamp(s.undoSize, 4, 64);
    clamp(s.undoShape, 0, 1);
    clamp(s.undoType, 0, 1);
    clamp(s.undoSoftness, 1, 100);
    clamp(s.shadow, 0, 1);
}

void SeedToolSettings(ToolSettings& s)
{
    // Every default comes from the global Config. Calling this replaces all earlier values in s.
    const auto& c = Config;
    s.opacity = Clamped(c.DefaultOpacity, 0, 255);
    s.pasteMode = Clamped(c.DefaultFragmentPasteMode, 0, 2);
    s.redTolerance = Clamped(c.DefaultRedTolerance, 0, 255);
    s.greenTolerance = Clamped(c.DefaultGreenTolerance, 0, 255);
    s.blueTolerance = Clamped(c.DefaultBlueTolerance, 0, 255);
    // previousTool has no Default key and is reset to -1, meaning no earlier tool is remembered.
    s.previousTool = -1;
    s.textSize = Clamped(c.DefaultTextFontSize, 4, 288);
    s.textBold = Clamped(c.DefaultTextFontBold, 0, 1);
    s.textItalic = Clamped(c.DefaultTextFontItal, 0, 1);
    s.textUnderline = Clamped(c.DefaultTextFontUnder, 0, 1);
    s.textJustification = Clamped(c.DefaultTextFontJust, 0, 2);
    s.characterSpacing = Clamped(c.DefaultTextFontCharacterSpace, 50, 200);
    s.lineSpacing = Clamped(c.DefaultTextFontLineSpace, 50, 200);
    s.textFillUse = Clamped(c.DefaultTextFontFillUse, 0, 1);
    s.textOutlineUse = Clamped(c.DefaultTextFontOutlineUse, 0, 1);
    s.textOutlineSize = Clamped(c.DefaultTextFontOutlineSize, 1, 6);
    // The font name is copied exactly as stored, with no length or emptiness check here.
    s.fontName = c.DefaultTextFontName;
    s.antialias = Clamped(c.DefaultAntialias, 0, 1);
    s.solidFillMode = Clamped(c.DefaultSolidFillMode, 0, 2);
    s.lineThickness = Clamped(c.DefaultLineThickness, 0, 64);
    s.rectangleRoundness = Clamped(c.DefaultRectangleRoundness, 0, 99);
    s.lineStartCap = Clamped(c.DefaultLineStartCap, 0, 5);
    s.lineEndCap = Clamped(c.DefaultLineEndCap, 0, 5);
    s.ellipseShape = Clamped(c.DefaultShape, 0, 17);
    s.brushSize = Clamped(c.DefaultBrushThickness, 4, 64);
    s.brushShape = Clamped(c.DefaultBrushShape, 0, 1);
    s.brushType = Clamped(c.DefaultBrushType, 0, 1);
    s.brushSoftness = Clamped(c.DefaultBrushSoftness, 1, 100);
    s.airbrushSize = Clamped(c.DefaultAirBrushThickness, 4, 64);
    s.airbrushShape = Clamped(c.DefaultAirBrushShape, 0, 1);
    s.airbrushSoftness = Clamped(c.DefaultAirBrushSoftness, 1, 100);
    s.airbrushFlow = Clamped(c.DefaultAirBrushFlow, 1, 100);
    s.eraserSize = Clamped(c.DefaultEraserBrushThickness, 4, 64);
    s.eraserShape = Clamped(c.DefaultEraserBrushShape, 0, 1);
    s.eraserType = Clamped(c.DefaultEraserBrushType, 0, 1);
    s.eraserSoftness = Clamped(c.DefaultEraserBrushSoftness, 1, 100);
    s.penSize = Clamped(c.DefaultHardBrushThickness, 1, 64);
    s.penShape = Clamped(c.DefaultHardBrushShape, 0, 1);
    s.penAngle = Clamped(c.DefaultHardBrushAngle, 0, 360);
    s.penFlatness = Clamped(c.DefaultHardBrushFlat, 0, 60);
    s.replacerSize = Clamped(c.DefaultReplacerSize, 4, 64);
    s.replacerMatch = Clamped(c.DefaultMatchType, 0, 1);
    s.spraySize = Clamped(c.DefaultSpraycanThickness, 16, 64);
    s.sprayFlow = Clamped(c.DefaultSpraycanFlow, 1, 15);
    s.undoSize = Clamped(c.DefaultUndoThickness, 4, 64);
    s.undoShape = Clamped(c.DefaultUndoShape, 0, 1);
    s.undoType = Clamped(c.DefaultUndoType, 0, 1);
    s.undoSoftness = Clamped(c.DefaultUndoSoftness, 1, 100);
    s.shadow = Clamped(c.DefaultShadow, 0, 1);
}
