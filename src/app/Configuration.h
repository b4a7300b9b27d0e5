// The configuration table: every preference of the program as a typed global, with the
// file key, the Setup control that edits it and its built-in default.
#pragma once

#include "files/SafeRead.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <span>

// Row flags.
enum ConfigFlag : std::uint32_t {
    ConfigOnOff = 0x0001,      // check box, written as a number
    ConfigText = 0x0002,       // text of at most ConfigTextMaximum characters
    ConfigNumber = 0x0004,     // unsigned number
    ConfigColour = 0x0008,     // 0x00BBGGRR, edited with the colour chooser
    ConfigDropDown = 0x0010,   // edited with a drop-down list
    ConfigSpin = 0x0040,       // field with a spin control; range in the spin's own text
    ConfigWriteOnly = 0x0100,  // written to the file, never read back
    ConfigBrowse = 0x0200,     // has a Browse button (control + 15000)
    ConfigByValue = 0x0800,    // drop-down stores the choice's value, not its position
    ConfigRestart = 0x8000,    // a change in Setup takes effect after a restart
};

constexpr int ConfigTextMaximum = 260;
constexpr int ConfigTableSize = 185;

struct ConfigChoice {
    const char* text;
    std::uint32_t value;
};

// Where a row keeps its value: number, on/off and colour rows in an integer, text rows in a string.
struct ConfigValueAddress {
    std::uint32_t* number = nullptr;
    QString* text = nullptr;
};

struct ConfigDefault {
    std::uint32_t number = 0;
    const char* text = nullptr;
};

// The range a value read from the file (or set from outside) is brought into. A negative
// minimum marks a signed value stored in two's complement.
struct ConfigLimits {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    bool active = false;
};

struct ConfigEntry {
    const char* key;
    ConfigValueAddress value;
    std::uint32_t flags;
    int control;                         // Setup control identifier, 0 when none
    std::span<const ConfigChoice> choices;
    ConfigDefault builtIn;
    ConfigLimits limits;
};

// Every value of the table, named by its key.
struct ConfigValues {
    std::uint32_t AccentCompensation;
    std::uint32_t AirbrushMotion;
    QString ApplicationPath;
    std::uint32_t AutoAdjustTaskWindow;
    QString BuildDate;
    QString ColorTableFile;
    std::uint32_t ColorToleranceIdentical;
    std::uint32_t CreateBackups;
    std::uint32_t DefaultAntialias;
    std::uint32_t DefaultBlueTolerance;
    std::uint32_t DefaultAirBrushFlow;
    std::uint32_t DefaultAirBrushShape;
    std::uint32_t DefaultAirBrushSoftness;
    std::uint32_t DefaultAirBrushThickness;
    std::uint32_t DefaultBrushShape;
    std::uint32_t DefaultBrushSoftness;
    std::uint32_t DefaultBrushThickness;
    std::uint32_t DefaultBrushType;
    std::uint32_t DefaultDepth;
    std::uint32_t DefaultEraserBrushShape;
    std::uint32_t DefaultEraserBrushSoftness;
    std::uint32_t DefaultEraserBrushThickness;
    std::uint32_t DefaultEraserBrushType;
    QString DefaultFileExtension;
    std::uint32_t DefaultFillColour;
    std::uint32_t DefaultFillType;
    QString DefaultFilterType;
    std::uint32_t DefaultFragmentPasteMode;
    std::uint32_t DefaultGreenTolerance;
    std::uint32_t DefaultGridActive;
    std::uint32_t DefaultGridHorizontal;
    std::uint32_t DefaultGridShow;
    std::uint32_t DefaultGridVertical;
    std::uint32_t DefaultHardBrushAngle;
    std::uint32_t DefaultHardBrushFlat;
    std::uint32_t DefaultHardBrushShape;
    std::uint32_t DefaultHardBrushThickness;
    std::uint32_t DefaultLineEndCap;
    std::uint32_t DefaultLineStartCap;
    std::uint32_t DefaultLineThickness;
    std::uint32_t DefaultMatchType;
    std::uint32_t DefaultNewColour;
    std::uint32_t DefaultNewType;
    std::uint32_t DefaultOpacity;
    std::uint32_t DefaultPaintColour;
    std::uint32_t DefaultPaperColour;
    std::uint32_t DefaultRectangleRoundness;
    std::uint32_t DefaultRedTolerance;
    std::uint32_t DefaultReplacerSize;
    std::uint32_t DefaultShadow;
    std::uint32_t DefaultShape;
    std::uint32_t DefaultSolidFillMode;
    std::uint32_t DefaultSpraycanFlow;
    std::uint32_t DefaultSpraycanThickness;
    std::uint32_t DefaultTextFontBold;
    std::uint32_t DefaultTextFontCharacterSpace;
    std::uint32_t DefaultTextFontFillUse;
    std::uint32_t DefaultTextFontItal;
    std::uint32_t DefaultTextFontJust;
    QString DefaultTextFontName;
    std::uint32_t DefaultTextFontOutlineUse;
    std::uint32_t DefaultTextFontLineSpace;
    std::uint32_t DefaultTextFontOutlineSize;
    std::uint32_t DefaultTextFontSize;
    std::uint32_t DefaultTextFontUnder;
    QString DefaultTextureFileName;
    std::uint32_t DefaultUndoThickness;
    std::uint32_t DefaultUndoShape;
    std::uint32_t DefaultUndoType;
    std::uint32_t DefaultUndoSoftness;
    std::uint32_t DefaultViewMode;
    std::uint32_t DefaultWidth;
    std::uint32_t DitherBrightness;
    std::uint32_t DitherContrast;
    std::uint32_t DocumentBrowserFlags;
    QString DocumentBrowserPath;
    QString DocumentFolder;
    std::uint32_t EditFieldDelay;
    std::uint32_t FavoritesDefaultPin;
    QString FavoritesDestination;
    std::uint32_t FavoritesDialogDeep;
    std::uint32_t FavoritesDialogWide;
    std::uint32_t FavoritesDoubleClickOpen;
    QString FavoritesGalleryCurrent;
    std::uint32_t FavoritesRecycleGalleries;
    std::uint32_t FileTipDelay;
    std::uint32_t FileTipShow;
    std::uint32_t FileWindowX;
    std::uint32_t FileWindowY;
    std::uint32_t FillTypeRightClick;
    std::uint32_t FilterGroupedMenu;
    std::uint32_t FilterWindowApplyToDuplicate;
    std::uint32_t FilterWindowDeco;
    std::uint32_t FilterWindowOptimizeSize;
    std::uint32_t FontList01Size;
    std::uint32_t FontListSampleSize;
    std::uint32_t FloodFillStackSize;
    QString ForRent;
    std::uint32_t GradientAngle;
    std::uint32_t GradientCenterX;
    std::uint32_t GradientCenterY;
    std::uint32_t GradientEdgePad;
    std::uint32_t GradientEndColour;
    std::uint32_t GradientMidpoint;
    std::uint32_t GradientStartColour;
    std::uint32_t GradientTwocolor;
    std::uint32_t GradientType;
    std::uint32_t HistoryEnable;
    std::uint32_t HistoryMaximumCount;
    std::uint32_t ImageAttributesDirection;
    std::uint32_t ImageFileOpenIndex;
    std::uint32_t ImageJpegExifOrientation;
    std::uint32_t JPEGQualityFactor;
    std::uint32_t JPEGSubsample;
    std::uint32_t LastTipDate;
    std::uint32_t LiveButtons;
    std::uint32_t LogoDelay;
    QString MatrixLibrary;
    QString MatrixDefaultTile;
    std::uint32_t MaximizePaint;
    std::uint32_t MaximumPreviewDimension;
    std::uint32_t MDIClientBackground;
    std::uint32_t MDIClientColor;
    QString MDIClientImage;
    QString OpenPath;
    QString OpenToolPath;
    std::uint32_t NudgeSize;
    std::uint32_t PatchLevel;
    std::uint32_t RememberBlockObjectCount;
    std::uint32_t RememberBlockObjectEnable;
    std::uint32_t RememberFileExtension;
    std::uint32_t RememberFileHistoryCount;
    std::uint32_t RememberFileHistoryEnable;
    std::uint32_t RememberFileHistorySize;
    std::uint32_t RememberToolWindowPos;
    std::uint32_t RevertAfterEyedropper;
    std::uint32_t ScrapbookDialogDeep;
    std::uint32_t ScrapbookDialogWide;
    QString ScrapbookExtension;
    QString ScrapbookSelection;
    std::uint32_t ScrapbookThumbnailMatt;
    std::uint32_t SettingsLeft;
    std::uint32_t SettingsTop;
    std::uint32_t SetupPageIndex;
    std::uint32_t ShadowColor;
    std::uint32_t ShadowDirection;
    std::uint32_t ShadowOpacity;
    std::uint32_t ShadowSoft;
    std::uint32_t ShadowType;
    std::uint32_t ShadowOffset;
    std::uint32_t ShowCursorTips;
    std::uint32_t ShowDriverMessage;
    std::uint32_t ShowFileOpenPreview;
    std::uint32_t ShowFontNameSamples;
    std::uint32_t ShowStartupWindow;
    std::uint32_t ShowTipOfTheDay;
    std::uint32_t SoftButtons;
    std::uint32_t SpraycanMotion;
    std::uint32_t StartMaximized;
    std::uint32_t StickyWindowBottom;
    std::uint32_t StickyWindowLeft;
    std::uint32_t StickyWindowRight;
    std::uint32_t StickyWindowTop;
    QString TextFontExampleString;
    QString ThemeCurrent;
    std::uint32_t TipFont01Size;
    std::uint32_t TipOfTheDay;
    std::uint32_t ToolBoxHelpMode;
    std::uint32_t ToolBoxLeft;
    std::uint32_t ToolBoxMode;
    std::uint32_t ToolBoxTop;
    QString ToolsFolder;
    std::uint32_t ToMonoType;
    std::uint32_t ToPaletteType;
    std::uint32_t TrackFilterWindows;
    std::uint32_t UndoLevelMaximum;
    std::uint32_t UpdateDefaults;
    std::uint32_t UseWindowsThumbnailCache;
    std::uint32_t VersionNumber;
    std::uint32_t WarnShowManual;
    std::uint32_t WebPLossless;
    std::uint32_t WebPQualityFactor;
    std::uint32_t ShowWelcomeWizard;
    std::uint32_t FitLargePicturesOnOpen;  // open a picture too large for the window at a zoom that shows it whole
    std::uint32_t AutosaveSeconds;  // recovery copies of modified pictures this often; 0 switches them off
};

extern ConfigValues Config;
extern const ConfigEntry ConfigTable[ConfigTableSize];

// The row whose key is exactly key (case-sensitive), or null.
const ConfigEntry* FindConfigEntry(QStringView key);
// The row bound to a Setup control, or null.
const ConfigEntry* FindConfigEntryByControl(int control);

// Puts every value back to its built-in default.
void ResetConfigurationToDefaults();
// Brings a row's value into its limits (on/off 0 or 1, colours 24 bits, the Setup and tool ranges,
// texts to ConfigTextMaximum characters, a drop-down text to one of its choices).
void ClampConfigValue(const ConfigEntry& entry);
// The row's value as the file writes it (after " = ").
QString ConfigValueText(const ConfigEntry& entry);

// Brings a text into a row (numbers decimal or 0x-hex), then into its limits. False with a
// message when the text is no number for a number row or too long for a text row.
bool SetConfigValueFromText(const ConfigEntry& entry, const QString& text, QString* error);

// Reads the configuration file. A missing file leaves every value as it is. With resetRequested
// no line matches a row, so the values keep their built-in defaults. False when nothing was read.
bool ReadConfiguration(bool resetRequested = false);
bool ReadConfigurationFile(const QString& path, bool resetRequested = false);
// The same, saying why nothing was read: a pipe, a link loop or a text larger than any
// configuration is refused, and the values keep what they had.
FileRead ReadConfigurationFileStatus(const QString& path, bool resetRequested = false);
// The lines of a configuration text, read as the file's are.
void ReadConfigurationText(const QByteArray& text, bool resetRequested = false);

// The configuration file as written at the given time.
QByteArray ConfigurationFileText(const QDateTime& when);
// Rotates the two backups, then writes the file through a new file renamed over the old one, so
// a failed write leaves the previous file. False when the file could not be written.
bool WriteConfiguration();
bool WriteConfigurationFile(const QString& path, const QDateTime& when);
// "Backup of <name>" in the same folder.
QString ConfigurationBackupPath(const QString& path);
