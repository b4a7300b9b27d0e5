#include "TextureSettings.h"

#include <QFile>
#include <QSaveFile>

namespace cgi {

namespace {

const char* const MainSection = "cgi";

} // namespace

TextureState ReadTextureSettings(const QString& path)
{
    TextureState state = DefaultTextureState();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    int section = -2;  // -1 the main section, else a material; -2 none yet
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(8192).trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const std::string name = line.mid(1, line.size() - 2).trimmed().toLower().toStdString();
            section = name == MainSection ? -1 : FindMaterial(name);
            if (section < 0 && name != MainSection)
                section = -2;
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals < 0 || section == -2)
            continue;
        const std::string key = line.left(equals).trimmed().toStdString();
        const std::string value = line.mid(equals + 1).trimmed().toStdString();
        if (section == -1) {
            if (QByteArray::fromStdString(key).toLower() == "material") {
                const int m = FindMaterial(value);
                if (m >= 0)
                    state.material = m;
            }
            continue;
        }
        const MaterialSpec& material = Material(section);
        const int i = FindParam(material, key);
        long long number = 0;
        if (i >= 0 && ParseNumber(value, &number))
            state.values[std::size_t(section)][std::size_t(i)] = ClampParam(material.params[std::size_t(i)], number);
    }
    ClampTextureState(state);
    return state;
}

bool WriteTextureSettings(const QString& path, const TextureState& given)
{
    TextureState state = given;
    ClampTextureState(state);
    QByteArray text;
    text += "[CGI]\r\nMaterial=" + QByteArray(Material(state.material).name) + "\r\n";
    for (int m = 0; m < MaterialCount(); ++m) {
        const MaterialSpec& material = Material(m);
        text += "\r\n[" + QByteArray(material.name) + "]\r\n";
        for (int i = 0; i < material.paramCount; ++i) {
            const ParamSpec& spec = material.params[std::size_t(i)];
            const int value = state.values[std::size_t(m)][std::size_t(i)];
            const QByteArray shown = spec.kind == ParamKind::Colour
                                         ? "0x" + QByteArray::number(value, 16).toUpper().rightJustified(6, '0')
                                         : QByteArray::number(value);
            text += QByteArray(spec.key) + "=" + shown + "\r\n";
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace cgi
