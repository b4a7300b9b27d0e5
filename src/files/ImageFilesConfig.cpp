// The codec options as the configuration sets them.
#include "app/Configuration.h"
#include "files/ImageFiles.h"

CodecSettings CodecSettingsFromConfig()
{
    CodecSettings settings;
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
    return QStringLiteral("/P:%1").arg(paper & 0xFFFFFFu);
}

ImageBuffer ReadImageFileForEditing(const QString& path, std::uint32_t paper, bool* memoryError)
{
    return ReadImageFileForEditing(path, paper, CodecSettingsFromConfig(), memoryError);
}

ImageBuffer ReadImageFileForEditing(const QString& path, std::uint32_t paper, const CodecSettings& settings,
                                    bool* memoryError)
{
    if (memoryError)
        *memoryError = false;
    ImageBuffer picture = ReadImageFile(path, ReadOptionsFor(path, settings) + PaperOption(paper));
    int depth = 0;
    if (!picture || !GetImageBufferInfo(picture, nullptr, nullptr, &depth, nullptr) || depth <= 24)
        return picture;
    // Editing works on 24 bits at most: what was transparent shows the paper.
    ImageBuffer flat = FlattenAlpha(picture, paper & 0xFFFFFFu);
    if (!flat && memoryError)
        *memoryError = true;
    return flat;
}
