// The entry points the program calls. Nothing may unwind across them: the
// program is not ours to crash.
#include "TextureMaterials.h"
#include "TextureSelector.h"
#include "TextureSettings.h"

#include "fills/ExternalTextureEntry.h"

#include <QApplication>
#include <QMessageBox>

#include <string>

namespace {

// Starts from the settings file's state when a path is given (defaults otherwise) and lays the
// options text over it. Returns -1 only when the options fail to parse, 1 for a rendered texture
// or an accepted and saved selection, and 0 for everything else, including a cancelled dialog and
// an unknown mode.
int DoTexture(void* parent, void* result, VexleyTextureAllocate allocate, const std::int32_t* size,
              const char* settingsPath, const char* options, std::int32_t softButtons, std::int32_t mode)
{
    const QString path = settingsPath ? QString::fromUtf8(settingsPath) : QString();
    cgi::TextureState state = path.isEmpty() ? cgi::DefaultTextureState() : cgi::ReadTextureSettings(path);
    if (options && !cgi::ApplyOptions(state, options))
        return -1;

    if (mode == VexleyTextureRender) {
        if (!allocate || !size || size[0] < 1 || size[1] < 1)
            return 0;
        std::uint8_t* dib = allocate(result, size[0], size[1]);
        if (!dib)
            return 0;
        // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels, and
        // (15 + 3) / 4 * 4 = 16.
        const std::size_t stride = (std::size_t(size[0]) * 3 + 3) / 4 * 4;
        cgi::RenderTexture(state, size[0], size[1], dib + 40, stride);
        return 1;
    }
    if (mode == VexleyTextureSelect) {
        // The selector is a window: only a program with widgets can show it.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return 0;
        // The host's parent handle is used directly as the dialog's owner widget, and may be null.
        auto* owner = static_cast<QWidget*>(parent);
        cgi::TextureSelector dialog(state, softButtons != 0, owner);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        // Settings are written only after the dialog is accepted and only when a path was given.
        // Without a path the choice is not kept, but the call still returns 1.
        if (!path.isEmpty() && !cgi::WriteTextureSettings(path, dialog.State())) {
            QMessageBox::warning(owner, "Message", "The CGI texture settings could not be saved.");
            return 0;
        }
        return 1;
    }
    return 0;
}

} // namespace

extern "C" {

Q_DECL_EXPORT int VexleyTextureDoTexture(void* parent, void* result, VexleyTextureAllocate allocate,
                                         const std::int32_t* size, const char* settingsPath, const char* options,
                                         std::int32_t softButtons, std::int32_t mode)
{
    try {
        return DoTexture(parent, result, allocate, size, settingsPath, options, softButtons, mode);
    } catch (...) {
        return 0;
    }
}

Q_DECL_EXPORT const char* VexleyTextureMaterials()
{
    // Built once, on the first call. The static string keeps the returned pointer valid after the
    // call returns. The names follow table order and are joined by ';', e.g. "Wood;Marble;...".
    static const std::string names = [] {
        std::string text;
        for (int m = 0; m < cgi::MaterialCount(); ++m) {
            if (m)
                text += ';';
            text += cgi::Material(m).name;
        }
        return text;
    }();
    return names.c_str();
}

} // extern "C"

// Type checks: the exports must match the contract the program loads them by.
static_assert(std::is_same_v<decltype(&VexleyTextureDoTexture), VexleyTextureDoTextureEntry>);
static_assert(std::is_same_v<decltype(&VexleyTextureMaterials), VexleyTextureMaterialsEntry>);
