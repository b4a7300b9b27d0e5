/*
 * Reads and writes the texture state as INI-style text: a [CGI] section naming the chosen
 * material, then one section for each material with key=value lines. Parsing starts from
 * DefaultTextureState and overwrites only the lines it recognises, so missing or malformed lines
 * keep their defaults. The writer emits every material and parameter in table order. The file is
 * written through QSaveFile, so the old file is replaced only by a fully written one.
 */
#include "TextureSettings.h"

#include "files/SafeRead.h"

#include <QSaveFile>

namespace cgi {

namespace {

// Compared with the lower-cased section name, so [CGI], [cgi] and [Cgi] all select the main
// section.
const char* const MainSection = "cgi";

} // namespace

TextureState ParseTextureSettings(const QByteArray& text)
{
    TextureState state = DefaultTextureState();
    int section = -2;  // -1 the main section, else a material; -2 none yet
    ForEachLine(text, [&state, &section](const QByteArray& raw) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            return true;
        if (line.startsWith('[') && line.endsWith(']')) {
            // The name is trimmed inside the brackets and lower-cased before the lookup, so "[
            // Marble ]" is looked up as "marble".
            const std::string name = line.mid(1, line.size() - 2).trimmed().toLower().toStdString();
            section = name == MainSection ? -1 : FindMaterial(name);
            // An unknown material name would give a negative index that could collide with -1, the
            // main section, so it becomes -2 and its lines are skipped until the next known
            // header.
            if (section < 0 && name != MainSection)
                section = -2;
            return true;
        }
        const int equals = line.indexOf('=');
        // Lines without '=', and lines before any known header, are skipped.
        if (equals < 0 || section == -2)
            return true;
        const std::string key = line.left(equals).trimmed().toStdString();
        const std::string value = line.mid(equals + 1).trimmed().toStdString();
        if (section == -1) {
            // In the main section only the Material key counts, in any case; an unknown material
            // name leaves the default material.
            if (QByteArray::fromStdString(key).toLower() == "material") {
                const int m = FindMaterial(value);
                if (m >= 0)
                    state.material = m;
            }
            return true;
        }
        const MaterialSpec& material = Material(section);
        const int i = FindParam(material, key);
        long long number = 0;
        // An unknown key, or a value that ParseNumber rejects, keeps the default; otherwise the
        // number is read as long long and passed through ClampParam before it is stored.
        if (i >= 0 && ParseNumber(value, &number))
            state.values[std::size_t(section)][std::size_t(i)] = ClampParam(material.params[std::size_t(i)], number);
        return true;
    });
    // Clamped again as a whole, which also covers the material index.
    ClampTextureState(state);
    return state;
}

TextureState ReadTextureSettings(const QString& path)
{
    QByteArray text;
    // Any outcome of the read other than FileRead::Read gives the defaults.
    if (ReadFileSafely(path, ReadLimit::SettingsText, &text) != FileRead::Read)
        return DefaultTextureState();
    return ParseTextureSettings(text);
}

bool WriteTextureSettings(const QString& path, const TextureState& given)
{
    // The copy is clamped so the file holds only in-range values and Material(state.material) is
    // given a valid index.
    TextureState state = given;
    ClampTextureState(state);
    QByteArray text;
    // Lines end with CR LF, and a blank line comes before each material's section.
    text += "[CGI]\r\nMaterial=" + QByteArray(Material(state.material).name) + "\r\n";
    for (int m = 0; m < MaterialCount(); ++m) {
        const MaterialSpec& material = Material(m);
        text += "\r\n[" + QByteArray(material.name) + "]\r\n";
        for (int i = 0; i < material.paramCount; ++i) {
            const ParamSpec& spec = material.params[std::size_t(i)];
            const int value = state.values[std::size_t(m)][std::size_t(i)];
            // Colours are written as 0x followed by at least six upper-case hex digits, so 0x80FF
            // becomes "0x0080FF"; other parameters are written in decimal.
            const QByteArray shown = spec.kind == ParamKind::Colour
                                         ? "0x" + QByteArray::number(value, 16).toUpper().rightJustified(6, '0')
                                         : QByteArray::number(value);
            text += QByteArray(spec.key) + "=" + shown + "\r\n";
        }
    }
    // A pipe, a device or a link loop in its place is never replaced.
    if (InspectFile(path) == FileRead::NotRegular)
        return false;
    // QSaveFile writes to a temporary file and only commit() puts it in place of the file at path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // After a short write, cancelWriting discards the temporary file, so the old file stays as it
    // was.
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // The result tells whether the new file actually replaced the old one.
    return file.commit();
}

} // namespace cgi
