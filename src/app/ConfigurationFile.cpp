#include "app/Configuration.h"
#include "app/Folders.h"
#include "files/SafeRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

constexpr const char* SectionName = "Tamsk Paint";
constexpr int MajorVersion = 16;
constexpr int MinorVersion = 0;
constexpr char RevisionLetter = 'a';
constexpr int Revision = 2;

// The fixed 24-character time stamp of the header: "Wed Jan  5 09:03:07 2022", always in English.
QByteArray TimeStamp(const QDateTime& when)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = when.date();
    const QTime time = when.time();
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %4d", days[(date.dayOfWeek() + 6) % 7],
                  months[(date.month() + 11) % 12], date.day(), time.hour(), time.minute(), time.second(),
                  date.year());
    return QByteArray(text).left(24);
}

// The first readable row whose key begins with the given letters (so "Default" lands on the first
// Default row).
const ConfigEntry* MatchRow(QByteArrayView key)
{
    // An empty key would match the very first row; a blank or malformed line sets nothing.
    if (key.isEmpty())
        return nullptr;
    for (const ConfigEntry& entry : ConfigTable) {
        if (entry.flags & ConfigWriteOnly)
            continue;
        const std::size_t length = std::strlen(entry.key);
        if (static_cast<std::size_t>(key.size()) <= length && std::memcmp(entry.key, key.data(), key.size()) == 0)
            return &entry;
    }
    return nullptr;
}

// The leading decimal digits, as the C library's atoi reads them: a minus gives the two's
// complement, no digits give 0, an overflowing run stops at the largest value.
std::uint32_t LeadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), 0xFFFFFFFFu);
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? 0u - result : result;
}

void ReadLine(QByteArray line, bool resetRequested)
{
    if (line.startsWith(';'))
        return;
    // A tab or the line end ends the line.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) < 32) {
            line.truncate(i);
            break;
        }
    }
    qsizetype end = 0;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 32 && line[end] != '=')
        ++end;
    if (resetRequested)
        return;
    const ConfigEntry* entry = MatchRow(QByteArrayView(line).first(end));
    if (!entry)
        return;
    qsizetype at = end;
    while (at < line.size() && line[at] == ' ')
        ++at;
    while (at < line.size() && line[at] == '=')
        ++at;
    while (at < line.size() && line[at] == ' ')
        ++at;
    const QByteArrayView value = QByteArrayView(line).sliced(at);
    if (entry->value.text)
        *entry->value.text = QString::fromUtf8(value).left(ConfigTextMaximum);
    else
        *entry->value.number = LeadingNumber(value);
    ClampConfigValue(*entry);
}

// The program's own facts, written but never read back.
void RefreshProgramFacts()
{
    if (QCoreApplication::instance())
        Config.ApplicationPath = QCoreApplication::applicationDirPath().left(ConfigTextMaximum);
}

} // namespace

bool SetConfigValueFromText(const ConfigEntry& entry, const QString& text, QString* error)
{
    if (entry.value.text) {
        if (text.size() > ConfigTextMaximum) {
            if (error)
                *error = QString("%1: the text is longer than %2 characters").arg(entry.key).arg(ConfigTextMaximum);
            return false;
        }
        // A line break would start a line of its own in the file: another key's value at the next start.
        if (text.contains('\n') || text.contains('\r')) {
            if (error)
                *error = QString("%1: the configuration file cannot keep a line break in a text").arg(entry.key);
            return false;
        }
        *entry.value.text = text;
    } else {
        bool ok = false;
        const QString trimmed = text.trimmed();
        std::uint64_t value = 0;
        if (trimmed.startsWith("0x", Qt::CaseInsensitive))
            value = trimmed.mid(2).toULongLong(&ok, 16);
        else if (!trimmed.startsWith('+') && !trimmed.startsWith('-'))
            value = trimmed.toULongLong(&ok, 10);
        if (!ok || value > 0xFFFFFFFFu) {
            if (error)
                *error = QString("%1: not a number: %2").arg(entry.key, text);
            return false;
        }
        *entry.value.number = static_cast<std::uint32_t>(value);
    }
    ClampConfigValue(entry);
    return true;
}

void ReadConfigurationText(const QByteArray& text, bool resetRequested)
{
    ForEachLine(text, [resetRequested](const QByteArray& line) {
        ReadLine(line, resetRequested);
        return true;
    });
}

FileRead ReadConfigurationFileStatus(const QString& path, bool resetRequested)
{
    RefreshProgramFacts();
    QByteArray text;
    const FileRead status = ReadFileSafely(path, ReadLimit::SettingsText, &text);
    if (status == FileRead::Read)
        ReadConfigurationText(text, resetRequested);
    return status;
}

bool ReadConfigurationFile(const QString& path, bool resetRequested)
{
    return ReadConfigurationFileStatus(path, resetRequested) == FileRead::Read;
}

bool ReadConfiguration(bool resetRequested)
{
    return ReadConfigurationFile(ConfigurationFilePath(), resetRequested);
}

QByteArray ConfigurationFileText(const QDateTime& when)
{
    QByteArray text;
    const auto line = [&text](const QByteArray& content) { text += content + "\r\n"; };
    line(";Vexley configuration file");
    line(";Edit this at your own risk");
    line(QByteArray(";Vexley ") + QByteArray::number(MajorVersion) + '.' + QByteArray::number(MinorVersion) +
         RevisionLetter + " revision " + QByteArray::number(Revision));
    line(";Last updated " + TimeStamp(when));
    line(";");
    line(QByteArray("[") + SectionName + ']');
    for (const ConfigEntry& entry : ConfigTable) {
        if (entry.flags & (ConfigOnOff | ConfigNumber))
            line(QByteArray(entry.key) + " = " + QByteArray::number(*entry.value.number));
        else if (entry.flags & ConfigText && !entry.value.text->contains('\n') && !entry.value.text->contains('\r'))
            line(QByteArray(entry.key) + " = " + entry.value.text->toUtf8());
        else if (entry.flags & ConfigText)
            line(QByteArray(entry.key) + " = ");  // a text with a line break (a folder's name can hold one) is not kept
    }
    return text;
}

QString ConfigurationBackupPath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + "/Backup of " + info.fileName();
}

bool WriteConfigurationFile(const QString& path, const QDateTime& when)
{
    if (path.isEmpty())
        return false;
    RefreshProgramFacts();

    // Each copy replaces its target only when complete; a failed copy is no reason not to write.
    const QString backup = ConfigurationBackupPath(path);
    if (QFile::exists(backup))
        CopyFileSafely(backup, ConfigurationBackupPath(backup));
    if (QFile::exists(path))
        CopyFileSafely(path, backup);

    return WriteFileSafely(path, ConfigurationFileText(when));
}

bool WriteConfiguration()
{
    return WriteConfigurationFile(ConfigurationFilePath(), QDateTime::currentDateTime());
}
