#include "filters/FilterLibraryLoader.h"

#include "foundation/PrivateLibraries.h"

#include <QFileInfo>
#include <QLibrary>

namespace {

constexpr const char* LibraryFile = "libvexleyfilters.so";

template <typename T>
bool Bind(QLibrary& library, const char* name, T& entry, QString& missing)
{
    entry = reinterpret_cast<T>(library.resolve(name));
    if (!entry)
        missing = QString::fromLatin1(name);
    return entry != nullptr;
}

struct Loaded {
    FilterLibraryEntries entries;
    bool ok = false;
    QString error;
};

Loaded Load()
{
    Loaded result;
    const QString path = QString::fromStdString(FindPrivateLibrary(LibraryFile, "VEXLEY_FILTER_LIBRARY"));
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("The filter library %1 was not found.").arg(LibraryFile);
        return result;
    }
    // The library is linked to bind its own symbols at load, so a damaged one fails
    // here and not in a menu; the libraries it brings bind theirs as they are used,
    // which spares every start the lookup of thousands of symbols no filter calls.
    auto* library = new QLibrary(path);
    if (!library->load()) {
        result.error = QStringLiteral("The filter library could not be loaded: %1").arg(library->errorString());
        delete library;
        return result;
    }
    FilterLibraryEntries& e = result.entries;
    QString missing;
    const bool all = Bind(*library, VEXLEY_FILTER_GET_COUNT, e.getCount, missing) &&
                     Bind(*library, VEXLEY_FILTER_GET_MENU, e.getMenu, missing) &&
                     Bind(*library, VEXLEY_FILTER_ENABLE_MENU, e.enableMenu, missing) &&
                     Bind(*library, VEXLEY_FILTER_DO_IMAGE_FILTER, e.doImageFilter, missing) &&
                     Bind(*library, VEXLEY_FILTER_DO_ADJUST, e.doAdjust, missing) &&
                     Bind(*library, VEXLEY_FILTER_DO_DARKROOM, e.doDarkroom, missing) &&
                     Bind(*library, VEXLEY_FILTER_CATALOGUE, e.catalogue, missing) &&
                     Bind(*library, VEXLEY_FILTER_RUN_NAMED, e.runNamed, missing);
    if (!all) {
        result.error = QStringLiteral("The filter library %1 lacks %2.").arg(path, missing);
        library->unload();
        delete library;
        return result;
    }
    e.setSettingsFile = reinterpret_cast<FilterSetSettingsFileEntry>(library->resolve(VEXLEY_FILTER_SET_SETTINGS_FILE));
    // The library lives as long as the process.
    result.ok = true;
    return result;
}

} // namespace

const FilterLibraryEntries* FilterLibrary(QString* error)
{
    static const Loaded loaded = Load();
    if (error)
        *error = loaded.error;
    return loaded.ok ? &loaded.entries : nullptr;
}
