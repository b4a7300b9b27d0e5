// The codec table: which module reads and writes a file, chosen by the
// extension of the file name, and the only way files become pictures and back.
#pragma once

#include "files/PictureFileFacts.h"
#include "image/ImageBuffer.h"
#include "platform/CodecModule.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// One row of the codec table, in this field order.
struct CodecEntry {
    CodecInfoEntry information;
    CodecReadEntry read;
    CodecWriteEntry write;
    const char* extension;  // lower case, without the dot
};

constexpr int CodecCount = 7;
enum CodecIndex : int { CodecJpg = 0, CodecBmp, CodecGif, CodecPcx, CodecTga, CodecPng, CodecWebp };

// The seven rows in their fixed order; the row number is the format index.
extern const std::array<CodecEntry, CodecCount> CodecTable;

// The format index 0-6 of the last path component's extension (compared
// without its dot, ignoring case, first equal row winning), or -1.
int CodecForPath(const QString& path);

// A new picture read by the path's module with the given options ("/X"), or
// none. Shows no message: the caller decides.
ImageBuffer ReadImageFile(const QString& path, const QString& options);
// 1 when the path's module wrote the picture with the given options
// ("/Q:75/S:2", "/Q:75/L"), 0 otherwise; the picture stays the caller's.
// An existing file the user may not write is refused, whatever the module.
int WriteImageFile(const QString& path, const ImageBuffer& picture, const QString& options);
// Why the last failed WriteImageFile of this thread failed ("Permission denied"),
// or empty when it is not known.
QString LastWriteError();
void ClearLastWriteError();
// Sets this thread's reason from an errno value, for writes made outside WriteImageFile.
void SetLastWriteError(int error);
// String 11, "Error writing file", followed by the last write's reason when known.
QString WriteErrorMessage();
// True when the file does not exist yet or this user may replace it.
bool MayReplacePictureFile(const QString& path);
// The information block (the 40-byte header: width, height, bits) of a file, or none.
ImageBuffer ReadImageFileInformation(const QString& path);
// The quality and subsampling a JPEG file was most likely written with, estimated
// from its tables; false for a file that is not a readable JPEG.
bool ReadJpegWriterEstimate(const QString& path, int* quality, int* subsample);

// The writer and reader settings that become option text.
struct CodecSettings {
    std::uint32_t jpegQuality = 75;    // JPEGQualityFactor
    std::uint32_t jpegSubsample = 2;   // JPEGSubsample: 0 4:4:4, 1 4:2:2, 2 4:1:1 (3 4:2:0 keeps a file's)
    std::uint32_t webpQuality = 75;    // WebPQualityFactor
    bool webpLossless = false;         // WebPLossless
    bool exifOrientation = true;       // ImageJpegExifOrientation
};
// "/X" for a .jpg file when the orientation setting is on, else empty.
QString ReadOptionsFor(const QString& path, const CodecSettings& settings);
// "/Q:%u/S:%u" for .jpg, "/Q:%u" and "/L" when lossless for .webp, else empty.
QString WriteOptionsFor(const QString& path, const CodecSettings& settings);
// "4:4:4", "4:2:2", "4:1:1" or "4:2:0" for a "/S:" value.
QString JpegSubsampleText(std::uint32_t subsample);

// The settings as the configuration holds them now.
CodecSettings CodecSettingsFromConfig();
// Read and write with the options of the configuration.
ImageBuffer ReadImageFile(const QString& path);
int WriteImageFile(const QString& path, const ImageBuffer& picture);

// "/P:%u", the option that gives a palette picture's transparent colour the paper
// colour (0x00BBGGRR) so that it keeps its palette.
QString PaperOption(std::uint32_t paper);
// A picture as it opens for editing, read with the options of the configuration:
// a GIF's transparent colour becomes the paper colour in its palette, any other
// alpha is flattened over the paper, so the result has 24 bits or fewer. None when
// the file cannot be read; *memoryError tells a picture read but not flattened.
// *facts, when asked for, tells of transparent pixels and a JPEG's quality.
ImageBuffer ReadImageFileForEditing(const QString& path, std::uint32_t paper, bool* memoryError = nullptr,
                                    PictureFileFacts* facts = nullptr);
// The same with the given settings, for a worker that does not read the configuration.
ImageBuffer ReadImageFileForEditing(const QString& path, std::uint32_t paper, const CodecSettings& settings,
                                    bool* memoryError = nullptr, PictureFileFacts* facts = nullptr);

// A file's picture for a thumbnail of side pixels: a JPEG decoded at the smallest
// reduction (1/2, 1/4 or 1/8) that keeps its longer side at side or more, any other
// format whole. None when the file cannot be read. Safe on any thread.
ImageBuffer ReadImageFileForThumbnail(const QString& path, int side, const CodecSettings& settings);

// True when the extension ("png", ".png") or the path's extension is bmp, png, tga or webp.
bool FormatKeepsAlpha(const QString& pathOrExtension);
// The same, and gif: the formats whose files can have transparent parts.
bool FormatKeepsTransparency(const QString& pathOrExtension);

// The Open and Save dialogs' file types; the filter index is 1-based over them.
struct FileType {
    const char* description;
    const char* pattern;  // "*.jpg"; the last row joins the seven with semicolons
};
constexpr int FileTypeCount = 8;
extern const std::array<FileType, FileTypeCount> FileTypeList;
// "JPG files (*.jpg)" and so on, in the same order, for QFileDialog.
QStringList FileDialogFilters();
