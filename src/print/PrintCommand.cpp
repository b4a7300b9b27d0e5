/*
 * Runs the Print command for a task window. PrintTaskPicture checks the picture and has
 * PreparePrinter pick the first listed printer, or a PDF beside the document, with the orientation
 * taken from the picture. AskPrinter then shows the dialog, which edits that same QPrinter. After
 * that, the picture as the window shows it is sent once per copy through PrintPictureCopies, while
 * a status window stays up. The begin callback reuses the one printer and renames its output file
 * for each copy of a PDF. InstallPrintCommand registers the command under CmdPrint.
 */
#include "print/PrintCommand.h"

#include "app/Commands.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/HelpWindow.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "document/VisiblePicture.h"
#include "print/PrintPicture.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace {

// The small window that says what is printing while the copies go out.
class PrintStatusWindow : public QDialog {
public:
    // Non-modal and kept on top, so it stays visible while copies go out. The width is the text's
    // width plus 48, but at least 240: text 300 pixels wide gives 348.
    PrintStatusWindow(QWidget* owner, const QString& title)
        : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
    {
        setObjectName("PrintFromViewStatus");
        setWindowTitle(title);
        setModal(false);
        text_ = QStringLiteral("Printing %1").arg(title);
        const QFontMetrics metrics(font());
        setFixedSize(std::max(240, metrics.horizontalAdvance(text_) + 48), 72);
    }
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

} // namespace

void PreparePrinter(QPrinter& printer, TamskPaintTask* task)
{
    const TaskData& t = task->Task();
    const int width = ImageWidth(t.picture.Data());
    const int height = ImageHeight(t.picture.Data());
    printer.setPageOrientation(PrintOrientation(width, height));
    printer.setDocName(t.fileName);
    printer.setCreator(QStringLiteral("Vexley"));
    // The first printer the system lists becomes the default; the dialog can still change it.
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (!printers.isEmpty()) {
        printer.setPrinterName(printers.front().printerName());
        return;
    }
    // No printer: "Print to File (PDF)", named after the document and kept beside it.
    const QFileInfo info(t.fileName);
    // For "/pics/cat.bmp" this gives "/pics/cat.pdf". When the document's folder does not exist,
    // the name goes to DocumentsPath instead.
    const QString name = info.completeBaseName() + ".pdf";
    const QString folder = info.absolutePath();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(folder).exists() ? QDir(folder).filePath(name) : DocumentsPath(name));
}

bool AskPrinter(QPrinter& printer, TamskPaintTask* task)
{
    QPrintDialog dialog(&printer, task);
    dialog.setObjectName("PrintDialog");
    // One picture on one page: no selection, no page numbers.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
    // Limits the page range to the single page.
    dialog.setMinMax(1, 1);
    // The help button is added only when the dialog has a button box; without one the dialog runs
    // without help.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        help->setObjectName("1038");
        QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog,
                         [&dialog] { ShowHelpTopic(&dialog, QStringLiteral("PRINT")); });
    }
    // The dialog was built on the printer, so accepting it leaves the user's choices in that
    // printer.
    return dialog.exec() == QDialog::Accepted;
}

void PrintTaskPicture(TamskPaintTask* task)
{
    if (!task)
        return;
    TaskData& t = task->Task();
    if (!IsWellFormedImage(t.picture)) {
        ShowMessage(task, StrMemoryError);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, task);
    if (!AskPrinter(printer, task))
        return;

    // Each copy is a document of its own, so the printer is asked for one at a time.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    // Kept before the loop because begin overwrites the output name. Deriving from the current
    // name instead would turn copy 3 into "x-2-3.pdf".
    const QString outputName = printer.outputFileName();

    // The page shows what the window shows: a floating selection where it floats now,
    // typed text, and no hole under them.
    const ImageBuffer shown = VisiblePicture(t);
    if (!shown) {
        ShowMessage(task, StrMemoryError);
        return;
    }

    // The mouse grab keeps clicks away from other windows. Processing events without user input
    // lets the status window paint before the long work starts.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* status = new PrintStatusWindow(task, QFileInfo(t.fileName).fileName());
    status->show();
    status->grabMouse();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    PrintDocuments documents;
    // No finish callback is set, so a copy is complete once PrintPictureCopies ends its painter.
    documents.begin = [&](int copy) -> QPagedPaintDevice* {
        if (toFile)
            printer.setOutputFileName(PrintCopyFileName(outputName, copy));
        printer.setDocName(t.fileName);
        return &printer;
    };
    const PrintResult result = PrintPictureCopies(shown, copies, documents);

    status->releaseMouse();
    delete status;
    // Brings the task's window back to the front after the dialog and status window.
    if (QMdiSubWindow* sub = task->SubWindow()) {
        if (TamskPaint* frame = task->Frame())
            frame->Workspace()->setActiveSubWindow(sub);
        sub->raise();
    }
    QApplication::restoreOverrideCursor();
    // Any result other than PrintDone is passed on as the message to show.
    if (result != PrintDone)
        ShowMessage(task, result);
}

void InstallPrintCommand()
{
    TamskPaint::TaskCommandHandlers[CmdPrint] = PrintTaskPicture;
}
