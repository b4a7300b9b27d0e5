/*
 * Builds the New File dialog's record from configuration, turns its type into a palette and a bit
 * depth, and makes a blank picture filled with the background. The type is held to 0..3
 * throughout, so type 3 also stands for every larger value. NewFileBackgroundPixel reduces a
 * background to a pixel value of the type, and both CreateNewFilePicture and
 * NewFileBackgroundColour build on it. History entries store the record as four comma-separated
 * numbers, and parsing clamps each one back into range.
 */
#include "files/NewFilePicture.h"

#include "app/Configuration.h"
#include "app/StringTable.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

NewFileRecord DefaultNewFileRecord()
{
    NewFileRecord record;
    record.width = Config.DefaultWidth;
    record.depth = Config.DefaultDepth;
    // A configured type above 3 becomes mono, so it can never select past the four type names and
    // palettes.
    record.type = std::min<std::uint32_t>(Config.DefaultNewType, 3);
    record.background = Config.DefaultNewColour;
    return record;
}

QString NewFileTypeName(std::uint32_t type)
{
    // Each type has its own string id from 3500 upward; every type past 3 gets the name of type 3.
    return LoadString(3500 + int(std::min<std::uint32_t>(type, 3)));
}

std::uint32_t ClampNewFileSize(std::int64_t size)
{
    // For example, 5 becomes 16 and 30000 becomes 20000.
    return std::uint32_t(std::clamp<std::int64_t>(size, NewFileMinimumSize, NewFileMaximumSize));
}

int NewFilePalette(std::uint32_t type, PaletteTriplets* palette)
{
    // The whole table is zeroed first, so every entry a type does not set is black.
    palette->fill(0);
    switch (type) {
    case 0:
        return 0;
    case 1:
        for (int i = 0; i < 256; ++i)
            (*palette)[std::size_t(i) * 3] = (*palette)[std::size_t(i) * 3 + 1] = (*palette)[std::size_t(i) * 3 + 2] =
                std::uint8_t(i);
        return 256;
    case 2: {
        static const std::uint8_t eight[] = {0, 36, 72, 108, 144, 180, 216, 255};
        static const std::uint8_t four[] = {0, 85, 170, 255};
        for (int r = 0; r < 8; ++r)
            for (int g = 0; g < 8; ++g)
                for (int b = 0; b < 4; ++b) {
                    // Red takes the top three bits of the index, green the next three and blue the
                    // low two; for example r=7, g=0, b=3 gives (56+0)*4+3 = 227, whose triplet
                    // starts at byte 681.
                    const std::size_t i = std::size_t((r * 8 + g) * 4 + b) * 3;
                    (*palette)[i] = eight[r];
                    (*palette)[i + 1] = eight[g];
                    (*palette)[i + 2] = four[b];
                }
        return 256;
    }
    // Type 3 and any larger value get the two-entry palette: entry 0 stays black and entry 1 is
    // white.
    default:
        (*palette)[3] = (*palette)[4] = (*palette)[5] = 255;
        return 2;
    }
}

std::uint32_t NewFileBackgroundPixel(std::uint32_t type, std::uint32_t background)
{
    switch (type) {
    // In true colour the pixel is the colour itself, so only the low 24 bits are kept.
    case 0: return background & 0xFFFFFF;
    // Mono pixels are 0 or 1, and grey and palette pixels are indexes up to 255, so a larger
    // background value is clamped to the last entry.
    case 3: return std::min<std::uint32_t>(background, 1);
    default: return std::min<std::uint32_t>(background, 255);
    }
}

std::uint32_t NewFileBackgroundColour(std::uint32_t type, std::uint32_t background)
{
    const std::uint32_t pixel = NewFileBackgroundPixel(type, background);
    if (type == 0)
        return pixel;
    PaletteTriplets palette{};
    NewFilePalette(type, &palette);
    const std::size_t i = std::size_t(pixel) * 3;
    // The triplet is packed as 0x00BBGGRR; for example grey scale with background 128 gives
    // 0x808080.
    return palette[i] | std::uint32_t(palette[i + 1]) << 8 | std::uint32_t(palette[i + 2]) << 16;
}

ImageBuffer CreateNewFilePicture(const NewFileRecord& record)
{
    const std::uint32_t type = std::min<std::uint32_t>(record.type, 3);
    PaletteTriplets palette{};
    NewFilePalette(type, &palette);
    // True colour is 24 bits, mono 1 bit, and grey scale and palette colour 8 bits.
    const int depth = type == 0 ? 24 : type == 3 ? 1 : 8;
    // Width and height are unsigned, so they are capped at INT_MAX before the int conversion; that
    // leaves zero as the only size the check below rejects.
    const int width = int(std::min<std::uint32_t>(record.width, 0x7FFFFFFF));
    const int height = int(std::min<std::uint32_t>(record.depth, 0x7FFFFFFF));
    if (width < 1 || height < 1)
        return {};
    // Only the paletted types pass their table; true colour gets none.
    ImageBuffer picture = CreateImageBuffer(width, height, type == 0 ? nullptr : &palette, depth);
    if (!picture)
        return {};
    // One row by pixels, the rest copies of it.
    std::uint8_t* dib = picture.Data();
    const std::uint32_t pixel = NewFileBackgroundPixel(type, record.background);
    // Only the first row is set pixel by pixel, and every other row is a byte copy of it. Copying
    // whole stride-sized rows also works for 1-bit pictures, where several pixels share a byte.
    for (int x = 0; x < width; ++x)
        SetImagePixel(dib, x, 0, pixel);
    for (int y = 1; y < height; ++y)
        std::memcpy(ImageRowAddress(dib, y), ImageRowAddress(dib, 0), ImageStride(dib));
    return picture;
}

QString NewFileHistoryEntry(const NewFileRecord& record)
{
    // Each field is cast to long to match %ld.
    return QString::asprintf("%ld,%ld,%ld,%ld", long(record.width), long(record.depth), long(record.type),
                             long(record.background));
}

std::optional<NewFileRecord> ParseNewFileHistoryEntry(const QString& entry)
{
    const QStringList parts = entry.split(',');
    // Exactly four fields are required; "1,2,3" and "1,2,3,4,5" are both rejected.
    if (parts.size() != 4)
        return std::nullopt;
    std::int64_t values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Surrounding blanks are allowed, as in " 640". A non-number or a negative value in any
        // field rejects the whole entry.
        values[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok || values[i] < 0)
            return std::nullopt;
    }
    NewFileRecord record;
    // Values are clamped rather than rejected; for example "10,99999,7,0" gives width 16, depth
    // 20000, type 3 and background 0.
    record.width = ClampNewFileSize(values[0]);
    record.depth = ClampNewFileSize(values[1]);
    record.type = std::uint32_t(std::min<std::int64_t>(values[2], 3));
    record.background = std::uint32_t(std::min<std::int64_t>(values[3], 0xFFFFFF));
    return record;
}
