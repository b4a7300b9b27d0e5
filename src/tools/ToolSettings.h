// The per-document settings that steer the tools, seeded from the Default keys.
#pragma once

#include <QString>
#include <cstdint>

struct ToolSettings {
    int opacity = 255;        // 0..255
    int pasteMode = 0;        // 0 none, 1 exact, 2 tolerance
    int redTolerance = 16, greenTolerance = 16, blueTolerance = 16;  // 0..255
    int previousTool = -1;    // the tool to return to after the eyedropper
    int textSize = 24;        // 4..288
    int textBold = 0, textItalic = 0, textUnderline = 0;
    int textJustification = 0;  // 0 left, 1 centre, 2 right
    int characterSpacing = 100, lineSpacing = 100;  // 50..200 percent
    int textFillUse = 1, textOutlineUse = 0;
    int textOutlineSize = 1;  // 1..6
    QString fontName = "ARIAL";

    int antialias = 1;
    int solidFillMode = 0;    // 0 fill colour, 1 hollow, 2 paper colour
    int lineThickness = 1;    // 0..64
    int rectangleRoundness = 0;  // 0..99
    int lineStartCap = 0, lineEndCap = 0;  // 0..5
    int ellipseShape = 0;     // 0..17

    int brushSize = 16, brushShape = 0, brushType = 0, brushSoftness = 50;
    int airbrushSize = 16, airbrushShape = 0, airbrushSoftness = 50, airbrushFlow = 50;
    int eraserSize = 16, eraserShape = 0, eraserType = 1, eraserSoftness = 50;
    int penSize = 16, penShape = 0, penAngle = 0, penFlatness = 0;
    int replacerSize = 32, replacerMatch = 0;
    int spraySize = 32, sprayFlow = 5;
    int undoSize = 16, undoShape = 0, undoType = 0, undoSoftness = 50;
    int shadow = 0;
};

// Seeds every setting from its Default key, clamped to the ranges the Tool
// Settings window enforces (values read from a file may be anything).
void SeedToolSettings(ToolSettings& settings);
void ClampToolSettings(ToolSettings& settings);
