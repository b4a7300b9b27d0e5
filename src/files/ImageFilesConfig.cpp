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
