// Our own pictures of the eighteen tools, drawn at any size.
#pragma once

#include <QIcon>
#include <QPixmap>

// Draws the tool's glyph into a square pixmap of the given size.
QPixmap ToolPixmap(int tool, int size, bool disabled = false);
QIcon ToolIcon(int tool);
