/*
 * Builds a FillStyle snapshot from a task and turns it into a new picture for a rectangle by
 * dispatching on the fill type to the gradient, texture, matrix or external renderer.
 * FillTypeAvailable is the rule for which types a picture kind accepts; the menu uses it to grey
 * items and FillTypeForKind to downgrade a stored type. A non-solid render that gives no picture
 * calls the FillStyleFailed hook.
 */
#include "fills/FillStyle.h"

#include "document/TaskData.h"
#include "fills/ExternalTexture.h"
#include "fills/Matrix.h"

namespace {

ImageBuffer RenderTextureStyle(const FillStyle& style, const PixelRect& rect)
{
    // The record is copied so the shared one is left untouched; the copy takes the target
    // rectangle.
    TextureRecord record = style.texture ? *style.texture : TextureRecord{};
    record.rect = rect;
    return GenerateTexture(record);
}

ImageBuffer RenderMatrixStyle(const FillStyle& style, const PixelRect& rect)
{
    // An empty buffer is passed when the style has no tile; being static, it is built once, not
    // per call.
    static const ImageBuffer builtIn;
    return RenderMatrixFill(style.matrixTile ? *style.matrixTile : builtIn, rect);
}

ImageBuffer RenderExternalTextureStyle(const FillStyle&, const PixelRect& rect)
{
    // Only the size goes to the library: no per-render options, and the status is not asked for.
    return RenderExternalTexture(rect.right - rect.left, rect.bottom - rect.top);
}

} // namespace

FillStyle TaskFillStyle(const TaskData& task)
{
    FillStyle style;
    style.fillType = static_cast<int>(task.fillType);
    style.gradient = task.gradient;
    style.matrixTile = task.matrixTile;
    // A task that has not chosen a texture paints with the current group's first one.
    if (style.fillType == FillTexture)
        style.texture = task.texture ? task.texture : std::make_shared<const TextureRecord>(CurrentGroupFirstTexture());
    return style;
}

bool FillTypeAvailable(int fillType, int imageKind)
{
    switch (fillType) {
    case FillSolid:
        return true;
    case FillGradient:
        // Gradients also render on grey scale; textures and matrix tiles need true colour.
        return imageKind == KindTrueColour || imageKind == KindGreyScale;
    case FillTexture:
    case FillMatrix:
        return imageKind == KindTrueColour;
    case FillExternal:
        // Asking may load the library, as ExternalTextureAvailable loads it on its first call.
        return imageKind == KindTrueColour && ExternalTextureAvailable();
    default:
        return false;
    }
}

std::uint32_t FillTypeForKind(std::uint32_t fillType, int imageKind)
{
    // E.g. FillTexture on a grey-scale picture comes back as FillSolid, while FillGradient is
    // kept.
    return FillTypeAvailable(static_cast<int>(fillType), imageKind) ? fillType : std::uint32_t(FillSolid);
}

std::function<void()> FillStyleFailed;

ImageBuffer RenderFillStyle(const FillStyle& style, const PixelRect& rect)
{
    // Worked out in 64 bits so right - left cannot overflow; empty, inverted or over-wide
    // rectangles give no picture and do not call FillStyleFailed.
    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    const std::int64_t height = std::int64_t(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return {};
    ImageBuffer result;
    switch (style.fillType) {
    case FillGradient:
        result = RenderGradient(static_cast<int>(width), static_cast<int>(height), style.gradient);
        break;
    case FillTexture:
        result = RenderTextureStyle(style, rect);
        break;
    case FillMatrix:
        result = RenderMatrixStyle(style, rect);
        break;
    case FillExternal:
        result = RenderExternalTextureStyle(style, rect);
        break;
    default:
        // Solid and unknown types return here, before the failure check, so they never count as
        // failures.
        return {};
    }
    // The painting tools fall back to the plain colour; the user is told why.
    if (!result && FillStyleFailed)
        FillStyleFailed();
    return result;
}
