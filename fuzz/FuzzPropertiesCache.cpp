#include "FuzzFile.h"
#include "document/DocumentProperties.h"

VEXLEY_FILE_FUZZER({
    std::vector<DocumentPropertiesRecord> records;
    // As the whole file, and as the head of a file that holds more than the table keeps.
    ParseDocumentCache(bytes, bytes.size(), 16, &records);
    ParseDocumentCache(bytes, qint64(bytes.size()) + (qint64(1) << 30), 4, &records);
    for (const DocumentPropertiesRecord& record : records)
        DocumentRecordFileName(record);
})
