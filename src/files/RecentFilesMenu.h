// The program's recent-files list and its items at the end of the File menu.
#pragma once

#include "files/RecentFiles.h"
#include "image/ImageBuffer.h"

#include <QString>
#include <cstdint>

class QImage;
class TamskPaint;

// The list as the program holds it.
RecentFileList& RecentFiles();
// The list file in the data folder.
QString RecentFileListPath();

// At start-up: reads the list file and builds the menu items.
void LoadRecentFiles(TamskPaint* frame);
// At shut-down: writes the list file.
bool SaveRecentFiles();

// Adds a file with a time stamp (-1 for now); a new entry rebuilds the menu.
void AddRecentFile(const QString& path, std::int64_t time = -1);
// Recent-file command k: opens entry k, or with Shift forgets it.
void SelectRecentFile(TamskPaint* frame, int k);
// Removes the separator 180 and the items 181 onwards and appends them anew.
void RebuildRecentFilesMenu(TamskPaint* frame);

// The menu picture of a file: its picture scaled into size x size over the background
// (alpha flattened onto it), whatever its size, or a null image when the file cannot be
// read. A JPEG is decoded at a reduced scale.
QImage RecentFileThumbnail(const QString& path, int size, std::uint32_t background);
// The same of a picture read already; safe on a worker thread.
QImage MenuThumbnail(const ImageBuffer& picture, int size, std::uint32_t background);
