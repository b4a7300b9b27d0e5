// What the shape, fill and replace commands share: point lists, boxes, settings
// after the command name, and a picture read into a freshly seeded task.
#pragma once

#include "CliCommand.h"
#include "document/TaskData.h"

#include <QPoint>

#include <vector>

// Coordinates on the command line lie within this distance of the origin; the parsers
// below refuse others with "out of range" on stderr.
constexpr int CoordinateLimit = 1 << 24;

// "x,y;x,y;..." with at least one point.
bool ParsePointList(const QString& text, std::vector<QPoint>& points);
// "L,T,R,B" with R >= L and B >= T (right and bottom exclusive).
bool ParseBox(const QString& text, PixelRect& box);
// "X,Y".
bool ParsePoint(const QString& text, QPoint& point);
// "--blend N" with N 0..22; absent leaves mode unchanged.
bool ParseBlendMode(const CliArgs& args, int& mode);
// Each "--set Key=Value" after the command name, as those before it.
bool ApplyCommandSettings(const CliArgs& args, QString* error);

// Reads the picture into a task seeded as a new task window is. On failure
// returns the exit code (with the message written), else CliOk.
int LoadTask(const QString& path, TaskData& task);
// True when memory has room for copies more blocks of the picture's size: the commands
// that work on whole pictures ask before they start, rather than fail half-way or be
// killed when the system runs out.
bool PictureWorkFits(const ImageBuffer& picture, int copies);

// Writes the task's picture (32-bit pictures are flattened over the paper colour
// where the format cannot keep alpha). Returns the exit code.
int SaveTask(const QString& path, TaskData& task);
