#include "fills/FillStyle.h"

ImageBuffer RenderFillStyle(const FillStyle& style, const PixelRect& rect)
{
    (void)style;
    (void)rect;
    return {};
}
