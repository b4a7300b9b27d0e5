// vexley-cli thumbnail IN OUT [--matt C]: writes the scrapbook's 96 x 96 thumbnail file of a
// picture (27912 bytes, "THNL") to OUT; the matt is ScrapbookThumbnailMatt unless given.
#include "CliCommand.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/StringTable.h"
#include "collections/Scrapbook.h"
#include "files/ImageFiles.h"

namespace {

const char* const kUsage = "usage: vexley-cli thumbnail IN OUT [--matt C]";

bool ParseColour(const QString& text, std::uint32_t* colour)
{
    bool ok = false;
    const QString t = text.trimmed();
    const qint64 value = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    *colour = std::uint32_t(value);
    return ok && value >= 0 && value <= 0xFFFFFF;
}

int Thumbnail(const CliArgs& args)
{
    const QStringList p = args.Positional();
    if (p.size() != 2)
        return CliBadUsage(kUsage);
    std::uint32_t matt = Config.ScrapbookThumbnailMatt;
    if (args.HasOption("matt") && !ParseColour(args.Option("matt"), &matt))
        return CliBadUsage(kUsage);
    // A JPEG is decoded at the smallest reduction that still covers the thumbnail.
    const ImageBuffer picture = ReadImageFileForThumbnail(p[0], ThumbnailSide, CodecSettingsFromConfig());
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    const QByteArray bytes = ThumbnailFileBytes(ThumbnailPicture(picture, matt));
    if (bytes.isEmpty())
        return CliFail(LoadString(StrMemoryError));
    return WriteFileSafely(p[1], bytes) ? CliOk : CliFail(LoadString(StrErrorWritingFile));
}

} // namespace

VEXLEY_CLI_COMMAND("thumbnail", "IN OUT [--matt C]", Thumbnail);
