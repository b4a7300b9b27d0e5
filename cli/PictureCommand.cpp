/*
 * Parses the coordinates, boxes, blend modes and "--set" settings that picture commands take, and
 * moves pictures in and out of a TaskData. Every coordinate goes through ParseInts, which bounds
 * it by CoordinateLimit before any arithmetic is done with it. LoadTask first seeds the task from
 * the path and only then attaches the decoded picture. SaveTask flattens a 32-bit picture over the
 * paper colour before writing when the target format keeps no alpha.
 */
#include "PictureCommand.h"

#include "app/Configuration.h"
#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "tools/Blend.h"

namespace {

// Splits on commas and requires exactly count values, so "1,2,3" is refused as a point; each part
// is trimmed, so " 1, 2" is accepted.
bool ParseInts(const QString& text, int count, int* values)
{
    const QStringList parts = text.split(',');
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        // Read into 64 bits, so a value beyond int is reported as out of range rather than
        // silently cut.
        const qlonglong value = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        // Checked before any arithmetic: a coordinate near the integer limit would wrap
        // when a size is added to it.
        if (value < -CoordinateLimit || value > CoordinateLimit) {
            std::fprintf(stderr, "out of range: %s (coordinates run from %d to %d)\n", qPrintable(text),
                         -CoordinateLimit, CoordinateLimit);
            return false;
        }
        values[i] = int(value);
    }
    return true;
}

} // namespace

bool ParsePointList(const QString& text, std::vector<QPoint>& points)
{
    // Empty pairs are skipped, so "1,2;;3,4;" gives two points. Points are appended to the vector,
    // not cleared, and pairs parsed before a bad one stay in it.
    for (const QString& pair : text.split(';', Qt::SkipEmptyParts)) {
        int xy[2];
        if (!ParseInts(pair, 2, xy))
            return false;
        points.emplace_back(xy[0], xy[1]);
    }
    return !points.empty();
}

bool ParseBox(const QString& text, PixelRect& box)
{
    int v[4];
    // Equal edges pass, so a box with R == L or B == T is accepted as empty.
    if (!ParseInts(text, 4, v) || v[2] < v[0] || v[3] < v[1])
        return false;
    box = {v[0], v[1], v[2], v[3]};
    return true;
}

bool ParsePoint(const QString& text, QPoint& point)
{
    int xy[2];
    if (!ParseInts(text, 2, xy))
        return false;
    point = QPoint(xy[0], xy[1]);
    return true;
}

bool ParseBlendMode(const CliArgs& args, int& mode)
{
    if (!args.HasOption("blend"))
        return true;
    bool ok = false;
    const int value = args.Option("blend").toInt(&ok);
    // Accepts 0 to BlendModeCount - 1; on refusal mode is left untouched.
    if (!ok || value < 0 || value >= BlendModeCount)
        return false;
    mode = value;
    return true;
}

bool ApplyCommandSettings(const CliArgs& args, QString* error)
{
    // Scans every argument for "--set" and stops at the first bad one, leaving the settings before
    // it already applied.
    for (int i = 0; i + 1 < args.args.size(); ++i) {
        if (args.args[i] != "--set")
            continue;
        const QString setting = args.args[++i];
        const qsizetype equals = setting.indexOf('=');
        // Only a missing '=' is refused here; "=x" passes an empty key on to FindConfigEntry.
        if (equals < 0) {
            *error = "expected Key=Value: " + setting;
            return false;
        }
        const ConfigEntry* entry = FindConfigEntry(setting.left(equals));
        if (!entry || (entry->flags & ConfigWriteOnly)) {
            *error = "unknown or read-only configuration key: " + setting.left(equals);
            return false;
        }
        if (!SetConfigValueFromText(*entry, setting.mid(equals + 1), error))
            return false;
    }
    return true;
}

int LoadTask(const QString& path, TaskData& task)
{
    if (!InitTaskData(task, path))
        return CliFail(LoadString(StrErrorReadingFile));
    ImageBuffer picture = ReadImageFile(path);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    AttachPicture(task, std::move(picture));
    return CliOk;
}

bool PictureWorkFits(const ImageBuffer& picture, int copies)
{
    // The request is computed in 64 bits: a job that needs three copies asks for three times
    // picture.Size().
    return MemoryAvailableFor(picture.Size() * std::uint64_t(copies));
}

int SaveTask(const QString& path, TaskData& task)
{
    int depth = 0;
    // Only the depth is wanted, so the other outputs are passed as null.
    GetImageBufferInfo(task.picture, nullptr, nullptr, &depth, nullptr);
    // Where the format keeps no alpha, transparent parts show the paper colour.
    if (depth == 32 && !FormatKeepsAlpha(path)) {
        // The mask keeps the low 24 bits of the paper colour. The task's picture is replaced, and
        // if flattening fails the command stops with a memory error.
        task.picture = FlattenAlpha(task.picture, Config.DefaultPaperColour & 0xFFFFFFu);
        if (!task.picture)
            return CliFail(LoadString(StrMemoryError));
    }
    if (!WriteImageFile(path, task.picture))
        return CliFail(WriteErrorMessage());
    return CliOk;
}
