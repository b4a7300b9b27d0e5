// Remembered document properties: the tool settings, colours, fills, shadow and grid
// of closed documents, keyed by file name, kept in "BlockObjectCache.bin" between runs.
#pragma once

#include <QString>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TaskData;

constexpr int DocumentRecordSize = 2024;
constexpr int DocumentCacheHeaderSize = 48;
constexpr std::uint32_t DocumentCacheVersion = 0x02000010;
inline constexpr char DocumentCacheMagic[] = "TMSKBOBJ";
inline constexpr char DocumentCacheName[] = "BlockObjectCache.bin";
constexpr int DocumentNameSize = 260;

// Inside the 321-byte matrix block: the tile's index in the current group, then
// where the tile's handle sits (always written as zeros), then the target rectangle.
constexpr int MatrixBlockIndexOffset = 261;
constexpr int MatrixBlockTileOffset = 265;

static_assert(std::endian::native == std::endian::little, "the record is written as it lies in memory");

// Packed so the offsets are those of the file; aligned so each 32-bit field lies on
// a 4-byte boundary wherever a record is kept.
#pragma pack(push, 1)
struct alignas(8) DocumentPropertiesRecord {
    std::int64_t time;  // seconds since 1970 when the document was closed
    char fileName[DocumentNameSize];
    char unused0[4];
    std::int32_t opacity;
    std::int32_t pasteMode;
    std::int32_t tolerance[3];  // red, green, blue
    std::int32_t previousTool;
    std::int32_t textSize;
    std::int32_t textBold;
    std::int32_t textItalic;
    std::int32_t textJustification;
    std::int32_t textUnderline;
    std::int32_t characterSpacing;
    std::int32_t lineSpacing;
    char fontName[DocumentNameSize];
    char unused1[4];
    std::int32_t antialias;
    std::int32_t solidFillMode;
    std::int32_t lineThickness;
    std::int32_t penStyle;
    std::int32_t rectangleRoundness;
    // Brush, airbrush, eraser, pen, replacer, spray can and selective undo, in that order.
    std::int32_t brushes[24];
    std::int32_t gradient[10];       // the ten gradient values
    unsigned char fountain[585];     // the "TMSKFOUN" record, its preview handle zero
    unsigned char texture[268];      // the texture record's 184 bytes in field order, then zeros; all zero for none
    unsigned char matrix[321];       // matrix settings: the tile index; never the tile's handle
    char unused2[2];
    std::int32_t shapeValues[2];
    std::int32_t shadow[6];          // type, colour, direction, opacity, offset, softness
    std::int32_t shadowSwitch;
    std::int32_t afterShadowSwitch;
    std::int32_t grid[4];            // active, shown, horizontal, vertical
    std::int32_t fillType;
    std::uint32_t paintColour;
    std::uint32_t fillColour;
    std::uint32_t paperColour;
    std::int32_t ellipseShape;
    char reserved[28];
};
#pragma pack(pop)

static_assert(sizeof(DocumentPropertiesRecord) == DocumentRecordSize);
static_assert(alignof(DocumentPropertiesRecord) == 8);
static_assert(offsetof(DocumentPropertiesRecord, fileName) == 8);
static_assert(offsetof(DocumentPropertiesRecord, opacity) == 272);
static_assert(offsetof(DocumentPropertiesRecord, pasteMode) == 276);
static_assert(offsetof(DocumentPropertiesRecord, tolerance) == 280);
static_assert(offsetof(DocumentPropertiesRecord, previousTool) == 292);
static_assert(offsetof(DocumentPropertiesRecord, textSize) == 296);
static_assert(offsetof(DocumentPropertiesRecord, textBold) == 300);
static_assert(offsetof(DocumentPropertiesRecord, textItalic) == 304);
static_assert(offsetof(DocumentPropertiesRecord, textJustification) == 308);
static_assert(offsetof(DocumentPropertiesRecord, textUnderline) == 312);
static_assert(offsetof(DocumentPropertiesRecord, characterSpacing) == 316);
static_assert(offsetof(DocumentPropertiesRecord, lineSpacing) == 320);
static_assert(offsetof(DocumentPropertiesRecord, fontName) == 324);
static_assert(offsetof(DocumentPropertiesRecord, antialias) == 588);
static_assert(offsetof(DocumentPropertiesRecord, solidFillMode) == 592);
static_assert(offsetof(DocumentPropertiesRecord, lineThickness) == 596);
static_assert(offsetof(DocumentPropertiesRecord, penStyle) == 600);
static_assert(offsetof(DocumentPropertiesRecord, rectangleRoundness) == 604);
static_assert(offsetof(DocumentPropertiesRecord, brushes) == 608);
static_assert(offsetof(DocumentPropertiesRecord, gradient) == 704);
static_assert(offsetof(DocumentPropertiesRecord, fountain) == 744);
static_assert(offsetof(DocumentPropertiesRecord, texture) == 1329);
static_assert(offsetof(DocumentPropertiesRecord, matrix) == 1597);
static_assert(offsetof(DocumentPropertiesRecord, shapeValues) == 1920);
static_assert(offsetof(DocumentPropertiesRecord, shadow) == 1928);
static_assert(offsetof(DocumentPropertiesRecord, shadowSwitch) == 1952);
static_assert(offsetof(DocumentPropertiesRecord, grid) == 1960);
static_assert(offsetof(DocumentPropertiesRecord, fillType) == 1976);
static_assert(offsetof(DocumentPropertiesRecord, paintColour) == 1980);
static_assert(offsetof(DocumentPropertiesRecord, fillColour) == 1984);
static_assert(offsetof(DocumentPropertiesRecord, paperColour) == 1988);
static_assert(offsetof(DocumentPropertiesRecord, ellipseShape) == 1992);
static_assert(offsetof(DocumentPropertiesRecord, reserved) == 1996);

// The record of a task as it is now. False when its file name does not fit the
// record's field (such a document is not remembered: a cut name would match another file).
bool MakeDocumentRecord(const TaskData& task, std::int64_t time, DocumentPropertiesRecord* record);
// Copies every remembered field into the task, brought into range, and reads the
// matrix tile again from the current group by its index.
void ApplyDocumentRecord(const DocumentPropertiesRecord& record, TaskData& task);
QString DocumentRecordFileName(const DocumentPropertiesRecord& record);

// The cache in the data folder.
QString DocumentCachePath();
// Starts the table afresh from the cache (empty when the file is missing, damaged or
// foreign). From then on closing documents fills the table. Returns the records read;
// refused tells whether a file was there but not taken (damaged, foreign, not a regular
// file or larger than any cache).
int LoadDocumentProperties(const QString& path = DocumentCachePath(), bool* refused = nullptr);
// The records of a cache file whose first bytes are head and whose whole size is
// fileSize, at most capacity of them, newest first; false for a damaged or foreign cache.
bool ParseDocumentCache(const QByteArray& head, qint64 fileSize, std::size_t capacity,
                        std::vector<DocumentPropertiesRecord>* records);
// Writes the table through the safe write: a failure keeps the previous file.
bool SaveDocumentProperties(const QString& path = DocumentCachePath());
// Drops the table; remembering stays off until the next load.
void ForgetDocumentProperties();

// A task window is closing: keep its settings, newest first, within RememberBlockObjectCount.
void RememberDocument(const TaskData& task);
void RememberDocument(const TaskData& task, std::int64_t time);
// A task window's record is being set up for fileName: true when a remembered record
// was found and applied (the task must then keep its colours as they are).
bool RecallDocument(TaskData& task);

// The table, newest first.
std::vector<DocumentPropertiesRecord> RememberedDocuments();
