// Turns the visible part of a picture into screen pixels at the window's zoom.
#pragma once

#include "document/ViewMapping.h"
#include "fills/Grid.h"
#include "image/ImageBuffer.h"

#include <QImage>


// The picture's on-screen rectangle clipped to the client area, as an RGB32
// image whose top-left is client (0, 0). Destination pixel i takes source
// scroll + i * 100 / zoom; a shrinking mono picture keeps its white pixels.
// Grid marks (zoom 100 and above) are inverted in the copy, never in the picture.
QImage RenderView(const ImageBuffer& picture, const ViewState& view, int clientWidth, int clientHeight,
                  const GridSettings& grid);
// The same for one rectangle of the client area (clipped to the picture's on-screen
// part): the pixels are those of RenderView at the same places, so a repaint of a
// small region costs only its own size.
QImage RenderViewRect(const ImageBuffer& picture, const ViewState& view, const QRect& region,
                      const GridSettings& grid);
