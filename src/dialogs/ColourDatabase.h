// The named-colour database: a text file of "name=red,green,blue" lines. Two files can exist, the
// program's own table (ColorTableFile in the data folder) and a global one shared by every Tamsk
// program; the global one wins when present.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

constexpr int ColourNameMaximum = 259;

struct NamedColour {
    QByteArray name;           // the file's bytes; names typed here are UTF-8
    std::uint32_t colour = 0;  // 0x00BBGGRR
};

using NamedColourList = std::vector<NamedColour>;

// One line without its line end. False for a line without a name or without "=".
bool ParseColourLine(const QByteArray& line, NamedColour* entry);
// Every usable line of a file's text, in file order.
NamedColourList ParseColourDatabase(const QByteArray& text);
// The file's text: one "%s=%d,%d,%d" line per entry, CR LF line ends.
QByteArray FormatColourDatabase(const NamedColourList& list);

// Clears the list and fills it from the file. False (and an empty list) when the file cannot be
// opened; damaged lines are skipped.
bool LoadColourDatabase(NamedColourList& list, const QString& path);
// Keeps the previous file as path + ".bak", then writes the list through a new file renamed over
// the old one, so a failed write leaves the previous file in place.
bool SaveColourDatabase(const NamedColourList& list, const QString& path);

// Index of the first entry of exactly that colour, or -1.
int FindNamedColour(const NamedColourList& list, std::uint32_t colour);

// "#RRGGBB" for a 0x00BBGGRR colour, and back ("#" optional). False for anything else.
QString HexColourText(std::uint32_t colour);
bool ParseHexColour(const QString& text, std::uint32_t* colour);

// A name that can become a file name in one of our folders: no separator, not "." or "..".
bool IsPlainFileName(const QString& name);

// The program's own table for a ColorTableFile value; a value that is not a plain name falls back
// to the built-in "vexley.ccl". Empty when the data folder is unknown.
QString OwnColourTablePath(const QString& tableName);
QString OwnColourTablePath();  // from Config.ColorTableFile
// "colors.ccl" in the folder shared by every Tamsk program: <generic data>/Tamsk.
QString GlobalColourDatabasePath();
bool GlobalColourDatabaseExists();
// The global database when it exists, else the program's own table.
QString ColourDatabaseInUse();
// The "*.ccl" file names of the data folder, sorted.
QStringList ColourTableFiles();

// Copies the program's own table to the global file (an empty global file when the own table
// does not exist yet).
bool MakeGlobalColourDatabase();
bool RemoveGlobalColourDatabase();
