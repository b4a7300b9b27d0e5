// vexley-cli print IN OUT.pdf [--copies N] [--page NAME]: prints the picture as Print
// does, each copy a document of its own (copy k > 1 goes to OUT-k.pdf), on A4 unless
// --page names another size.
#include "CliCommand.h"

#include "app/StringTable.h"
#include "files/ImageFiles.h"
#include "print/PrintPicture.h"

#include <QFileInfo>

static int Print(const CliArgs& args)
{
    const char* usage = "usage: vexley-cli print IN OUT.pdf [--copies N] [--page NAME]";
    const QStringList positional = args.Positional();
    if (positional.size() != 2)
        return CliBadUsage(usage);
    bool ok = true;
    const int copies = args.HasOption("copies") ? args.Option("copies").toInt(&ok) : 1;
    if (!ok || copies < 1 || copies > 999)
        return CliBadUsage(usage);
    QPageSize page(QPageSize::A4);
    if (args.HasOption("page") && !PageSizeByName(args.Option("page"), &page))
        return CliBadUsage(QStringLiteral("unknown page size: %1").arg(args.Option("page")));

    CliProgress progress("print");
    const ImageBuffer picture = ReadImageFile(positional[0]);
    if (!picture)
        return CliFail(LoadString(StrErrorReadingFile));
    // The page's copy of the picture and the printer's own.
    if (!MemoryAvailableFor(picture.Size() * 2))
        return CliFail(LoadString(StrMemoryError));
    progress.Set(30);
    const QString title = QFileInfo(positional[0]).absoluteFilePath();
    const PrintResult result = PrintPictureToPdf(picture, positional[1], title, copies, page);
    return result == PrintDone ? CliOk : CliFail(LoadString(result));
}
VEXLEY_CLI_GUI_COMMAND("print", "IN OUT.pdf [--copies N] [--page NAME]", Print);
