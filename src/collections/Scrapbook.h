// The scrapbook: saved selections kept as picture files in one folder, each with a
// 96 x 96 thumbnail file beside it, and the rules for names users type.
#pragma once

#include "image/ImageBuffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

constexpr int ThumbnailSide = 96;
constexpr int ThumbnailHeaderSize = 264;
constexpr int ThumbnailFileSize = ThumbnailHeaderSize + ThumbnailSide * ThumbnailSide * 3;  // 27912

inline const char* const ScrapbookErrorText = "There has been an error accessing the scrapbook";

// Why a name typed by the user cannot become a file name, or empty when it can. Names
// are taken trimmed; separators, "." and ".." and names starting with a dot (which the
// listings hide) are refused.
QString CheckUserFileName(const QString& name);

// <documents>/<ToolsFolder>/scrapbook/ with a trailing separator, created when missing;
// empty when the documents folder is unknown.
QString ScrapbookFolder();
// The scrap picture's extension from ScrapbookExtension with its dot (".png"), or empty
// when no codec writes it.
QString ScrapbookExtension();

// folder + name + extension, or the first free "%s [%d]%s" after it.
QString NextScrapPath(const QString& folder, const QString& name, const QString& extension);
// The thumbnail file beside a scrap: its name with ".THN" in place of the extension.
QString ThumbnailPath(const QString& picturePath);

// The picture scaled by min(9600 / width, 9600 / height) percent and centred on a
// 96 x 96 matt (0x00BBGGRR), a 32-bit picture mixed over it by its alpha. 24 bits.
ImageBuffer ThumbnailPicture(const ImageBuffer& picture, std::uint32_t matt);
// The thumbnail file's bytes for a 96 x 96 24-bit thumbnail, or empty.
QByteArray ThumbnailFileBytes(const ImageBuffer& thumbnail);
// Builds and writes the ".THN" file beside picturePath: 1 on success, 0 otherwise.
int MakeThumbnail(const QString& picturePath, const ImageBuffer& picture, std::uint32_t matt);
// 1 and the 96 x 96 24-bit thumbnail when the ".THN" beside picturePath has exactly
// 27912 bytes and begins with "THNL"; 0 otherwise.
int ReadThumbnail(const QString& picturePath, ImageBuffer* buffer);
// The same from a thumbnail file's bytes.
int ParseThumbnail(const QByteArray& bytes, ImageBuffer* buffer);
// ReadThumbnail, rebuilding the file from its picture when it is missing, damaged or
// foreign. None when the picture cannot be read either.
ImageBuffer ScrapThumbnail(const QString& picturePath, std::uint32_t matt);

// Writes the picture as a new scrap named title in the folder: the path written, or
// empty on failure. The thumbnail follows the picture.
QString SaveScrap(const QString& folder, const QString& title, const QString& extension, const ImageBuffer& picture,
                  std::uint32_t matt);

// The names (without extension) of the folder's scraps, sorted ignoring case.
QStringList ScrapNames(const QString& folder, const QString& extension);
// Removes a scrap's picture and thumbnail; false when the picture stays.
bool DeleteScrap(const QString& folder, const QString& name, const QString& extension);
// Renames a scrap's picture, then its thumbnail. Empty on success, else the message.
QString RenameScrap(const QString& folder, const QString& oldName, const QString& newName, const QString& extension);
