// The program's side of the external texture library (fill type 4, "CGI"): the
// library is loaded once, and without it fill type 4 is unavailable.
#pragma once

#include "image/ImageBuffer.h"

#include <QString>
#include <QStringList>

class QWidget;

// The files tried in turn: the one VEXLEY_TEXTURE_LIBRARY names when it is set, else
// the one beside the executable, then the installed private library folder's.
QStringList ExternalTextureLibraryCandidates();
// Loads the first of the files that holds the entry points, dropping an earlier
// load. When none does, the missing-library message goes to standard error once.
bool LoadExternalTextureLibrary(const QStringList& candidates);
// True when the library is loaded; the first call loads it from the usual places.
bool ExternalTextureAvailable();
// What the user is told when the library cannot be loaded.
QString ExternalTextureMissingMessage();

// The library's settings file, in the data folder.
QString ExternalTextureSettingsPath();

// Result of a render: the picture, or none with the reason.
enum class ExternalTextureStatus { Rendered, Unavailable, NoMemory, BadOption };

// The library's current texture at width x height as a new 24-bit picture. Options
// are "Key=Value" lines over the stored settings for this render only ("Material"
// and the material's parameters).
ImageBuffer RenderExternalTexture(std::int32_t width, std::int32_t height, const QString& options = {},
                                  ExternalTextureStatus* status = nullptr);
// Opens the library's selector; true when the user kept a choice.
bool OpenExternalTextureSelector(QWidget* parent);
// The library's material names, or none without it.
QStringList ExternalTextureMaterials();
