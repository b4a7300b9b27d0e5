// The codec options as the configuration sets them.
#include "app/Configuration.h"
#include "codecs/CodecCommon.h"
#include "files/ImageFiles.h"

CodecSettings CodecSettingsFromConfig()
{
    CodecSettings settings;
    // The configuration is read at each call, so a changed setting applies to the next read or
    // write.
    settings.jpegQuality = Config.JPEGQualityFactor;
    settings.jpegSubsample = Config.JPEGSubsample;
    settings.webpQuality = Config.WebPQualityFactor;
    settings.webpLossless = Config.WebPLossless != 0;
    settings.exifOrientation = Config.ImageJpegExifOrientation != 0;
    return settings;
}

ImageBuffer ReadImageFile(const QString& path)
{
    return ReadImageFile(path, ReadOptionsFor(path, CodecSettingsFromConfig()));
}

int WriteImageFile(const QString& path, const ImageBuffer& picture)
{
    return WriteImageFile(path, picture, WriteOptionsFor(path, CodecSettingsFromConfig()));
}

QString PaperOption(std::uint32_t paper)
{
    // Only the low 24 bits are kept, written in decimal: 0xFF00FF00 gives "/P:65280".
    return QStringLiteral("/P:%1").arg(paper & 0xFFFFFFu);
}

ImageBuffer ReadImageFileForEditing(const QString& path, std::uint32_t paper, bool* memoryError,
                                    PictureFileFacts* facts)
{
    return ReadImageFileForEditing(path, paper, CodecSettingsFromConfig(), memoryError, facts);
}

namespace {

bool HasTransparentPixels(const ImageBuffer& picture)
{
    codec::PictureView view;
    // Only a 32-bit picture with some pixel not fully opaque counts; a picture that cannot be
    // viewed counts as having none.
    return codec::ViewPicture(picture, view) && view.depth == 32 && !view.AlphaAllOpaque();
}

} // namespace

ImageBuffer ReadImageFileForEditing(const QString& path, std::uint32_t paper, const CodecSettings& settings,
                                    bool* memoryError, PictureFileFacts* facts)
{
    if (memoryError)
        *memoryError = false;
    if (facts) {
        *facts = PictureFileFacts{};
        facts->path = path;
        // The result is ignored; for a non-JPEG the estimate writes nothing, so the fields keep
        // their reset values.
        ReadJpegWriterEstimate(path, &facts->jpegQuality, &facts->jpegSubsample);
    }
    const QString options = ReadOptionsFor(path, settings);
    // A GIF opens with the paper in its transparent entry and so keeps its palette;
    // whether any pixel is clear shows only in the picture read with alpha.
    if (facts && CodecForPath(path) == CodecGif) {
        // For a GIF, the file is first read without the paper option; a result of 24 bits or fewer
        // is returned as it is, and only a deeper one has its transparency recorded before the
        // file is read again with the paper.
        ImageBuffer clear = ReadImageFile(path, options);
        int depth = 0;
        if (clear && GetImageBufferInfo(clear, nullptr, nullptr, &depth, nullptr) && depth <= 24)
            return clear;
        facts->transparency = HasTransparentPixels(clear);
    }
    ImageBuffer picture = ReadImageFile(path, options + PaperOption(paper));
    int depth = 0;
    // A failed read, a buffer whose depth cannot be read, or one of 24 bits or fewer is returned
    // unchanged, so only a 32-bit picture is flattened.
    if (!picture || !GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr) || depth <= 24)
        return picture;
    if (facts)
        facts->transparency = HasTransparentPixels(picture);
    // Editing works on 24 bits at most: what was transparent shows the paper.
    ImageBuffer flat = FlattenAlpha(picture, paper & 0xFFFFFFu);
    // A null flattening result means the picture was read but could not be flattened, which the
    // caller learns through memoryError.
    if (!flat && memoryError)
        *memoryError = true;
    return flat;
}
