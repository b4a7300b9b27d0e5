/*
 * Defines the global Config values and ConfigTable, which binds each settings key to one field of
 * Config. Each entry also holds its kind flags, the number of the Setup control that edits it (0
 * for none), its drop-down choices, a built-in default and optional limits. The small constexpr
 * helpers build the address, default and limits parts of each row. A static initializer writes
 * every default into Config. Lookups by key or by control number, resetting, clamping and text
 * conversion all walk the same table. An entry holds either a number pointer or a text pointer,
 * and each function branches on which one is set.
 */
#include "app/Configuration.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

namespace {

// A text entry stores the name itself. ClampConfigValue compares it exactly against these names,
// so "PNG" is not found and falls back to the built-in "png".
constexpr ConfigChoice FileExtensionChoices[] = {
    {"jpg", 0}, {"bmp", 1}, {"gif", 2}, {"pcx", 3}, {"tga", 4}, {"png", 5}, {"webp", 6},
};
// The entry using these choices is a number, so ClampConfigValue keeps it within Limits(0, 2) and
// does not compare against the texts; the numbers 0 to 2 match the list's order.
constexpr ConfigChoice JpegSubsampleChoices[] = {
    {"4:4:4 Best", 0}, {"4:2:2 Medium", 1}, {"4:1:1 Smallest", 2},
};
// The list's three numbers match the entry's Limits(0, 2), so a clamped value always names one of
// these rows.
constexpr ConfigChoice ToolBoxHelpChoices[] = {
    {"Right button", 0}, {"Middle button", 1}, {"Disable", 2},
};
// Sixteen choices numbered 0 to 15; the entry's Limits(0, 15) keeps any stored value on this list.
constexpr ConfigChoice BackgroundChoices[] = {
    {"Default", 0},
    {"Solid color", 1},
    {"Picture (centered)", 2},
    {"Picture (upper left)", 3},
    {"Picture (lower left)", 4},
    {"Picture (upper right)", 5},
    {"Picture (lower right)", 6},
    {"Picture (tiled)", 7},
    {"Picture (resized)", 8},
    {"Picture (centered, default color)", 9},
    {"Picture (upper left, default color)", 10},
    {"Picture (lower left, default color)", 11},
    {"Picture (upper right, default color)", 12},
    {"Picture (lower right, default color)", 13},
    {"Picture (tiled, default color)", 14},
    {"Picture (resized, default color)", 15},
};
// The Setup page fills this list from "None;Soft;Flex;Wedge"; the row keeps the same names.
constexpr ConfigChoice SoftButtonChoices[] = {
    {"None", 0}, {"Soft", 1}, {"Flex", 2}, {"Wedge", 3},
};
// Ten zoom choices numbered 0 to 9, matching the entry's Limits(0, 9); the default 5 is 100
// percent.
constexpr ConfigChoice ViewModeChoices[] = {
    {"10 percent", 0}, {"20 percent", 1}, {"25 percent", 2}, {"50 percent", 3}, {"75 percent", 4},
    {"100 percent", 5}, {"200 percent", 6}, {"400 percent", 7}, {"800 percent", 8}, {"1600 percent", 9},
};

// Leaves the text pointer null. ResetConfigurationToDefaults and ClampConfigValue treat an entry
// as a number exactly when that pointer is null.
constexpr ConfigValueAddress Number(std::uint32_t* value)
{
    return {value, nullptr};
}

// Leaves the number pointer null, so the entry is handled as text everywhere in this file.
constexpr ConfigValueAddress Text(QString* value)
{
    return {nullptr, value};
}

// The table writes numbers with a u suffix, such as Default(0u): a plain 0 could also be a null
// pointer, which would make the choice between the two overloads ambiguous.
constexpr ConfigDefault Default(std::uint32_t value)
{
    return {value, nullptr};
}

// A null text is read as the empty string by ResetConfigurationToDefaults; the number part stays 0
// and is not used for text entries.
constexpr ConfigDefault Default(const char* value)
{
    return {0, value};
}

// Sets active to true, which is the only thing that lets ClampConfigValue change a number.
constexpr ConfigLimits Limits(std::int64_t minimum, std::int64_t maximum)
{
    return {minimum, maximum, true};
}

// Value-initialized, so active is false and numbers with these limits are stored as read, with no
// range applied.
constexpr ConfigLimits NoLimits{};

} // namespace

// Config is defined above the seeding initializer below, so within this file it is constructed
// before the defaults are written into it.
ConfigValues Config;

// File order: the writer walks the table from top to bottom.
const ConfigEntry ConfigTable[ConfigTableSize] = {
    {"AccentCompensation", Number(&Config.AccentCompensation), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"AirbrushMotion", Number(&Config.AirbrushMotion), ConfigNumber, 0, {}, Default(4u), NoLimits},
    {"ApplicationPath", Text(&Config.ApplicationPath), ConfigText|ConfigWriteOnly, 0, {}, Default(""), NoLimits},
    {"AutoAdjustTaskWindow", Number(&Config.AutoAdjustTaskWindow), ConfigOnOff, 113, {}, Default(1u), Limits(0, 1)},
    {"BuildDate", Text(&Config.BuildDate), ConfigText|ConfigWriteOnly, 0, {}, Default(__DATE__), NoLimits},
    {"ColorTableFile", Text(&Config.ColorTableFile), ConfigText, 0, {}, Default("vexley.ccl"), NoLimits},
    {"ColorToleranceIdentical", Number(&Config.ColorToleranceIdentical), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"CreateBackups", Number(&Config.CreateBackups), ConfigOnOff, 119, {}, Default(1u), Limits(0, 1)},
    {"DefaultAntialias", Number(&Config.DefaultAntialias), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"DefaultBlueTolerance", Number(&Config.DefaultBlueTolerance), ConfigNumber, 0, {}, Default(16u), Limits(0, 255)},
    {"DefaultAirBrushFlow", Number(&Config.DefaultAirBrushFlow), ConfigNumber, 0, {}, Default(50u), Limits(1, 100)},
    {"DefaultAirBrushShape", Number(&Config.DefaultAirBrushShape), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultAirBrushSoftness", Number(&Config.DefaultAirBrushSoftness), ConfigNumber, 0, {}, Default(50u), Limits(1, 100)},
    {"DefaultAirBrushThickness", Number(&Config.DefaultAirBrushThickness), ConfigNumber, 0, {}, Default(16u), Limits(4, 64)},
    {"DefaultBrushShape", Number(&Config.DefaultBrushShape), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultBrushSoftness", Number(&Config.DefaultBrushSoftness), ConfigNumber, 0, {}, Default(50u), Limits(1, 100)},
    {"DefaultBrushThickness", Number(&Config.DefaultBrushThickness), ConfigNumber, 0, {}, Default(16u), Limits(4, 64)},
    {"DefaultBrushType", Number(&Config.DefaultBrushType), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultDepth", Number(&Config.DefaultDepth), ConfigNumber, 0, {}, Default(600u), NoLimits},
    {"DefaultEraserBrushShape", Number(&Config.DefaultEraserBrushShape), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultEraserBrushSoftness", Number(&Config.DefaultEraserBrushSoftness), ConfigNumber, 0, {}, Default(50u), Limits(1, 100)},
    {"DefaultEraserBrushThickness", Number(&Config.DefaultEraserBrushThickness), ConfigNumber, 0, {}, Default(16u), Limits(4, 64)},
    {"DefaultEraserBrushType", Number(&Config.DefaultEraserBrushType), ConfigNumber, 0, {}, Default(1u), Limits(0, 1)},
    {"DefaultFileExtension", Text(&Config.DefaultFileExtension), ConfigText|ConfigDropDown, 131, FileExtensionChoices, Default("png"), NoLimits},
    {"DefaultFillColour", Number(&Config.DefaultFillColour), ConfigNumber|ConfigColour, 0, {}, Default(0x808080u), Limits(0, 0xFFFFFF)},
    {"DefaultFillType", Number(&Config.DefaultFillType), ConfigNumber, 0, {}, Default(0u), Limits(0, 4)},
    {"DefaultFilterType", Text(&Config.DefaultFilterType), ConfigText, 0, {}, Default(""), NoLimits},
    {"DefaultFragmentPasteMode", Number(&Config.DefaultFragmentPasteMode), ConfigNumber, 0, {}, Default(0u), Limits(0, 2)},
    {"DefaultGreenTolerance", Number(&Config.DefaultGreenTolerance), ConfigNumber, 0, {}, Default(16u), Limits(0, 255)},
    {"DefaultGridActive", Number(&Config.DefaultGridActive), ConfigOnOff, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultGridHorizontal", Number(&Config.DefaultGridHorizontal), ConfigNumber, 0, {}, Default(8u), Limits(4, 128)},
    {"DefaultGridShow", Number(&Config.DefaultGridShow), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"DefaultGridVertical", Number(&Config.DefaultGridVertical), ConfigNumber, 0, {}, Default(8u), Limits(4, 128)},
    {"DefaultHardBrushAngle", Number(&Config.DefaultHardBrushAngle), ConfigNumber, 0, {}, Default(0u), Limits(0, 360)},
    {"DefaultHardBrushFlat", Number(&Config.DefaultHardBrushFlat), ConfigNumber, 0, {}, Default(0u), Limits(0, 60)},
    {"DefaultHardBrushShape", Number(&Config.DefaultHardBrushShape), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultHardBrushThickness", Number(&Config.DefaultHardBrushThickness), ConfigNumber, 0, {}, Default(16u), Limits(1, 64)},
    {"DefaultLineEndCap", Number(&Config.DefaultLineEndCap), ConfigNumber, 0, {}, Default(0u), Limits(0, 5)},
    {"DefaultLineStartCap", Number(&Config.DefaultLineStartCap), ConfigNumber, 0, {}, Default(0u), Limits(0, 5)},
    {"DefaultLineThickness", Number(&Config.DefaultLineThickness), ConfigNumber, 0, {}, Default(1u), Limits(0, 64)},
    {"DefaultMatchType", Number(&Config.DefaultMatchType), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultNewColour", Number(&Config.DefaultNewColour), ConfigNumber|ConfigColour, 0, {}, Default(0xFFFFFFu), Limits(0, 0xFFFFFF)},
    {"DefaultNewType", Number(&Config.DefaultNewType), ConfigNumber, 0, {}, Default(0u), Limits(0, 3)},
    {"DefaultOpacity", Number(&Config.DefaultOpacity), ConfigNumber, 0, {}, Default(255u), Limits(0, 255)},
    {"DefaultPaintColour", Number(&Config.DefaultPaintColour), ConfigNumber|ConfigColour, 0, {}, Default(0x000000u), Limits(0, 0xFFFFFF)},
    {"DefaultPaperColour", Number(&Config.DefaultPaperColour), ConfigNumber|ConfigColour, 0, {}, Default(0xFFFFFFu), Limits(0, 0xFFFFFF)},
    {"DefaultRectangleRoundness", Number(&Config.DefaultRectangleRoundness), ConfigNumber, 0, {}, Default(0u), Limits(0, 99)},
    {"DefaultRedTolerance", Number(&Config.DefaultRedTolerance), ConfigNumber, 0, {}, Default(16u), Limits(0, 255)},
    {"DefaultReplacerSize", Number(&Config.DefaultReplacerSize), ConfigNumber, 0, {}, Default(32u), Limits(4, 64)},
    {"DefaultShadow", Number(&Config.DefaultShadow), ConfigOnOff, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultShape", Number(&Config.DefaultShape), ConfigNumber, 0, {}, Default(0u), Limits(0, 17)},
    {"DefaultSolidFillMode", Number(&Config.DefaultSolidFillMode), ConfigNumber, 0, {}, Default(0u), Limits(0, 2)},
    {"DefaultSpraycanFlow", Number(&Config.DefaultSpraycanFlow), ConfigNumber, 0, {}, Default(5u), Limits(1, 15)},
    {"DefaultSpraycanThickness", Number(&Config.DefaultSpraycanThickness), ConfigNumber, 0, {}, Default(32u), Limits(16, 64)},
    {"DefaultTextFontBold", Number(&Config.DefaultTextFontBold), ConfigOnOff, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultTextFontCharacterSpace", Number(&Config.DefaultTextFontCharacterSpace), ConfigNumber, 0, {}, Default(100u), Limits(50, 200)},
    {"DefaultTextFontFillUse", Number(&Config.DefaultTextFontFillUse), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"DefaultTextFontItal", Number(&Config.DefaultTextFontItal), ConfigOnOff, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultTextFontJust", Number(&Config.DefaultTextFontJust), ConfigNumber, 0, {}, Default(0u), Limits(0, 2)},
    {"DefaultTextFontName", Text(&Config.DefaultTextFontName), ConfigText, 0, {}, Default("ARIAL"), NoLimits},
    {"DefaultTextFontOutlineUse", Number(&Config.DefaultTextFontOutlineUse), ConfigOnOff, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultTextFontLineSpace", Number(&Config.DefaultTextFontLineSpace), ConfigNumber, 0, {}, Default(100u), Limits(50, 200)},
    {"DefaultTextFontOutlineSize", Number(&Config.DefaultTextFontOutlineSize), ConfigNumber, 0, {}, Default(1u), Limits(1, 6)},
    {"DefaultTextFontSize", Number(&Config.DefaultTextFontSize), ConfigNumber, 0, {}, Default(24u), Limits(4, 288)},
    {"DefaultTextFontUnder", Number(&Config.DefaultTextFontUnder), ConfigOnOff, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultTextureFileName", Text(&Config.DefaultTextureFileName), ConfigText, 0, {}, Default("vexley.fft"), NoLimits},
    {"DefaultUndoThickness", Number(&Config.DefaultUndoThickness), ConfigNumber, 0, {}, Default(16u), Limits(4, 64)},
    {"DefaultUndoShape", Number(&Config.DefaultUndoShape), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultUndoType", Number(&Config.DefaultUndoType), ConfigNumber, 0, {}, Default(0u), Limits(0, 1)},
    {"DefaultUndoSoftness", Number(&Config.DefaultUndoSoftness), ConfigNumber, 0, {}, Default(50u), Limits(1, 100)},
    {"DefaultViewMode", Number(&Config.DefaultViewMode), ConfigNumber|ConfigDropDown, 103, ViewModeChoices, Default(5u), Limits(0, 9)},
    {"DefaultWidth", Number(&Config.DefaultWidth), ConfigNumber, 0, {}, Default(800u), NoLimits},
    {"DitherBrightness", Number(&Config.DitherBrightness), ConfigNumber, 0, {}, Default(25u), Limits(1, 128)},
    {"DitherContrast", Number(&Config.DitherContrast), ConfigNumber, 0, {}, Default(25u), Limits(1, 128)},
    {"DocumentBrowserFlags", Number(&Config.DocumentBrowserFlags), ConfigNumber, 0, {}, Default(127u), NoLimits},
    {"DocumentBrowserPath", Text(&Config.DocumentBrowserPath), ConfigText, 0, {}, Default(""), NoLimits},
    {"DocumentFolder", Text(&Config.DocumentFolder), ConfigText, 0, {}, Default("My Vexley 16 Documents"), NoLimits},
    {"EditFieldDelay", Number(&Config.EditFieldDelay), ConfigNumber, 0, {}, Default(600u), NoLimits},
    {"FavoritesDefaultPin", Number(&Config.FavoritesDefaultPin), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"FavoritesDestination", Text(&Config.FavoritesDestination), ConfigText, 0, {}, Default(""), NoLimits},
    {"FavoritesDialogDeep", Number(&Config.FavoritesDialogDeep), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"FavoritesDialogWide", Number(&Config.FavoritesDialogWide), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"FavoritesDoubleClickOpen", Number(&Config.FavoritesDoubleClickOpen), ConfigOnOff, 142, {}, Default(1u), Limits(0, 1)},
    {"FavoritesGalleryCurrent", Text(&Config.FavoritesGalleryCurrent), ConfigText, 0, {}, Default("Vexley"), NoLimits},
    {"FavoritesRecycleGalleries", Number(&Config.FavoritesRecycleGalleries), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"FileTipDelay", Number(&Config.FileTipDelay), ConfigNumber, 0, {}, Default(500u), NoLimits},
    {"FileTipShow", Number(&Config.FileTipShow), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"FileWindowX", Number(&Config.FileWindowX), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"FileWindowY", Number(&Config.FileWindowY), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"FillTypeRightClick", Number(&Config.FillTypeRightClick), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"FilterGroupedMenu", Number(&Config.FilterGroupedMenu), ConfigOnOff|ConfigRestart, 123, {}, Default(1u), Limits(0, 1)},
    {"FilterWindowApplyToDuplicate", Number(&Config.FilterWindowApplyToDuplicate), ConfigOnOff, 0, {}, Default(0u), Limits(0, 1)},
    {"FilterWindowDeco", Number(&Config.FilterWindowDeco), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"FilterWindowOptimizeSize", Number(&Config.FilterWindowOptimizeSize), ConfigOnOff, 143, {}, Default(1u), Limits(0, 1)},
    {"FontList01Size", Number(&Config.FontList01Size), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"FontListSampleSize", Number(&Config.FontListSampleSize), ConfigNumber|ConfigSpin|ConfigRestart, 149, {}, Default(22u), Limits(16, 36)},
    {"FloodFillStackSize", Number(&Config.FloodFillStackSize), ConfigNumber, 0, {}, Default(4096u), Limits(512, 16384)},
    {"ForRent", Text(&Config.ForRent), ConfigText, 0, {}, Default("This space for rent..."), NoLimits},
    {"GradientAngle", Number(&Config.GradientAngle), ConfigNumber, 0, {}, Default(0u), Limits(-360, 360)},
    {"GradientCenterX", Number(&Config.GradientCenterX), ConfigNumber, 0, {}, Default(0u), Limits(-50, 50)},
    {"GradientCenterY", Number(&Config.GradientCenterY), ConfigNumber, 0, {}, Default(0u), Limits(-50, 50)},
    {"GradientEdgePad", Number(&Config.GradientEdgePad), ConfigNumber, 0, {}, Default(0u), Limits(0, 45)},
    {"GradientEndColour", Number(&Config.GradientEndColour), ConfigNumber|ConfigColour, 0, {}, Default(0xFFFFFFu), Limits(0, 0xFFFFFF)},
    {"GradientMidpoint", Number(&Config.GradientMidpoint), ConfigNumber, 0, {}, Default(50u), Limits(1, 99)},
    {"GradientStartColour", Number(&Config.GradientStartColour), ConfigNumber|ConfigColour, 0, {}, Default(0x000000u), Limits(0, 0xFFFFFF)},
    {"GradientTwocolor", Number(&Config.GradientTwocolor), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"GradientType", Number(&Config.GradientType), ConfigNumber, 0, {}, Default(0u), Limits(0, 3)},
    {"HistoryEnable", Number(&Config.HistoryEnable), ConfigOnOff, 136, {}, Default(1u), Limits(0, 1)},
    {"HistoryMaximumCount", Number(&Config.HistoryMaximumCount), ConfigNumber|ConfigSpin, 135, {}, Default(10u), Limits(6, 24)},
    {"ImageAttributesDirection", Number(&Config.ImageAttributesDirection), ConfigNumber, 0, {}, Default(200u), NoLimits},
    {"ImageFileOpenIndex", Number(&Config.ImageFileOpenIndex), ConfigNumber, 0, {}, Default(1u), NoLimits},
    {"ImageJpegExifOrientation", Number(&Config.ImageJpegExifOrientation), ConfigOnOff, 145, {}, Default(1u), Limits(0, 1)},
    {"JPEGQualityFactor", Number(&Config.JPEGQualityFactor), ConfigNumber|ConfigSpin, 114, {}, Default(75u), Limits(5, 100)},
    {"JPEGSubsample", Number(&Config.JPEGSubsample), ConfigNumber|ConfigDropDown, 138, JpegSubsampleChoices, Default(2u), Limits(0, 2)},
    {"LastTipDate", Number(&Config.LastTipDate), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"LiveButtons", Number(&Config.LiveButtons), ConfigNumber, 0, {}, Default(1u), NoLimits},
    {"LogoDelay", Number(&Config.LogoDelay), ConfigNumber, 0, {}, Default(8000u), NoLimits},
    {"MatrixLibrary", Text(&Config.MatrixLibrary), ConfigText, 0, {}, Default("vexley.mtx"), NoLimits},
    {"MatrixDefaultTile", Text(&Config.MatrixDefaultTile), ConfigText, 0, {}, Default(""), NoLimits},
    {"MaximizePaint", Number(&Config.MaximizePaint), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"MaximumPreviewDimension", Number(&Config.MaximumPreviewDimension), ConfigNumber|ConfigSpin|ConfigRestart, 141, {}, Default(800u), Limits(0, 10000)},
    {"MDIClientBackground", Number(&Config.MDIClientBackground), ConfigNumber|ConfigDropDown, 127, BackgroundChoices, Default(13u), Limits(0, 15)},
    {"MDIClientColor", Number(&Config.MDIClientColor), ConfigNumber|ConfigColour, 128, {}, Default(0x808080u), Limits(0, 0xFFFFFF)},
    {"MDIClientImage", Text(&Config.MDIClientImage), ConfigText|ConfigBrowse, 129, {}, Default(""), NoLimits},
    {"OpenPath", Text(&Config.OpenPath), ConfigText, 0, {}, Default(""), NoLimits},
    {"OpenToolPath", Text(&Config.OpenToolPath), ConfigText, 0, {}, Default(""), NoLimits},
    {"NudgeSize", Number(&Config.NudgeSize), ConfigNumber|ConfigSpin, 120, {}, Default(1u), Limits(1, 32)},
    {"PatchLevel", Number(&Config.PatchLevel), ConfigNumber|ConfigWriteOnly, 0, {}, Default(2u), NoLimits},
    {"RememberBlockObjectCount", Number(&Config.RememberBlockObjectCount), ConfigNumber, 0, {}, Default(16u), NoLimits},
    {"RememberBlockObjectEnable", Number(&Config.RememberBlockObjectEnable), ConfigOnOff, 134, {}, Default(1u), Limits(0, 1)},
    {"RememberFileExtension", Number(&Config.RememberFileExtension), ConfigOnOff, 132, {}, Default(0u), Limits(0, 1)},
    {"RememberFileHistoryCount", Number(&Config.RememberFileHistoryCount), ConfigNumber|ConfigSpin|ConfigRestart, 140, {}, Default(10u), Limits(0, 20)},
    {"RememberFileHistoryEnable", Number(&Config.RememberFileHistoryEnable), ConfigOnOff|ConfigRestart, 139, {}, Default(1u), Limits(0, 1)},
    {"RememberFileHistorySize", Number(&Config.RememberFileHistorySize), ConfigNumber, 0, {}, Default(32u), NoLimits},
    {"RememberToolWindowPos", Number(&Config.RememberToolWindowPos), ConfigOnOff, 133, {}, Default(1u), Limits(0, 1)},
    {"RevertAfterEyedropper", Number(&Config.RevertAfterEyedropper), ConfigOnOff, 121, {}, Default(1u), Limits(0, 1)},
    {"ScrapbookDialogDeep", Number(&Config.ScrapbookDialogDeep), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"ScrapbookDialogWide", Number(&Config.ScrapbookDialogWide), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"ScrapbookExtension", Text(&Config.ScrapbookExtension), ConfigText, 0, {}, Default(".png"), NoLimits},
    {"ScrapbookSelection", Text(&Config.ScrapbookSelection), ConfigText, 0, {}, Default(""), NoLimits},
    {"ScrapbookThumbnailMatt", Number(&Config.ScrapbookThumbnailMatt), ConfigNumber|ConfigColour, 0, {}, Default(0x606060u), Limits(0, 0xFFFFFF)},
    {"SettingsLeft", Number(&Config.SettingsLeft), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"SettingsTop", Number(&Config.SettingsTop), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"SetupPageIndex", Number(&Config.SetupPageIndex), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"ShadowColor", Number(&Config.ShadowColor), ConfigNumber|ConfigColour, 0, {}, Default(0x333333u), Limits(0, 0xFFFFFF)},
    {"ShadowDirection", Number(&Config.ShadowDirection), ConfigNumber, 0, {}, Default(7u), Limits(0, 7)},
    {"ShadowOpacity", Number(&Config.ShadowOpacity), ConfigNumber, 0, {}, Default(255u), Limits(0, 255)},
    {"ShadowSoft", Number(&Config.ShadowSoft), ConfigNumber, 0, {}, Default(15u), Limits(5, 100)},
    {"ShadowType", Number(&Config.ShadowType), ConfigNumber, 0, {}, Default(2u), Limits(0, 2)},
    {"ShadowOffset", Number(&Config.ShadowOffset), ConfigNumber, 0, {}, Default(6u), Limits(1, 256)},
    {"ShowCursorTips", Number(&Config.ShowCursorTips), ConfigOnOff, 144, {}, Default(1u), Limits(0, 1)},
    {"ShowDriverMessage", Number(&Config.ShowDriverMessage), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"ShowFileOpenPreview", Number(&Config.ShowFileOpenPreview), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"ShowFontNameSamples", Number(&Config.ShowFontNameSamples), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"ShowStartupWindow", Number(&Config.ShowStartupWindow), ConfigOnOff, 107, {}, Default(1u), Limits(0, 1)},
    {"ShowTipOfTheDay", Number(&Config.ShowTipOfTheDay), ConfigOnOff, 108, {}, Default(1u), Limits(0, 1)},
    {"SoftButtons", Number(&Config.SoftButtons), ConfigNumber|ConfigDropDown, 126, SoftButtonChoices, Default(1u), Limits(0, 3)},
    {"SpraycanMotion", Number(&Config.SpraycanMotion), ConfigNumber, 0, {}, Default(4u), NoLimits},
    {"StartMaximized", Number(&Config.StartMaximized), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"StickyWindowBottom", Number(&Config.StickyWindowBottom), ConfigNumber, 0, {}, Default(0x7FFFFFFFu), NoLimits},
    {"StickyWindowLeft", Number(&Config.StickyWindowLeft), ConfigNumber, 0, {}, Default(0x7FFFFFFFu), NoLimits},
    {"StickyWindowRight", Number(&Config.StickyWindowRight), ConfigNumber, 0, {}, Default(0x7FFFFFFFu), NoLimits},
    {"StickyWindowTop", Number(&Config.StickyWindowTop), ConfigNumber, 0, {}, Default(0x7FFFFFFFu), NoLimits},
    {"TextFontExampleString", Text(&Config.TextFontExampleString), ConfigText, 0, {}, Default("AaBbCc"), NoLimits},
    {"ThemeCurrent", Text(&Config.ThemeCurrent), ConfigText, 0, {}, Default(""), NoLimits},
    {"TipFont01Size", Number(&Config.TipFont01Size), ConfigNumber, 0, {}, Default(16u), NoLimits},
    {"TipOfTheDay", Number(&Config.TipOfTheDay), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"ToolBoxHelpMode", Number(&Config.ToolBoxHelpMode), ConfigNumber|ConfigDropDown, 137, ToolBoxHelpChoices, Default(0u), Limits(0, 2)},
    {"ToolBoxLeft", Number(&Config.ToolBoxLeft), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"ToolBoxMode", Number(&Config.ToolBoxMode), ConfigNumber, 0, {}, Default(2u), NoLimits},
    {"ToolBoxTop", Number(&Config.ToolBoxTop), ConfigNumber, 0, {}, Default(0u), NoLimits},
    {"ToolsFolder", Text(&Config.ToolsFolder), ConfigText, 0, {}, Default("My Vexley 16 Tools"), NoLimits},
    {"ToMonoType", Number(&Config.ToMonoType), ConfigNumber, 0, {}, Default(101u), Limits(101, 103)},
    {"ToPaletteType", Number(&Config.ToPaletteType), ConfigNumber, 0, {}, Default(101u), Limits(101, 109)},
    {"TrackFilterWindows", Number(&Config.TrackFilterWindows), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"UndoLevelMaximum", Number(&Config.UndoLevelMaximum), ConfigNumber|ConfigSpin|ConfigRestart, 124, {}, Default(10u), Limits(3, 32)},
    {"UpdateDefaults", Number(&Config.UpdateDefaults), ConfigOnOff, 122, {}, Default(0u), Limits(0, 1)},
    {"UseWindowsThumbnailCache", Number(&Config.UseWindowsThumbnailCache), ConfigOnOff|ConfigRestart, 148, {}, Default(1u), Limits(0, 1)},
    {"VersionNumber", Number(&Config.VersionNumber), ConfigNumber|ConfigWriteOnly, 0, {}, Default(512u), NoLimits},
    {"WarnShowManual", Number(&Config.WarnShowManual), ConfigOnOff, 115, {}, Default(1u), Limits(0, 1)},
    {"WebPLossless", Number(&Config.WebPLossless), ConfigOnOff, 146, {}, Default(1u), Limits(0, 1)},
    {"WebPQualityFactor", Number(&Config.WebPQualityFactor), ConfigNumber|ConfigSpin, 147, {}, Default(75u), Limits(1, 100)},
    {"ShowWelcomeWizard", Number(&Config.ShowWelcomeWizard), ConfigOnOff, 0, {}, Default(1u), Limits(0, 1)},
    {"FitLargePicturesOnOpen", Number(&Config.FitLargePicturesOnOpen), ConfigOnOff, 150, {}, Default(0u), Limits(0, 1)},
    {"AutosaveSeconds", Number(&Config.AutosaveSeconds), ConfigNumber|ConfigSpin, 151, {}, Default(60u), Limits(0, 3600)},
};

namespace {

// Seed the values before anything reads them.
const bool defaultsSeeded = (ResetConfigurationToDefaults(), true);

} // namespace

// A linear search with an exact, case-sensitive comparison: "AccentCompensation" is found, while
// "accentcompensation" gives nullptr.
const ConfigEntry* FindConfigEntry(QStringView key)
{
    // When keys repeat, the first entry in table order is the one returned.
    for (const ConfigEntry& entry : ConfigTable)
        if (key == QLatin1StringView(entry.key))
            return &entry;
    return nullptr;
}

// Finds the entry edited by a Setup control number, such as 113 for AutoAdjustTaskWindow.
const ConfigEntry* FindConfigEntryByControl(int control)
{
    // Most entries have control 0, meaning no control, so a search for 0 would return whichever of
    // them comes first; it gives nullptr instead.
    if (control == 0)
        return nullptr;
    for (const ConfigEntry& entry : ConfigTable)
        if (entry.control == control)
            return &entry;
    return nullptr;
}

// Writes each entry's built-in value into its Config field and overwrites whatever was there.
void ResetConfigurationToDefaults()
{
    for (const ConfigEntry& entry : ConfigTable) {
        // A text entry with a null built-in text gets the empty string.
        if (entry.value.text)
            *entry.value.text = QString::fromUtf8(entry.builtIn.text ? entry.builtIn.text : "");
        else
            *entry.value.number = entry.builtIn.number;
    }
    // The program folder is known only once the application object exists.
    if (QCoreApplication::instance())
        Config.ApplicationPath = QCoreApplication::applicationDirPath().left(ConfigTextMaximum);
}

// Brings one entry's stored value into its allowed form, in place.
void ClampConfigValue(const ConfigEntry& entry)
{
    if (entry.value.text) {
        QString& text = *entry.value.text;
        // Longer texts are cut to ConfigTextMaximum characters.
        if (text.size() > ConfigTextMaximum)
            text.truncate(ConfigTextMaximum);
        // A drop-down text outside its list would select nothing: fall back to the built-in choice.
        if ((entry.flags & ConfigDropDown) && !entry.choices.empty()) {
            // The comparison is exact and case-sensitive, and it applies only to text entries that
            // are flagged as drop-downs and have choices.
            const bool known = std::any_of(entry.choices.begin(), entry.choices.end(),
                                           [&](const ConfigChoice& c) { return text == QLatin1StringView(c.text); });
            if (!known)
                text = QString::fromUtf8(entry.builtIn.text);
        }
        return;
    }
    // Numbers without active limits, such as DefaultWidth, are left as they are.
    if (!entry.limits.active)
        return;
    std::uint32_t& value = *entry.value.number;
    // The conversion strategies are a list, not a scale: any value off the list is the first strategy.
    const QLatin1StringView key(entry.key);
    // For these two keys a value outside the range returns to the built-in 101 instead of moving
    // to the nearer end: a ToPaletteType of 110 becomes 101, not 109.
    if ((key == QLatin1StringView("ToMonoType") || key == QLatin1StringView("ToPaletteType")) &&
        (value < std::uint32_t(entry.limits.minimum) || value > std::uint32_t(entry.limits.maximum))) {
        value = entry.builtIn.number;
        return;
    }
    // A negative minimum means the stored 32-bit pattern stands for a signed value, as with
    // GradientAngle's Limits(-360, 360).
    if (entry.limits.minimum < 0) {
        // 0xFFFFFE70 is read as -400, clamped to -360 and stored back as 0xFFFFFE98.
        const std::int64_t v = static_cast<std::int32_t>(value);
        value = static_cast<std::uint32_t>(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(v, entry.limits.minimum, entry.limits.maximum)));
    } else {
        // Read as unsigned: a DefaultOpacity of 300 becomes 255, and a pattern such as 0xFFFFFFFF
        // counts as 4294967295 and goes to the maximum.
        value = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(value, entry.limits.minimum, entry.limits.maximum));
    }
}

// The entry's value as the text that is shown or written out.
QString ConfigValueText(const ConfigEntry& entry)
{
    if (entry.value.text)
        return *entry.value.text;
    // Numbers are printed as unsigned decimal, colours included: 0x808080 becomes "8421504".
    return QString::number(*entry.value.number);
}
