#include "fills/FillStyle.h"

#include "document/TaskData.h"
#include "fills/Matrix.h"

namespace {

// The texture generators (fill type 2) and the external texture library (4) answer
// here once they are built; until then these types give no picture
// and callers paint the plain fill colour, as for a failed render.
ImageBuffer RenderTextureStyle(const FillStyle&, const PixelRect&)
{
    return {};
}

ImageBuffer RenderMatrixStyle(const FillStyle& style, const PixelRect& rect)
{
    static const ImageBuffer builtIn;
    return RenderMatrixFill(style.matrixTile ? *style.matrixTile : builtIn, rect);
}

ImageBuffer RenderExternalTextureStyle(const FillStyle&, const PixelRect&)
{
    return {};
}

} // namespace

FillStyle TaskFillStyle(const TaskData& task)
{
    FillStyle style;
    style.fillType = static_cast<int>(task.fillType);
    style.gradient = task.gradient;
    style.matrixTile = task.matrixTile;
    return style;
}

bool FillTypeAvailable(int fillType, int imageKind)
{
    switch (fillType) {
    case FillSolid:
        return true;
    case FillGradient:
        return imageKind == KindTrueColour || imageKind == KindGreyScale;
    case FillTexture:
    case FillMatrix:
    case FillExternal:
        return imageKind == KindTrueColour;
    default:
        return false;
    }
}

std::uint32_t FillTypeForKind(std::uint32_t fillType, int imageKind)
{
    return FillTypeAvailable(static_cast<int>(fillType), imageKind) ? fillType : std::uint32_t(FillSolid);
}

ImageBuffer RenderFillStyle(const FillStyle& style, const PixelRect& rect)
{
    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    const std::int64_t height = std::int64_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return {};
    switch (style.fillType) {
    case FillGradient:
        return RenderGradient(static_cast<int>(width), static_cast<int>(height), style.gradient);
    case FillTexture:
        return RenderTextureStyle(style, rect);
    case FillMatrix:
        return RenderMatrixStyle(style, rect);
    case FillExternal:
        return RenderExternalTextureStyle(style, rect);
    default:
        return {};
    }
}
