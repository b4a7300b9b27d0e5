// Finding and binding the filter library. The program and vexley-cli load it the
// same way: $VEXLEY_FILTER_LIBRARY when set, else beside the executable, else in the
// installed private library folder.
#pragma once

#include "platform/FilterLibrary.h"

#include <QString>

struct FilterLibraryEntries {
    FilterGetCountEntry getCount = nullptr;
    FilterGetMenuEntry getMenu = nullptr;
    FilterEnableMenuEntry enableMenu = nullptr;
    FilterDoImageFilterEntry doImageFilter = nullptr;
    FilterDoAdjustEntry doAdjust = nullptr;
    FilterDoDarkroomEntry doDarkroom = nullptr;
    FilterCatalogueEntry catalogue = nullptr;
    FilterRunNamedEntry runNamed = nullptr;
    FilterSetSettingsFileEntry setSettingsFile = nullptr; // optional
};

// The bound library, or null with the reason in *error. It is loaded once and
// stays for the life of the process; a failure is remembered too.
const FilterLibraryEntries* FilterLibrary(QString* error = nullptr);
