// vexley-cli properties list: the remembered documents, newest first, one per line:
// FILE<TAB>OPACITY<TAB>PAINT<TAB>FILL<TAB>PAPER, colours as 0x00BBGGRR in the
// picture's terms (palette indices and grey levels stay numbers).
#include "CliCommand.h"

#include "document/DocumentProperties.h"

static int Properties(const CliArgs& args)
{
    const QStringList positional = args.Positional();
    if (positional != QStringList{"list"})
        return CliBadUsage("usage: vexley-cli properties list");
    bool refused = false;
    LoadDocumentProperties(DocumentCachePath(), &refused);
    if (refused)
        return CliFail("The remembered document properties could not be read: " + DocumentCachePath());
    for (const DocumentPropertiesRecord& r : RememberedDocuments())
        std::printf("%s\t%d\t0x%08X\t0x%08X\t0x%08X\n", DocumentRecordFileName(r).toUtf8().constData(),
                    int(r.opacity), unsigned(r.paintColour), unsigned(r.fillColour), unsigned(r.paperColour));
    std::fflush(stdout);
    return CliOk;
}
VEXLEY_CLI_COMMAND("properties", "list", Properties);
