// Command numbers carried by menu items, accelerators and tool-bar buttons.
#pragma once

#include <array>

enum CommandId : int {
    CmdUndo = 50,
    CmdGridActive = 51,
    CmdContents = 52,
    CmdShadows = 53,
    CmdSetup = 54,
    CmdExit = 55,
    CmdSave = 57,
    CmdOpen = 58,
    CmdRedo = 60,
    CmdDelete = 61,
    CmdManual = 62,
    CmdNew = 101,
    CmdSaveAs = 104,
    CmdClose = 106,
    CmdPasteAsNew = 110,
    CmdMatrixElement = 111,
    CmdMatrixElementClear = 112,
    CmdPrint = 113,
    CmdQuit = 114,
    CmdTipOfTheDay = 136,
    CmdRecentFiles = 180,
    CmdFirstRecentFile = 181,
    CmdCut = 201,
    CmdCopy = 202,
    CmdPaste = 203,
    CmdSelectAll = 205,
    CmdClear = 206,
    CmdHideToolBox = 207,
    CmdHideSettings = 208,
    CmdCopyTo = 209,
    CmdPasteFrom = 210,
    CmdGridSettings = 212,
    CmdScrapbookAdd = 213,
    CmdScrapbookPaste = 214,
    CmdAttributes = 301,
    CmdToTrueColour = 302,
    CmdToGreyscale = 303,
    CmdToPaletted = 304,
    CmdToMono = 305,
    CmdPin = 306,
    CmdUnpin = 307,
    CmdAdjust = 308,
    CmdDarkroom = 309,
    CmdFavorites = 403,
    CmdColourPaint = 501,
    CmdColourFill = 502,
    CmdColourPaper = 503,
    CmdZoomList = 701,
    CmdBlendList = 702,
    CmdCascade = 801,
    CmdTile = 802,
    CmdArrangeIcons = 803,
    CmdDuplicate = 804,
    CmdFirstTaskWindow = 810,
    CmdAbout = 902,
    CmdSystemInformation = 903,
    CmdZoomStep0 = 1600,  // 1600..1609: the zoom steps of a task window's system menu
};

// The commands that need an active task window holding a picture.
inline constexpr std::array<int, 27> DocumentCommands = {
    50, 51, 53, 57, 60, 104, 106, 113, 205, 207, 208, 210, 212, 214,
    301, 302, 303, 304, 305, 306, 307, 308, 309, 801, 802, 803, 804,
};

// The commands that need a floating selection.
inline constexpr std::array<int, 5> SelectionCommands = {201, 202, 206, 209, 213};

// Status bar field that shows the pointer's picture coordinates.
constexpr int StatusCoordinateField = 504;
