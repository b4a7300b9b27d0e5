// One picture on one page: the page orientation from its shape, the integer fit
// rule, centred on the printable area, each copy a document of its own.
#pragma once

#include "image/ImageBuffer.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>

class QPagedPaintDevice;

// Landscape for a picture wider than tall, portrait otherwise (a square included).
QPageLayout::Orientation PrintOrientation(int width, int height);

// Where the picture lands on a printable area of pageWidth x pageHeight device pixels:
// p = min(100 * PW / W, 100 * PH / H), size W * p / 100 by H * p / 100, centred.
struct PrintPlacement {
    int percent = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
PrintPlacement PlacePrintedPicture(int width, int height, int pageWidth, int pageHeight);

// A mono picture reduced to width x height keeping its black: each printed pixel is the
// AND of the picture's pixels it stands for, so thin black lines survive.
QImage ShrinkMonoBlackOnWhite(const QImage& mono, int width, int height);

// Where each copy goes. begin opens copy k (from 1) as a new document and returns its
// device, or null when the document cannot be started; finish (optional) is called once
// the copy's page is complete and says whether it was kept.
struct PrintDocuments {
    std::function<QPagedPaintDevice*(int copy)> begin;
    std::function<bool(int copy)> finish;
};

enum PrintResult { PrintDone = 0, PrintMemoryError = 6, PrintResourceError = 14 };

// Prints the picture once per copy, one page each, palettes kept. The first copy that
// cannot be started or finished ends the run: the copies after it are dropped.
PrintResult PrintPictureCopies(const ImageBuffer& picture, int copies, const PrintDocuments& documents);

// Output file of copy k: the name itself for the first copy, "NAME-k.pdf" after it.
QString PrintCopyFileName(const QString& path, int copy);

// A page size by its key or name ("A4", "Letter", "a3"), ignoring case.
bool PageSizeByName(const QString& name, QPageSize* size);

// The picture printed to PDF files as vexley-cli does: copies, the page size, the
// orientation from the picture's shape, no margins, 1200 dots per inch. Each file
// is written through a new file and renamed when complete.
PrintResult PrintPictureToPdf(const ImageBuffer& picture, const QString& path, const QString& title, int copies,
                              const QPageSize& pageSize);
