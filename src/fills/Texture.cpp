/*
 * Reads and writes texture groups: text files that open with TextureMagicLine and hold one
 * :BEGINITEM ... :ENDITEM block per texture, made of a TextureName line and key=value lines.
 * Fields maps each file key to a number or real slot of a TextureRecord, so SetTextureField when
 * reading and TextureGroupBytes when writing share one key list. ParseTextureGroup clamps each
 * finished record with ClampTextureRecord. LoadTextureGroup and SaveTextureGroup wrap the parser
 * and writer with the safe file helpers. CurrentTextureFilePath picks the configured group file
 * and makes sure the primary one exists.
 */
#include "fills/Texture.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "files/SafeRead.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The longest texture name kept on load, counted in QString characters.
constexpr int TextureNameMaximum = 260;

// One stored field: its file key and where it lives in a record.
struct TextureField {
    const char* key;
    std::uint32_t* number;  // written with %lu, read with atol
    float* real;            // written with %f, read with atof
};

// Every field of the record in the order the writer puts them.
std::vector<TextureField> Fields(TextureRecord& r)
{
    // The pointers point into r, so the list is valid only while that record lives. Each entry
    // sets exactly one of number and real, 42 entries in all.
    std::vector<TextureField> f;
    static const char* const powers[] = {"Power1", "Power2", "Power3", "Power4", "Power5"};
    static const char* const seeds[] = {"SeedValue1", "SeedValue2", "SeedValue3", "SeedValue4", "SeedValue5"};
    static const char* const dimensions[] = {"Dimension1", "Dimension2", "Dimension3", "Dimension4", "Dimension5"};
    static const char* const colours[] = {"ForeColour1", "ForeColour2", "ForeColour3", "ForeColour4", "ForeColour5"};
    static const char* const reds[] = {"ColorRed0", "ColorRed1", "ColorRed2", "ColorRed3"};
    static const char* const greens[] = {"ColorGreen0", "ColorGreen1", "ColorGreen2", "ColorGreen3"};
    static const char* const blues[] = {"ColorBlue0", "ColorBlue1", "ColorBlue2", "ColorBlue3"};
    for (int k = 0; k < 5; ++k)
        f.push_back({powers[k], nullptr, &r.powers[std::size_t(k)]});
    for (int k = 0; k < 5; ++k)
        f.push_back({seeds[k], &r.seeds[std::size_t(k)], nullptr});
    for (int k = 0; k < 5; ++k)
        f.push_back({dimensions[k], nullptr, &r.dimensions[std::size_t(k)]});
    f.push_back({"MatrixSize", &r.matrixSize, nullptr});
    f.push_back({"TextureType", &r.type, nullptr});
    for (int k = 0; k < 5; ++k)
        f.push_back({colours[k], &r.foreColours[std::size_t(k)], nullptr});
    f.push_back({"BackColour", &r.backColour, nullptr});
    f.push_back({"CreaterCount", &r.craterCount, nullptr});
    f.push_back({"CreaterDepth", nullptr, &r.craterDepth});
    for (int k = 0; k < 4; ++k)
        f.push_back({reds[k], nullptr, &r.red[std::size_t(k)]});
    for (int k = 0; k < 4; ++k)
        f.push_back({greens[k], nullptr, &r.green[std::size_t(k)]});
    for (int k = 0; k < 4; ++k)
        f.push_back({blues[k], nullptr, &r.blue[std::size_t(k)]});
    f.push_back({"BubbleCount", &r.bubbleCount, nullptr});
    f.push_back({"BubbleSize", &r.bubbleSize, nullptr});
    f.push_back({"BubblePower", nullptr, &r.bubblePower});
    f.push_back({"BubbleShape", &r.bubbleShape, nullptr});
    f.push_back({"PerturbationPower", nullptr, &r.perturbationPower});
    return f;
}

// Any byte up to 32 counts, spaces and control characters alike; the unsigned cast keeps bytes of
// 128 and above from counting.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

QByteArray TrailingStripped(const QByteArray& text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return text.left(end);
}

QByteArray Trimmed(const QByteArray& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// atol with a 32-bit long: leading blanks, a sign, digits; overflow stops at the limit.
std::uint32_t ParseLong(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t(INT32_MAX) + 1);
    value = negative ? -value : std::min<std::int64_t>(value, INT32_MAX);
    // The int32 result is stored as its bit pattern, so "-1" becomes 0xFFFFFFFF;
    // ClampTextureRecord then pulls such values down to the maximum of fields that have one.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::max<std::int64_t>(value, INT32_MIN)));
}

// atof in the C locale, whatever the program's locale: the longest number at the start.
float ParseReal(const QByteArray& text)
{
    const char* begin = text.constData();
    const char* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    // from_chars accepts no leading plus, so it is skipped here.
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0;
    // Text that has no number, or one outside the range of double, gives 0.
    if (std::from_chars(begin, end, value).ec != std::errc())
        return 0.0f;
    return static_cast<float>(value);
}

float ClampReal(float value, float low, float high, float fallback)
{
    // NaN would pass through std::clamp unchanged, so it is replaced by the field's default
    // instead.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

void AppendLine(QByteArray& bytes, const QByteArray& line)
{
    bytes += line;
    bytes += "\r\n";
}

QByteArray RealText(float value)
{
    // Fixed notation of a float needs at most 39 integer digits plus sign, point and six decimals,
    // so 400 bytes is ample; 1.5 is written as 1.500000.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, double(value), std::chars_format::fixed, 6);
    return QByteArray(text, result.ptr - text);
}

bool IsPlainName(const QString& name)
{
    // Rejects empty names and anything that could reach another folder, so a name that passes is a
    // bare file name.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

} // namespace

bool TextureRecord::operator==(const TextureRecord& other) const
{
    // The target rectangle is set per call and is not part of the texture.
    TextureRecord a = *this, b = other;
    a.rect = b.rect = PixelRect{};
    return a.type == b.type && a.matrixSize == b.matrixSize && a.foreColours == b.foreColours &&
           a.backColour == b.backColour && a.powers == b.powers && a.seeds == b.seeds &&
           a.dimensions == b.dimensions && a.craterCount == b.craterCount && a.craterDepth == b.craterDepth &&
           a.red == b.red && a.green == b.green && a.blue == b.blue && a.bubbleCount == b.bubbleCount &&
           a.bubbleSize == b.bubbleSize && a.bubblePower == b.bubblePower &&
           a.perturbationPower == b.perturbationPower && a.bubbleShape == b.bubbleShape;
}

TextureRecord ClampTextureRecord(TextureRecord r)
{
    const TextureRecord defaults;
    // A value past the top is pulled to the highest valid one: a stored -1 (0xFFFFFFFF) becomes
    // TextureTypeCount - 1.
    r.type = std::min<std::uint32_t>(r.type, TextureTypeCount - 1);
    r.matrixSize = std::clamp(r.matrixSize, TextureMatrixMinimum, TextureMatrixMaximum);
    // Only 24 colour bits are kept: 0xFF123456 becomes 0x123456.
    for (std::uint32_t& colour : r.foreColours)
        colour &= 0xFFFFFF;
    r.backColour &= 0xFFFFFF;
    for (std::size_t k = 0; k < 5; ++k) {
        r.powers[k] = ClampReal(r.powers[k], 0.0f, 10.0f, defaults.powers[k]);
        r.dimensions[k] = ClampReal(r.dimensions[k], 0.0f, 3.0f, defaults.dimensions[k]);
    }
    r.craterCount = std::min(r.craterCount, TextureCraterMaximum);
    r.craterDepth = ClampReal(r.craterDepth, 0.0f, 4.0f, defaults.craterDepth);
    for (std::size_t k = 0; k < 4; ++k) {
        r.red[k] = ClampReal(r.red[k], 0.0f, 1.0f, defaults.red[k]);
        r.green[k] = ClampReal(r.green[k], 0.0f, 1.0f, defaults.green[k]);
        r.blue[k] = ClampReal(r.blue[k], 0.0f, 1.0f, defaults.blue[k]);
    }
    r.bubbleCount = std::min(r.bubbleCount, TextureBubbleMaximum);
    r.bubbleSize = std::min(r.bubbleSize, TextureBubbleSizeMaximum);
    r.bubblePower = ClampReal(r.bubblePower, 0.0f, 10.0f, defaults.bubblePower);
    r.perturbationPower = ClampReal(r.perturbationPower, -10.0f, 10.0f, defaults.perturbationPower);
    r.bubbleShape = std::min<std::uint32_t>(r.bubbleShape, BubbleShapeCount - 1);
    return r;
}

bool SetTextureField(TextureRecord& record, const QByteArray& key, const QByteArray& value)
{
    // Keys match regardless of case, and the first match wins. An unknown key leaves the record
    // untouched. Values are stored unclamped, because ParseTextureGroup clamps the whole record at
    // :ENDITEM.
    for (const TextureField& field : Fields(record)) {
        if (qstricmp(field.key, key.constData()) != 0)
            continue;
        if (field.number)
            *field.number = ParseLong(value);
        else
            *field.real = ParseReal(value);
        return true;
    }
    return false;
}

int ParseTextureGroup(const QByteArray& bytes, TextureGroup* group)
{
    // The group is emptied first, so after any failure the caller holds an empty, writeable group.
    group->textures.clear();
    group->writeable = true;
    // The writer leaves a group with no textures as an empty file.
    if (bytes.isEmpty())
        return 1;
    TextureGroup loaded;
    bool first = true, magic = false, inItem = false, seenItem = false;
    Texture texture;
    ForEachLine(bytes, [&](const QByteArray& raw) {
        if (first) {
            first = false;
            // Only the first 8191 bytes of the first line, less trailing blanks, are compared with
            // the magic line.
            magic = TrailingStripped(raw.left(8191)) == TextureMagicLine;
            return magic;
        }
        // Trailing blanks include the \r of each CRLF line end; leading blanks are kept, so an
        // indented marker is not recognised.
        const QByteArray line = TrailingStripped(raw);
        if (line.isEmpty() || line.startsWith(';'))
            return true;
        // A second :BEGINITEM before an :ENDITEM discards the half-read texture.
        if (qstricmp(line.constData(), ":BEGINITEM") == 0) {
            texture = Texture{};
            inItem = seenItem = true;
            return true;
        }
        if (qstricmp(line.constData(), ":ENDITEM") == 0) {
            // A stray :ENDITEM adds nothing, and a texture whose :ENDITEM never comes is dropped
            // at the end of the file.
            if (inItem) {
                texture.record = ClampTextureRecord(texture.record);
                loaded.textures.push_back(texture);
            }
            inItem = false;
            return true;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return true;
        const QByteArray key = Trimmed(line.left(equals));
        const QByteArray value = Trimmed(line.mid(equals + 1));
        // Before the first item only Writeable is read; Itemcount and the rest of the header are
        // ignored, and the count comes from the :ENDITEM lines.
        if (!seenItem) {
            if (qstricmp(key.constData(), "Writeable") == 0)
                loaded.writeable = ParseLong(value) != 0;
        } else if (inItem) {
            // Lines between an :ENDITEM and the next :BEGINITEM are dropped; a key repeated inside
            // an item keeps its last value.
            if (qstricmp(key.constData(), "TextureName") == 0)
                texture.name = QString::fromUtf8(value).left(TextureNameMaximum);
            else
                SetTextureField(texture.record, key, value);
        }
        return true;
    });
    // The caller's group is replaced only when the magic line matched.
    if (!magic)
        return 0;
    *group = std::move(loaded);
    return 1;
}

int LoadTextureGroup(const QString& path, TextureGroup* group)
{
    group->textures.clear();
    group->writeable = true;
    QByteArray bytes;
    // A missing file counts as success with an empty group; any other outcome apart from Read
    // returns 0.
    switch (ReadFileSafely(path, ReadLimit::TextureGroup, &bytes)) {
    case FileRead::Read:
        return ParseTextureGroup(bytes, group);
    case FileRead::Missing:
        return 1;
    default:
        return 0;
    }
}

QByteArray TextureGroupBytes(const TextureGroup& group, std::time_t written)
{
    QByteArray bytes;
    // An empty group is written as an empty file, which ParseTextureGroup reads back as an empty
    // group.
    if (group.textures.empty())
        return bytes;
    char when[32] = {};
    // ctime_r writes 24 characters of date followed by a newline, and only those 24 are kept.
    ctime_r(&written, when);
    AppendLine(bytes, TextureMagicLine);
    AppendLine(bytes, ";This is a machine-generated text file. If you edit it by hand, you");
    AppendLine(bytes, ";run the very real and tangible risk of causing all time and space to");
    AppendLine(bytes, ";implode upon itself and bring about the extinction of reality as we");
    AppendLine(bytes, ";know it. Think carefully...");
    AppendLine(bytes, "Version=16.0a");
    AppendLine(bytes, "Patch=2");
    AppendLine(bytes, "Itemcount=" + QByteArray::number(qulonglong(group.textures.size())));
    AppendLine(bytes, "Writeable=1");
    AppendLine(bytes, "UpdateTimeDate=" + QByteArray(when, 24));
    AppendLine(bytes, ";Items begin");
    for (const Texture& texture : group.textures) {
        AppendLine(bytes, ":BEGINITEM");
        QByteArray name = texture.name.toUtf8();
        // A line break in a name would end the line early.
        name.replace('\r', ' ').replace('\n', ' ');
        AppendLine(bytes, "TextureName=" + (name.isEmpty() ? QByteArray("UNKNOWN NAME") : name));
        // Fields needs a mutable record, so it runs on a copy.
        TextureRecord record = texture.record;
        // Keys go out in Fields order, with numbers as unsigned decimals and reals as fixed text
        // with six decimals.
        for (const TextureField& field : Fields(record))
            AppendLine(bytes, QByteArray(field.key) + '=' +
                                  (field.number ? QByteArray::number(*field.number) : RealText(*field.real)));
        AppendLine(bytes, ":ENDITEM");
    }
    AppendLine(bytes, ";Items end -- beyond this point be dragons.");
    return bytes;
}

int SaveTextureGroup(const QString& path, const TextureGroup& group, bool backups)
{
    // What is not a regular file is never replaced, nor its backup touched.
    const FileRead present = InspectFile(path);
    // An empty path, or an existing path that is not a regular file, gives 0 with nothing written.
    if (path.isEmpty() || present == FileRead::NotRegular)
        return 0;
    // The old backup is replaced only by a complete copy.
    if (backups && present == FileRead::Read && !CopyFileSafely(path, path + QStringLiteral(".bak")))
        return 0;
    // A file that is missing, or not found as Read, gets no backup and is written directly. An
    // empty group writes an empty file.
    return WriteFileSafely(path, TextureGroupBytes(group, std::time(nullptr))) ? 1 : 0;
}

QString CurrentTextureFilePath()
{
    // A configured name that is empty or holds a folder falls back to the primary name.
    const QString name =
        IsPlainName(Config.DefaultTextureFileName) ? Config.DefaultTextureFileName : QString(TexturePrimaryName);
    const QString path = DataPath(name);
    // The primary group file is installed whenever the data folder resolves, even when another
    // file is configured. A failed install does not stop the path being returned.
    if (!path.isEmpty())
        InstallPrimaryTextureFile(DataPath(TexturePrimaryName));
    return path;
}

bool InstallPrimaryTextureFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // An existing file is left alone, whatever it holds, and counts as installed.
    if (QFileInfo::exists(path))
        return true;
    // Otherwise the primary group is copied out of the program's Qt resources.
    return CopyFileSafely(QStringLiteral(":/textures/vexley.fft"), path);
}

TextureRecord CurrentGroupFirstTexture()
{
    TextureGroup group;
    // A failed load, a missing file and an empty group all yield a default TextureRecord.
    if (LoadTextureGroup(CurrentTextureFilePath(), &group) && !group.textures.empty())
        return group.textures.front().record;
    return TextureRecord{};
}
