/*
 * Reads, writes and locates the named-colour files. ParseColourDatabase splits text into lines for
 * ParseColourLine, which takes the name before the first '=' and three comma-separated channels;
 * FormatColourDatabase writes the same layout back. Load and Save wrap these in the guarded file
 * helpers. The path functions choose between the program's own table in the data folder and the
 * shared global file, which wins whenever it exists as a regular file.
 */
#include "dialogs/ColourDatabase.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "files/SafeRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

const char* const DefaultTableName = "vexley.ccl";
const char* const GlobalDatabaseName = "colors.ccl";

// atoi without its overflow: leading white space, a sign, digits; saturates far beyond a byte.
int LeadingNumber(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    long long value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        // Capping at a million keeps the value inside int whatever the digit count; Channel then
        // clamps, so "300" becomes 255 and "-5" becomes 0.
        value = std::min(value * 10 + (*p++ - '0'), 1000000LL);
    }
    return static_cast<int>(negative ? -value : value);
}

// After the next run of commas, or the end.
const char* AfterCommas(const char* p, const char* end)
{
    // With no later comma p ends at the end, so missing channels read as 0: "Red=255" gives pure
    // red.
    while (p < end && *p != ',')
        ++p;
    // Skipping the whole run makes "10,,20" read 20 as the next channel instead of an empty field.
    while (p < end && *p == ',')
        ++p;
    return p;
}

std::uint32_t Channel(int value)
{
    return static_cast<std::uint32_t>(std::clamp(value, 0, 255));
}

} // namespace

bool ParseColourLine(const QByteArray& line, NamedColour* entry)
{
    QByteArray text = line;
    text.replace('\r', QByteArray()).replace('\n', QByteArray());
    const qsizetype equals = text.indexOf('=');
    // Below one means either no '=' at all (-1) or an empty name ('=' at 0).
    if (equals <= 0)
        return false;

    const char* p = text.constData() + equals + 1;
    const char* end = text.constData() + text.size();
    // Spaces, backspace characters and any further '=' after the first are skipped before red is
    // read.
    while (p < end && (*p == ' ' || *p == '\b' || *p == '='))
        ++p;
    const int red = LeadingNumber(p, end);
    p = AfterCommas(p, end);
    const int green = LeadingNumber(p, end);
    p = AfterCommas(p, end);
    const int blue = LeadingNumber(p, end);

    entry->name = text.left(equals);
    // Red goes in the low byte: "Sky=135,206,235" becomes 0x00EBCE87.
    entry->colour = Channel(red) | Channel(green) << 8 | Channel(blue) << 16;
    return true;
}

NamedColourList ParseColourDatabase(const QByteArray& text)
{
    NamedColourList list;
    qsizetype start = 0;
    while (start < text.size()) {
        // A last line without '\n' runs to the end; a trailing '\n' ends the loop with start equal
        // to the size.
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        NamedColour entry;
        if (ParseColourLine(text.mid(start, end - start), &entry))
            list.push_back(std::move(entry));
        start = end + 1;
    }
    return list;
}

QByteArray FormatColourDatabase(const NamedColourList& list)
{
    QByteArray text;
    for (const NamedColour& entry : list) {
        text += entry.name;
        text += '=';
        // Channels are written red first, as ParseColourLine reads them; a parsed name never holds
        // '=', CR or LF, so a loaded list writes back to lines that parse to the same entries.
        text += QByteArray::number(entry.colour & 0xFF) + ',' + QByteArray::number(entry.colour >> 8 & 0xFF) + ',' +
                QByteArray::number(entry.colour >> 16 & 0xFF);
        text += "\r\n";
    }
    return text;
}

bool LoadColourDatabase(NamedColourList& list, const QString& path)
{
    // Cleared first so every failure leaves an empty list.
    list.clear();
    if (path.isEmpty())
        return false;
    QByteArray text;
    if (ReadFileSafely(path, ReadLimit::ListText, &text) != FileRead::Read)
        return false;
    list = ParseColourDatabase(text);
    return true;
}

bool SaveColourDatabase(const NamedColourList& list, const QString& path)
{
    if (path.isEmpty())
        return false;
    // What is not a regular file is never replaced.
    const FileRead present = InspectFile(path);
    if (present == FileRead::NotRegular)
        return false;
    // The backup is replaced only by a complete copy; when that fails the older one stays.
    if (present == FileRead::Read)
        CopyFileSafely(path, path + ".bak");
    // Only the write's result is returned; a failed backup copy does not stop the save.
    return WriteFileSafely(path, FormatColourDatabase(list));
}

int FindNamedColour(const NamedColourList& list, std::uint32_t colour)
{
    // The top byte is masked off, so 0xFF87CEEB still finds an entry stored as 0x0087CEEB.
    colour &= 0xFFFFFF;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].colour == colour)
            return static_cast<int>(i);
    }
    return -1;
}

QString HexColourText(std::uint32_t colour)
{
    // 0x00EBCE87 gives "#87CEEB".
    return QString::asprintf("#%02X%02X%02X", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

bool ParseHexColour(const QString& text, std::uint32_t* colour)
{
    QString digits = text.trimmed();
    if (digits.startsWith('#'))
        digits.remove(0, 1);
    if (digits.size() != 6)
        return false;
    for (const QChar c : digits) {
        // Each character is checked here, so a sign or space among the six is refused before
        // toUInt reads them.
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    const std::uint32_t rgb = digits.toUInt(nullptr, 16);
    *colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\') &&
           !name.contains(QChar(0));
}

QString OwnColourTablePath(const QString& tableName)
{
    return DataPath(IsPlainFileName(tableName) ? tableName : QString(DefaultTableName));
}

QString OwnColourTablePath()
{
    return OwnColourTablePath(Config.ColorTableFile);
}

QString GlobalColourDatabasePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // No writable generic data folder means no global database at all.
    if (base.isEmpty())
        return {};
    const QString path = base + "/Tamsk/" + GlobalDatabaseName;
    // An overlong path comes back empty, which every caller in this file treats as no global file.
    return path.size() > FolderPathMaximum ? QString() : path;
}

bool GlobalColourDatabaseExists()
{
    const QString path = GlobalColourDatabasePath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString ColourDatabaseInUse()
{
    return GlobalColourDatabaseExists() ? GlobalColourDatabasePath() : OwnColourTablePath();
}

QStringList ColourTableFiles()
{
    const QString folder = DataPath(QString());
    if (folder.isEmpty())
        return {};
    // Only readable regular files count; the names come without their folder.
    return QDir(folder).entryList({"*.ccl"}, QDir::Files | QDir::Readable, QDir::Name);
}

bool MakeGlobalColourDatabase()
{
    const QString global = GlobalColourDatabasePath();
    if (global.isEmpty() || !QDir().mkpath(QFileInfo(global).path()))
        return false;
    const QString own = OwnColourTablePath();
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return CopyFileSafely(own, global);
    // With no own table yet, an empty file still makes the global database exist and take over.
    return WriteFileSafely(global, QByteArray());
}

bool RemoveGlobalColourDatabase()
{
    const QString global = GlobalColourDatabasePath();
    // An already absent file counts as removed; an unknown path counts as failure.
    return !global.isEmpty() && (!QFileInfo::exists(global) || QFile::remove(global));
}
