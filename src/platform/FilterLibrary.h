// The calling contract of the filter library (libvexleyfilters): the records the
// program and the library exchange, with their exact layouts, and the entry
// points, all with C linkage.
//
// A picture handle is the address of an ImageBuffer that the caller owns; "none"
// is an empty buffer. The library replaces the buffer behind a handle it is given
// for output and never frees a handle. The library allocates pictures through the
// program's own buffer functions, which every program that loads it exports.
#pragma once

#include "image/ImageBuffer.h"

#include <cstddef>
#include <cstdint>

using PictureHandle = ImageBuffer*;

struct FilterMenuState {
    PictureHandle picture;       // the active document's picture
    std::uint32_t maskFlag;      // 1: the selection has an irregular outline
    std::uint32_t selectionFlag; // 1: a selection fragment exists
};
static_assert(sizeof(FilterMenuState) == 16);
static_assert(offsetof(FilterMenuState, maskFlag) == 8);
static_assert(offsetof(FilterMenuState, selectionFlag) == 12);

struct FilterCallState {
    std::uint32_t paperColour;      // 0x00BBGGRR
    std::int32_t filterIndex;       // identifier - 2048, or -1 for 2048 itself
    std::uint32_t applyToDuplicate; // in: the stored choice; out: the user's
};
static_assert(sizeof(FilterCallState) == 12);
static_assert(offsetof(FilterCallState, filterIndex) == 4);
static_assert(offsetof(FilterCallState, applyToDuplicate) == 8);

constexpr int FilterPathSize = 261;

// The program's services: the Open dialog, and reading a picture file (a new
// ImageBuffer the library deletes, or null).
using FilterChooseFileCall = std::int32_t (*)(void* owner, char* path);
using FilterReadFileCall = ImageBuffer* (*)(const char* path);

struct FilterHostBlock {
    std::uint32_t size; // 552
    std::uint32_t reserved0;
    FilterChooseFileCall chooseFile;
    FilterReadFileCall readFile;
    char openPath[FilterPathSize];        // ends in a separator
    char defaultExtension[FilterPathSize]; // "png"
};
static_assert(sizeof(FilterHostBlock) == 552);
static_assert(offsetof(FilterHostBlock, chooseFile) == 8);
static_assert(offsetof(FilterHostBlock, readFile) == 16);
static_assert(offsetof(FilterHostBlock, openPath) == 24);
static_assert(offsetof(FilterHostBlock, defaultExtension) == 285);

// Flags of the Adjust and Darkroom blocks: 2 goes in; bit 2 comes out when the
// user asked for a duplicate.
constexpr std::uint32_t FilterBlockFlagsIn = 2;
constexpr std::uint32_t FilterBlockDuplicate = 4;

// What the Adjust and Darkroom blocks share up to offset 392.
#define VEXLEY_FILTER_BLOCK_HEAD                                                                   \
    std::uint32_t size;                                                                            \
    std::uint32_t flags;                                                                           \
    void* taskWindow;                                                                              \
    PictureHandle source;                                                                          \
    PictureHandle mask;                                                                            \
    PictureHandle result;                                                                          \
    char documentPath[260];                                                                        \
    std::uint32_t reserved300;                                                                     \
    void* reserved304;                                                                             \
    std::uint8_t reserved312[16];                                                                  \
    std::uint32_t softButtons;                                                                     \
    std::uint32_t windowDeco;                                                                      \
    std::uint32_t reserved336;

struct AdjustBlock {
    VEXLEY_FILTER_BLOCK_HEAD
    std::uint32_t reserved340;
    const char* browserPath;
    std::uint32_t browserFlags;
    std::uint8_t reserved356[12];
    std::uint32_t reserved368;
    std::uint32_t reserved372;
    void* taskData;
    void* reserved384;
    std::uint8_t reserved392[56];
};

struct DarkroomBlock {
    VEXLEY_FILTER_BLOCK_HEAD
    std::uint32_t paperColour;
    const char* browserPath;
    std::uint32_t browserFlags;
    std::uint8_t reserved356[12];
    std::uint32_t undoLevelMaximum;
    std::uint32_t reserved372;
    void* reserved376;
    void* taskData;
    std::uint8_t reserved392[48];
};
#undef VEXLEY_FILTER_BLOCK_HEAD

static_assert(sizeof(AdjustBlock) == 448);
static_assert(sizeof(DarkroomBlock) == 440);
static_assert(offsetof(AdjustBlock, flags) == 4 && offsetof(DarkroomBlock, flags) == 4);
static_assert(offsetof(AdjustBlock, taskWindow) == 8 && offsetof(DarkroomBlock, taskWindow) == 8);
static_assert(offsetof(AdjustBlock, source) == 16 && offsetof(DarkroomBlock, source) == 16);
static_assert(offsetof(AdjustBlock, mask) == 24 && offsetof(DarkroomBlock, mask) == 24);
static_assert(offsetof(AdjustBlock, result) == 32 && offsetof(DarkroomBlock, result) == 32);
static_assert(offsetof(AdjustBlock, documentPath) == 40 && offsetof(DarkroomBlock, documentPath) == 40);
static_assert(offsetof(AdjustBlock, reserved304) == 304 && offsetof(DarkroomBlock, reserved304) == 304);
static_assert(offsetof(AdjustBlock, softButtons) == 328 && offsetof(DarkroomBlock, softButtons) == 328);
static_assert(offsetof(AdjustBlock, windowDeco) == 332 && offsetof(DarkroomBlock, windowDeco) == 332);
static_assert(offsetof(AdjustBlock, reserved336) == 336 && offsetof(DarkroomBlock, reserved336) == 336);
static_assert(offsetof(AdjustBlock, reserved340) == 340 && offsetof(DarkroomBlock, paperColour) == 340);
static_assert(offsetof(AdjustBlock, browserPath) == 344 && offsetof(DarkroomBlock, browserPath) == 344);
static_assert(offsetof(AdjustBlock, browserFlags) == 352 && offsetof(DarkroomBlock, browserFlags) == 352);
static_assert(offsetof(AdjustBlock, reserved368) == 368 && offsetof(DarkroomBlock, undoLevelMaximum) == 368);
static_assert(offsetof(AdjustBlock, taskData) == 376 && offsetof(DarkroomBlock, reserved376) == 376);
static_assert(offsetof(AdjustBlock, reserved384) == 384 && offsetof(DarkroomBlock, taskData) == 384);

constexpr int FilterFirstIdentifier = 2048;
// Window flags of the filter call: 2, with 0x40 when the window may shrink to fit.
constexpr std::uint32_t FilterWindowFlags = 2;
constexpr std::uint32_t FilterWindowFlagOptimizeSize = 0x40;

// Results of the window-free entry point.
enum FilterRunResult : int { FilterRunDone = 0, FilterRunFailed = 1, FilterRunBadUsage = 2, FilterRunNoMemory = 3 };

extern "C" {
using FilterGetCountEntry = int (*)();
// Returns a QMenu* the caller owns.
using FilterGetMenuEntry = void* (*)(int firstIdentifier, int grouped);
using FilterEnableMenuEntry = void (*)(void* menu, int firstIdentifier, const FilterMenuState* state);
using FilterDoImageFilterEntry = int (*)(void* taskWindow, PictureHandle* picture, void* reserved, PictureHandle* mask,
                                         std::uint32_t softButtons, std::uint32_t windowDeco, std::uint32_t windowFlags,
                                         FilterCallState* state, const char* browserPath, std::uint32_t browserFlags,
                                         std::uint32_t colour, FilterHostBlock* host);
using FilterDoAdjustEntry = int (*)(AdjustBlock* block);
using FilterDoDarkroomEntry = int (*)(DarkroomBlock* block);
// Without windows, for vexley-cli and scripts: the catalogue as lines of
// "NAME\tGROUP\tkey=default[min..max] ..." (filters, then "adjust" and "darkroom"),
// and one operation by name on a whole picture. params is "key=value" lines;
// message receives the hint, or the notes on clamped values, as text.
using FilterCatalogueEntry = const char* (*)();
using FilterRunNamedEntry = int (*)(const char* name, const char* params, PictureHandle picture, char* message,
                                    int messageSize);
// Optional: the file in which the windows keep each operation's last values between
// runs. Without it they are kept for the run only.
using FilterSetSettingsFileEntry = void (*)(const char* path);
}

// The names under which the entry points are exported.
#define VEXLEY_FILTER_GET_COUNT "ZENTO16FILTERGetCount"
#define VEXLEY_FILTER_GET_MENU "ZENTO16FILTERGetMenu"
#define VEXLEY_FILTER_ENABLE_MENU "ZENTO16FILTEREnableMenu"
#define VEXLEY_FILTER_DO_IMAGE_FILTER "ZENTO16FILTERDoImageFilter"
#define VEXLEY_FILTER_DO_ADJUST "ZENTO16FILTERDoAdjust"
#define VEXLEY_FILTER_DO_DARKROOM "ZENTO16FILTERDoPhotographDarkroom"
#define VEXLEY_FILTER_CATALOGUE "ZENTO16FILTERCatalogue"
#define VEXLEY_FILTER_RUN_NAMED "ZENTO16FILTERRunNamed"
#define VEXLEY_FILTER_SET_SETTINGS_FILE "ZENTO16FILTERSetSettingsFile"
