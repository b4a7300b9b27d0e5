/*
 * Fuzzes colour-database parsing and formatting of the parsed list.
 */
#include "FuzzFile.h"
#include "dialogs/ColourDatabase.h"

VEXLEY_FILE_FUZZER({
    const NamedColourList list = ParseColourDatabase(bytes);
    FormatColourDatabase(list);
})
