/*
 * Keeps a table of each file's tool, text, brush, gradient, texture, tile, shadow, grid and colour
 * settings, matched by file name without regard to case, so that a file opened again gets the
 * settings it had last time. Each entry is a fixed-size block that is copied byte for byte into
 * and out of a cache file, behind a header of marker, version and count. LoadDocumentProperties
 * must run first, since it creates the table; until then, and after ForgetDocumentProperties,
 * storing and recalling do nothing. RememberDocument builds an entry through MakeDocumentRecord
 * and puts it at the front, and RecallDocument hands the newest match to ApplyDocumentRecord,
 * which bounds every value it reads back.
 */
#include "document/DocumentProperties.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "document/TaskData.h"
#include "fills/FillStyle.h"
#include "fills/Matrix.h"
#include "fills/Texture.h"
#include "files/SafeRead.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <type_traits>

// Stored byte for byte: 4-byte fields only, no padding, no pointers.
static_assert(sizeof(TextureRecord) == 184 && std::is_trivially_copyable_v<TextureRecord>);

namespace {

// More than this many records would make a cache of megabytes for no use.
constexpr std::uint32_t CapacityCeiling = 4096;

// The capacity is fixed when the table is made at load, so a later change to the configured count
// takes effect only at the next load.
struct DocumentTable {
    std::vector<DocumentPropertiesRecord> records;  // newest first
    std::size_t capacity = 0;
};

// None until the cache has been loaded: windows made before (or without) the
// program's start-up neither store nor recall anything.
std::unique_ptr<DocumentTable>& Table()
{
    // Handed out by reference, so the loader and ForgetDocumentProperties can replace or reset the
    // one table.
    static std::unique_ptr<DocumentTable> table;
    return table;
}

std::size_t ConfiguredCapacity()
{
    // Bounded by the ceiling: a configured count of 10000 gives 4096, and a count of 0 leaves a
    // table that stores nothing.
    return std::min(Config.RememberBlockObjectCount, CapacityCeiling);
}

void SortNewestFirst(std::vector<DocumentPropertiesRecord>& records)
{
    // Stable, so of two records stored in the same second the one put first stays first.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        // Times are compared as unsigned 32-bit values, larger first, so the front of the vector
        // is the most recent entry.
        return static_cast<std::uint32_t>(a.time) > static_cast<std::uint32_t>(b.time);
    });
}

// Copies text as UTF-8 into a NUL-terminated field; false when it does not fit.
bool PutName(char (&field)[DocumentNameSize], const QString& text)
{
    // The text must leave at least one byte for the terminating NUL, which this function never
    // writes: the field has to be zeroed beforehand, as MakeDocumentRecord does.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() >= DocumentNameSize)
        return false;
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

QString GetName(const char (&field)[DocumentNameSize])
{
    // strnlen stops at the field's end, so a field without a NUL cannot make the read run past it.
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, DocumentNameSize)));
}

// The font name cut to whole characters within the field.
void PutFontName(char (&field)[DocumentNameSize], QString name)
{
    // The empty string always fits, so the loop ends; a field that is too small only costs the
    // name its last characters.
    while (!PutName(field, name))
        name.chop(1);
}

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return std::clamp(value, low, high);
}

} // namespace

// The name the entry was stored under, as written by PutName.
QString DocumentRecordFileName(const DocumentPropertiesRecord& record)
{
    return GetName(record.fileName);
}

bool MakeDocumentRecord(const TaskData& task, std::int64_t time, DocumentPropertiesRecord* out)
{
    DocumentPropertiesRecord r;
    // Zeroing first keeps both name fields terminated and leaves the texture and tile blocks all
    // zero when nothing is put in them.
    std::memset(&r, 0, sizeof r);
    r.time = time;
    // A document without a file name, or with one too long for the field, gives no entry, and so
    // is neither remembered nor replaced.
    if (task.fileName.isEmpty() || !PutName(r.fileName, task.fileName))
        return false;
    const ToolSettings& s = task.settings;
    r.opacity = s.opacity;
    r.pasteMode = s.pasteMode;
    r.tolerance[0] = s.redTolerance;
    r.tolerance[1] = s.greenTolerance;
    r.tolerance[2] = s.blueTolerance;
    r.previousTool = s.previousTool;
    r.textSize = s.textSize;
    r.textBold = s.textBold;
    r.textItalic = s.textItalic;
    r.textJustification = s.textJustification;
    r.textUnderline = s.textUnderline;
    r.characterSpacing = s.characterSpacing;
    r.lineSpacing = s.lineSpacing;
    PutFontName(r.fontName, s.fontName);
    r.antialias = s.antialias;
    r.solidFillMode = s.solidFillMode;
    r.lineThickness = s.lineThickness;
    r.rectangleRoundness = s.rectangleRoundness;
    // The order of these 24 values is the stored layout: ApplyDocumentRecord reads them back
    // through a pointer array in the same order.
    const int brushes[24] = {s.brushSize,    s.brushShape,       s.brushType,       s.brushSoftness,
                             s.airbrushSize, s.airbrushShape,    s.airbrushSoftness, s.airbrushFlow,
                             s.eraserSize,   s.eraserShape,      s.eraserType,      s.eraserSoftness,
                             s.penSize,      s.penShape,         s.penAngle,        s.penFlatness,
                             s.replacerSize, s.replacerMatch,    s.spraySize,       s.sprayFlow,
                             s.undoSize,     s.undoShape,        s.undoType,        s.undoSoftness};
    std::copy(std::begin(brushes), std::end(brushes), r.brushes);

    const GradientSettings& g = task.gradient;
    // The two colours are kept as signed 32-bit words and turned back into unsigned ones on the
    // way in.
    const std::int32_t gradient[10] = {g.type,     static_cast<std::int32_t>(g.startColour),
                                       static_cast<std::int32_t>(g.endColour), g.edgePad,
                                       g.centerX,  g.centerY, g.midpoint, g.imageKind, g.angle, g.twoColour};
    std::copy(std::begin(gradient), std::end(gradient), r.gradient);
    // The fountain bytes carry a zero preview handle.
    const QByteArray fountain = FountainRecordBytes(g.fountain);
    // Copies exactly the field's size, so the bytes from FountainRecordBytes must be at least that
    // long.
    std::memcpy(r.fountain, fountain.constData(), sizeof r.fountain);

    // The texture record's fields in order; an all-zero block (matrix size 0) is "none".
    if (task.texture)
        std::memcpy(r.texture, task.texture.get(), sizeof(TextureRecord));

    const std::int32_t matrixIndex = task.matrixIndex;
    // Only the tile's index is stored, at its offset inside the matrix block; the tile itself is
    // read again on recall.
    std::memcpy(r.matrix + MatrixBlockIndexOffset, &matrixIndex, sizeof matrixIndex);

    const ShadowSettings& sh = task.shadow;
    const std::int32_t shadow[6] = {sh.colourType, static_cast<std::int32_t>(sh.customColour), sh.direction,
                                    sh.opacity,    sh.offset,                                 sh.softness};
    std::copy(std::begin(shadow), std::end(shadow), r.shadow);
    r.shadowSwitch = s.shadow;
    r.grid[0] = task.grid.active;
    r.grid[1] = task.grid.visible;
    r.grid[2] = task.grid.horizontal;
    r.grid[3] = task.grid.vertical;
    r.fillType = static_cast<std::int32_t>(task.fillType);
    r.paintColour = task.paintColour;
    r.fillColour = task.fillColour;
    r.paperColour = task.paperColour;
    r.ellipseShape = s.ellipseShape;
    *out = r;
    return true;
}

// Overwrites the task's settings from an entry and brings each value back into range, because the
// entry may come from a file written by anything.
void ApplyDocumentRecord(const DocumentPropertiesRecord& r, TaskData& task)
{
    ToolSettings& s = task.settings;
    s.opacity = r.opacity;
    s.pasteMode = r.pasteMode;
    s.redTolerance = r.tolerance[0];
    s.greenTolerance = r.tolerance[1];
    s.blueTolerance = r.tolerance[2];
    // An out-of-range tool is pulled to the nearest end: 40 becomes 17, -5 becomes -1.
    s.previousTool = Clamp(r.previousTool, -1, 17);
    s.textSize = r.textSize;
    s.textBold = r.textBold;
    s.textItalic = r.textItalic;
    s.textJustification = r.textJustification;
    s.textUnderline = r.textUnderline;
    s.characterSpacing = r.characterSpacing;
    s.lineSpacing = r.lineSpacing;
    const QString font = GetName(r.fontName);
    // A blank stored font name leaves the task's current font in place.
    if (!font.trimmed().isEmpty())
        s.fontName = font;
    s.antialias = r.antialias;
    s.solidFillMode = r.solidFillMode;
    s.lineThickness = r.lineThickness;
    s.rectangleRoundness = r.rectangleRoundness;
    int* brushes[24] = {&s.brushSize,    &s.brushShape,       &s.brushType,        &s.brushSoftness,
                        &s.airbrushSize, &s.airbrushShape,    &s.airbrushSoftness, &s.airbrushFlow,
                        &s.eraserSize,   &s.eraserShape,      &s.eraserType,       &s.eraserSoftness,
                        &s.penSize,      &s.penShape,         &s.penAngle,         &s.penFlatness,
                        &s.replacerSize, &s.replacerMatch,    &s.spraySize,        &s.sprayFlow,
                        &s.undoSize,     &s.undoShape,        &s.undoType,         &s.undoSoftness};
    for (int i = 0; i < 24; ++i)
        *brushes[i] = r.brushes[i];
    s.shadow = r.shadowSwitch;
    s.ellipseShape = r.ellipseShape;
    ClampToolSettings(s);

    // Starts from the task's current gradient, so fields this entry does not carry keep their
    // values.
    GradientSettings g = task.gradient;
    g.type = r.gradient[0];
    g.startColour = static_cast<std::uint32_t>(r.gradient[1]);
    g.endColour = static_cast<std::uint32_t>(r.gradient[2]);
    g.edgePad = r.gradient[3];
    g.centerX = r.gradient[4];
    g.centerY = r.gradient[5];
    g.midpoint = r.gradient[6];
    g.imageKind = r.gradient[7];
    g.angle = r.gradient[8];
    g.twoColour = r.gradient[9];
    // The preview handle (byte 281) is a run-time value: the parser never takes it.
    QByteArray fountain(reinterpret_cast<const char*>(r.fountain), sizeof r.fountain);
    // The preview bytes are zeroed before parsing; when the parse fails, the current fountain
    // settings stay.
    std::memset(fountain.data() + FountainPreviewOffset, 0, 8);
    FountainRecord record;
    if (ParseFountainRecord(fountain, &record))
        g.fountain = record;
    task.gradient = ClampGradientSettings(g);

    TextureRecord texture;
    std::memcpy(&texture, r.texture, sizeof texture);
    task.texture.reset();
    // A matrix size of zero marks an entry stored without a texture, so the task is left with
    // none.
    if (texture.matrixSize != 0)
        task.texture = std::make_shared<const TextureRecord>(ClampTextureRecord(texture));

    // The tile's handle was never stored: read the tile again by its index.
    std::int32_t matrixIndex = 0;
    std::memcpy(&matrixIndex, r.matrix + MatrixBlockIndexOffset, sizeof matrixIndex);
    // A negative index becomes 0; when the tile cannot be read, the index is kept and the tile
    // stays empty.
    task.matrixIndex = std::max(matrixIndex, 0);
    task.matrixTile.reset();
    ImageBuffer tile = ReadMatrixTile(CurrentMatrixFilePath(), task.matrixIndex);
    if (tile)
        task.matrixTile = std::make_shared<const ImageBuffer>(std::move(tile));

    task.shadow.colourType = Clamp(r.shadow[0], 0, 2);
    // Only the low 24 bits are kept: 0xFF123456 becomes 0x123456.
    task.shadow.customColour = static_cast<std::uint32_t>(r.shadow[1]) & 0xFFFFFF;
    task.shadow.direction = Clamp(r.shadow[2], 0, 7);
    task.shadow.opacity = Clamp(r.shadow[3], 0, 255);
    // An offset of 0 becomes 1, and one of 300 becomes 256.
    task.shadow.offset = Clamp(r.shadow[4], 1, 256);
    task.shadow.softness = Clamp(r.shadow[5], 5, 100);
    task.grid.active = r.grid[0] != 0 ? 1 : 0;
    task.grid.visible = r.grid[1] != 0 ? 1 : 0;
    task.grid.horizontal = Clamp(r.grid[2], 4, 128);
    task.grid.vertical = Clamp(r.grid[3], 4, 128);
    task.fillType = static_cast<std::uint32_t>(Clamp(r.fillType, 0, 4));
    task.paintColour = r.paintColour & 0xFFFFFF;
    task.fillColour = r.fillColour & 0xFFFFFF;
    task.paperColour = r.paperColour & 0xFFFFFF;
}

QString DocumentCachePath()
{
    return DataPath(DocumentCacheName);
}

// The header holds an 8-byte marker, the version at byte 8 and the count at byte 12. Any failed
// check returns false and leaves out empty.
bool ParseDocumentCache(const QByteArray& head, qint64 fileSize, std::size_t capacity,
                        std::vector<DocumentPropertiesRecord>* out)
{
    out->clear();
    if (head.size() < DocumentCacheHeaderSize || std::memcmp(head.constData(), DocumentCacheMagic, 8) != 0)
        return false;
    std::uint32_t version = 0, count = 0;
    std::memcpy(&version, head.constData() + 8, 4);
    std::memcpy(&count, head.constData() + 12, 4);
    if (version != DocumentCacheVersion)
        return false;
    // A count the file cannot hold marks a damaged cache: none of it is trusted.
    const std::int64_t needed = DocumentCacheHeaderSize + static_cast<std::int64_t>(count) * DocumentRecordSize;
    if (needed > fileSize)
        return false;
    // Only as many entries as the table keeps are copied, and head must hold them all: with a
    // count of 50 and a capacity of 20, the file must be long enough for 50 entries, but only the
    // first 20 are read.
    const std::size_t wanted = std::min<std::size_t>(count, capacity);
    if (DocumentCacheHeaderSize + static_cast<std::int64_t>(wanted) * DocumentRecordSize > head.size())
        return false;
    std::vector<DocumentPropertiesRecord> records;
    try {
        records.resize(wanted);
    } catch (const std::bad_alloc&) {
        // A table too large to allocate counts as a failed read, not as a crash.
        return false;
    }
    for (std::size_t i = 0; i < wanted; ++i)
        std::memcpy(&records[i], head.constData() + DocumentCacheHeaderSize + i * DocumentRecordSize,
                    DocumentRecordSize);
    // The run-time handles are not trusted even when a writer left them set.
    for (DocumentPropertiesRecord& r : records) {
        // Forces each name to end inside its field, whatever the file held.
        r.fileName[DocumentNameSize - 1] = 0;
        r.fontName[DocumentNameSize - 1] = 0;
        std::memset(r.fountain + FountainPreviewOffset, 0, 8);
        std::memset(r.matrix + MatrixBlockTileOffset, 0, 8);
    }
    // The file's order is not relied on; sorting makes the front the newest again.
    SortNewestFirst(records);
    *out = std::move(records);
    return true;
}

int LoadDocumentProperties(const QString& path, bool* refused)
{
    if (refused)
        *refused = false;
    // The table is replaced with an empty one before reading, so after a failed or skipped load
    // remembering still works, just from nothing.
    auto table = std::make_unique<DocumentTable>();
    table->capacity = ConfiguredCapacity();
    Table() = std::move(table);
    DocumentTable& t = *Table();
    if (path.isEmpty())
        return 0;
    // Only the records the table keeps are read; the rest are counted against the
    // file's size. A cache may hold more than this program keeps, but not without end.
    constexpr qint64 Limit = DocumentCacheHeaderSize + qint64(DocumentRecordSize) * 65536;
    QByteArray head;
    qint64 size = 0;
    const FileRead read = ReadFileHeadSafely(
        path, Limit, DocumentCacheHeaderSize + qint64(t.capacity) * DocumentRecordSize, &head, &size);
    std::vector<DocumentPropertiesRecord> records;
    if (read != FileRead::Read || !ParseDocumentCache(head, size, t.capacity, &records)) {
        if (refused)
            *refused = read != FileRead::Missing;
        return 0;
    }
    t.records = std::move(records);
    return static_cast<int>(t.records.size());
}

bool SaveDocumentProperties(const QString& path)
{
    const DocumentTable* t = Table().get();
    // Without a table (before loading, or after forgetting) nothing is written.
    if (!t || path.isEmpty())
        return false;
    QByteArray bytes;
    bytes.reserve(DocumentCacheHeaderSize + static_cast<qsizetype>(t->records.size()) * DocumentRecordSize);
    bytes.append(DocumentCacheMagic, 8);
    // The version and count are written in the machine's byte order, the same order
    // ParseDocumentCache reads them in.
    const std::uint32_t words[2] = {DocumentCacheVersion, static_cast<std::uint32_t>(t->records.size())};
    bytes.append(reinterpret_cast<const char*>(words), sizeof words);
    // The rest of the header is written as zeros.
    bytes.append(32, '\0');
    for (const DocumentPropertiesRecord& r : t->records)
        bytes.append(reinterpret_cast<const char*>(&r), DocumentRecordSize);
    return WriteFileSafely(path, bytes);
}

void ForgetDocumentProperties()
{
    // From now until the next load, RememberDocument and RecallDocument do nothing.
    Table().reset();
}

void RememberDocument(const TaskData& task)
{
    // Uses the current time in seconds.
    RememberDocument(task, static_cast<std::int64_t>(std::time(nullptr)));
}

void RememberDocument(const TaskData& task, std::int64_t time)
{
    DocumentTable* t = Table().get();
    // Nothing is stored without a table, with remembering switched off in the configuration, or
    // with a capacity of zero.
    if (!t || !Config.RememberBlockObjectEnable || t->capacity == 0)
        return;
    DocumentPropertiesRecord record;
    if (!MakeDocumentRecord(task, time, &record))
        return;
    auto& records = t->records;
    // The newest entry for the same file, matched without regard to case, makes room for the new
    // one instead of the oldest.
    const auto same = std::find_if(records.begin(), records.end(), [&](const DocumentPropertiesRecord& r) {
        return GetName(r.fileName).compare(task.fileName, Qt::CaseInsensitive) == 0;
    });
    if (same != records.end())
        records.erase(same);
    else if (records.size() >= t->capacity)
        records.pop_back();  // the oldest
    try {
        // Inserting may fail for lack of memory; then nothing is added.
        records.insert(records.begin(), record);
    } catch (const std::bad_alloc&) {
        return;
    }
    // The time passed in may be older than other entries: stored at 100 with 200 in front, the
    // entry moves behind it.
    SortNewestFirst(records);
}

bool RecallDocument(TaskData& task)
{
    const DocumentTable* t = Table().get();
    if (!t || !Config.RememberBlockObjectEnable || t->records.empty())
        return false;
    for (const DocumentPropertiesRecord& r : t->records) {
        // Entries are searched newest first, so when one file has several, the newest one is
        // applied.
        if (GetName(r.fileName).compare(task.fileName, Qt::CaseInsensitive) == 0) {
            ApplyDocumentRecord(r, task);
            return true;
        }
    }
    return false;
}

std::vector<DocumentPropertiesRecord> RememberedDocuments()
{
    const DocumentTable* t = Table().get();
    // Returns a copy, or an empty list when no table is loaded.
    return t ? t->records : std::vector<DocumentPropertiesRecord>{};
}
