// History lists and the recent-files list.
#include "FuzzFile.h"
#include "app/HistoryList.h"
#include "files/RecentFiles.h"

VEXLEY_FILE_FUZZER({
    ParseHistoryLines(bytes);
    RecentFileListText(ParseRecentFileListText(bytes));
})
