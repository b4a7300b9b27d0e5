/*
 * Loads a shared texture library on first use and forwards calls to its two entry points. One
 * process-wide LoadedLibrary, guarded by a recursive mutex, holds the current library, its
 * resolved entries and whether loading was tried. ExternalTextureAvailable loads the library
 * lazily. Rendering and the selector copy the entry pointer under the lock and call it after
 * releasing the lock, so a long render does not block other threads. A reload keeps earlier
 * libraries mapped.
 */
#include "fills/ExternalTexture.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "fills/ExternalTextureEntry.h"
#include "foundation/PrivateLibraries.h"

#include <QCoreApplication>
#include <QLibrary>

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>


namespace {

// When library is null, nothing usable is loaded. tried stops repeated loading after a failure,
// and told limits the missing-library message to one per process.
struct LoadedLibrary {
    std::unique_ptr<QLibrary> library;
    // Libraries loaded before: kept mapped, since a render on another thread may still be in one.
    std::vector<std::unique_ptr<QLibrary>> earlier;
    VexleyTextureDoTextureEntry doTexture = nullptr;
    VexleyTextureMaterialsEntry materials = nullptr;
    bool tried = false;
    bool told = false;
};

// Fills render on workers as well as on the window thread.
std::recursive_mutex& Lock()
{
    // Recursive because functions that hold it call ExternalTextureAvailable and
    // LoadExternalTextureLibrary, which lock it again on the same thread.
    static std::recursive_mutex lock;
    return lock;
}

LoadedLibrary& Library()
{
    static LoadedLibrary loaded;
    return loaded;
}

const char* const LibraryName = "libvexleytxtr.so";

// The library calls this back to get pixel memory. The opaque result pointer is the caller's
// ImageBuffer, which is given a 24-bit picture whose data pointer is returned for the library to
// fill.
unsigned char* AllocatePicture(void* result, std::int32_t width, std::int32_t height)
{
    auto* picture = static_cast<ImageBuffer*>(result);
    *picture = CreateImageBufferNoPalette(width, height, 24);
    return picture->Data();
}

} // namespace

QStringList ExternalTextureLibraryCandidates()
{
    // A library put elsewhere (a build tree's, a test's) is named by the environment.
    QStringList out;
    for (const std::string& path : PrivateLibraryCandidates(LibraryName, "VEXLEY_TEXTURE_LIBRARY"))
        out << QString::fromStdString(path);
    return out;
}

QString ExternalTextureMissingMessage()
{
    return "The CGI texture library could not be loaded, so CGI textures are unavailable.";
}

bool LoadExternalTextureLibrary(const QStringList& candidates)
{
    const std::lock_guard guard(Lock());
    LoadedLibrary& loaded = Library();
    // The previous library is moved aside rather than unloaded.
    if (loaded.library)
        loaded.earlier.push_back(std::move(loaded.library));
    loaded.doTexture = nullptr;
    loaded.materials = nullptr;
    // Set before the search, so a failed load is not retried by ExternalTextureAvailable.
    loaded.tried = true;
    for (const QString& file : candidates) {
        auto library = std::make_unique<QLibrary>(file);
        if (!library->load())
            continue;
        auto doTexture = reinterpret_cast<VexleyTextureDoTextureEntry>(library->resolve(VexleyTextureDoTextureName));
        auto materials = reinterpret_cast<VexleyTextureMaterialsEntry>(library->resolve(VexleyTextureMaterialsName));
        // A library lacking either entry is unloaded, and the next candidate is tried.
        if (!doTexture || !materials) {
            library->unload();
            continue;
        }
        loaded.library = std::move(library);
        loaded.doTexture = doTexture;
        loaded.materials = materials;
        return true;
    }
    if (!loaded.told) {
        loaded.told = true;
        std::fprintf(stderr, "%s\n", ExternalTextureMissingMessage().toUtf8().constData());
    }
    return false;
}

bool ExternalTextureAvailable()
{
    const std::lock_guard guard(Lock());
    // The first call loads the library; later calls only look at the stored entry.
    if (!Library().tried)
        LoadExternalTextureLibrary(ExternalTextureLibraryCandidates());
    return Library().doTexture != nullptr;
}

QString ExternalTextureSettingsPath()
{
    return DataPath("CGI Textures.ini");
}

ImageBuffer RenderExternalTexture(std::int32_t width, std::int32_t height, const QString& options,
                                  ExternalTextureStatus* status)
{
    ExternalTextureStatus ignored;
    // status is optional; a local absorbs it.
    if (!status)
        status = &ignored;
    VexleyTextureDoTextureEntry doTexture = nullptr;
    {
        const std::lock_guard guard(Lock());
        if (!ExternalTextureAvailable()) {
            *status = ExternalTextureStatus::Unavailable;
            return {};
        }
        // The pointer is taken under the lock, and the render runs outside it.
        doTexture = Library().doTexture;
    }
    const QByteArray path = ExternalTextureSettingsPath().toUtf8();
    const QByteArray optionText = options.toUtf8();
    const std::int32_t size[2] = {width, height};
    ImageBuffer picture;
    // No parent window is passed, and empty options are passed as a null pointer rather than an
    // empty string.
    const int result = doTexture(nullptr, &picture, AllocatePicture, size, path.constData(),
                                 options.isEmpty() ? nullptr : optionText.constData(),
                                 std::int32_t(Config.SoftButtons), VexleyTextureRender);
    // A negative result is read as a rejected option; 0 or a malformed picture as NoMemory.
    if (result < 0) {
        *status = ExternalTextureStatus::BadOption;
        return {};
    }
    // Only a whole picture of the size asked for is taken.
    std::int32_t w = 0, h = 0;
    int depth = 0;
    // Asking 256x256 and getting 256x128 gives NoMemory and an empty picture.
    if (result == 0 || !IsWellFormedImage(picture) || !GetImageBufferInfo(picture, &w, &h, &depth, nullptr) ||
        w != width || h != height || depth != 24) {
        *status = ExternalTextureStatus::NoMemory;
        return {};
    }
    *status = ExternalTextureStatus::Rendered;
    return picture;
}

bool OpenExternalTextureSelector(QWidget* parent)
{
    VexleyTextureDoTextureEntry doTexture = nullptr;
    {
        const std::lock_guard guard(Lock());
        if (!ExternalTextureAvailable())
            return false;
        doTexture = Library().doTexture;
    }
    const QByteArray path = ExternalTextureSettingsPath().toUtf8();
    // Only a positive result counts as true.
    return doTexture(parent, nullptr, nullptr, nullptr, path.constData(), nullptr, std::int32_t(Config.SoftButtons),
                     VexleyTextureSelect) > 0;
}

QStringList ExternalTextureMaterials()
{
    const std::lock_guard guard(Lock());
    if (!ExternalTextureAvailable())
        return {};
    // The list is ';'-separated with empty pieces dropped, so "wood;;stone;" gives two materials.
    return QString::fromUtf8(Library().materials()).split(';', Qt::SkipEmptyParts);
}
