// Print (113): the task window's picture on one page through the print dialog.
#pragma once

class QPrinter;
class TamskPaintTask;

// Sets the printer up before the dialog: the first printer the system lists, or
// a PDF file beside the document when there is none; the orientation from the
// picture's shape.
void PreparePrinter(QPrinter& printer, TamskPaintTask* task);
// Runs the print dialog over the task window; false when the user cancels.
bool AskPrinter(QPrinter& printer, TamskPaintTask* task);
// The whole command: dialog, status window, every copy, the message on failure.
void PrintTaskPicture(TamskPaintTask* task);

void InstallPrintCommand();
