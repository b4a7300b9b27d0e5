/*
 * Fuzzes recovery-sidecar parsing and re-formats any info that parses.
 */
#include "FuzzFile.h"
#include "document/Recovery.h"

VEXLEY_FILE_FUZZER({
    if (const std::optional<RecoveryInfo> info = ParseRecoverySidecar(bytes))
        RecoverySidecarText(*info);
})
