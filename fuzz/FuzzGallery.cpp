/*
 * Fuzzes parsing of gallery text from arbitrary input bytes.
 */
#include "FuzzFile.h"
#include "collections/Favorites.h"

VEXLEY_FILE_FUZZER({ ParseGalleryText(bytes); })
