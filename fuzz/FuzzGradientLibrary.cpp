#include "FuzzFile.h"
#include "fills/GradientLibrary.h"

VEXLEY_FILE_FUZZER({
    std::vector<FountainRecord> entries;
    ParseFountainLibrary(bytes, &entries);
    // What loads is rendered as the library dialog shows it.
    for (std::size_t i = 0; i < entries.size() && i < 4; ++i)
        RenderFountain(entries[i], 64, 2);
})
