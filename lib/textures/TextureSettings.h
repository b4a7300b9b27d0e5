// The library's own settings file: the current material and every material's
// parameters, as an initialisation file with CR LF line ends.
#pragma once

#include "TextureMaterials.h"

#include <QByteArray>
#include <QString>

namespace cgi {

// The state kept in the file; the defaults for anything missing, values brought
// into their ranges. A missing or unreadable file gives the defaults.
TextureState ReadTextureSettings(const QString& path);
// The same from the file's text.
TextureState ParseTextureSettings(const QByteArray& text);
// Writes a new file beside the old one and renames it over it when complete.
bool WriteTextureSettings(const QString& path, const TextureState& state);

} // namespace cgi
