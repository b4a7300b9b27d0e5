/*
 * The "Attributes" command sets a new canvas size and the corner or centre the old picture keeps
 * in it. AttributesDialog collects the two sizes and an anchor id. RunAttributesCommand commits
 * any floating fragment and turns the anchor into an offset with AnchorOffset. It then resizes the
 * canvas with ResizeCanvas, either at once or on a LongWork worker for big pictures. TakeCanvas
 * installs the result over a new undo level and returns the tool overlay.
 */
#include "commands/AttributesDialog.h"
#include "app/HelpWindow.h"

#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/LongWork.h"
#include "app/StringTable.h"
#include "commands/Scaling.h"
#include "document/TaskWindow.h"
#include "files/NewFileDialog.h"
#include "files/OpenSaveRules.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

const char* const ExplanatoryText =
    "If you change the Width or Depth values in this window, the pixel dimensions of your image will be altered. "
    "The image itself will not be resized. If you reduce the image dimensions, your picture will be cropped. If you "
    "increase them it will be matted into the current paper color. Use the following controls to specify where "
    "your image should be placed relative to the cropped or matted area.";

struct AnchorButton {
    int id;
    const char* label;
    int row, column;
};

// Five anchors placed on a 3 x 3 grid: the four corners and the middle cell.
constexpr AnchorButton AnchorButtons[] = {
    {AnchorUpperLeft, "UpperLeft", 0, 0},  {AnchorUpperRight, "UpperRight", 0, 2}, {AnchorCenter, "Center", 1, 1},
    {AnchorLowerLeft, "LowerLeft", 2, 0},  {AnchorLowerRight, "LowerRight", 2, 2},
};

} // namespace

int AttributesSize(const QString& text)
{
    bool ok = false;
    // Read as a 64-bit number, so very long digit strings are clamped instead of wrapping an int.
    const qint64 value = text.trimmed().toLongLong(&ok);
    // "0", "-5" or "abc" all give MinimumCanvasSize; "40000" is clamped to MaximumCanvasSize
    // below.
    if (!ok || value < MinimumCanvasSize)
        return MinimumCanvasSize;
    return int(std::min<qint64>(value, MaximumCanvasSize));
}

AttributesDialog::AttributesDialog(int width, int height, int bitsPerPixel, int anchor, QWidget* parent)
    : QDialog(parent), anchor_(anchor)
{
    setObjectName("ImageAttributesBox");
    setWindowTitle("Attributes");
    // An anchor id outside AnchorUpperLeft to AnchorCenter, such as a bad stored value, starts the
    // dialog centred.
    if (anchor_ < AnchorUpperLeft || anchor_ > AnchorCenter)
        anchor_ = AnchorCenter;

    auto* fields = new QFormLayout;
    // Width and depth fields are built the same way, each named by its id and limited to the
    // canvas size range.
    for (auto [field, id, value] : {std::tuple{&width_, 101, width}, std::tuple{&height_, 102, height}}) {
        *field = new TypedSpinBox(this);
        (*field)->setObjectName(QString::number(id));
        (*field)->setRange(MinimumCanvasSize, MaximumCanvasSize);
        (*field)->SetTypedValue(value);
    }
    fields->addRow("Width:", width_);
    fields->addRow("Depth:", height_);
    colours_ = new QLabel(ColourCountText(bitsPerPixel), this);
    colours_->setObjectName("108");
    fields->addRow("Colors:", colours_);

    auto* text = new QLabel(QString::fromUtf8(ExplanatoryText), this);
    text->setWordWrap(true);

    auto* grid = new QGridLayout;
    anchors_ = new QButtonGroup(this);
    anchors_->setExclusive(true);
    for (const AnchorButton& a : AnchorButtons) {
        auto* button = new QPushButton(QString::fromLatin1(a.label), this);
        button->setObjectName(QString::number(a.id));
        button->setCheckable(true);
        button->setChecked(a.id == anchor_);
        anchors_->addButton(button, a.id);
        grid->addWidget(button, a.row, a.column);
    }
    // The exclusive group keeps one button checked, and anchor_ follows the last click.
    connect(anchors_, &QButtonGroup::idClicked, this, [this](int id) { anchor_ = id; });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "ATTRIBUTES"); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(text);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int AttributesDialog::NewWidth() const
{
    // Goes through AttributesSize so the value the spin box returns gets the same clamping as
    // typed text.
    return AttributesSize(QString::number(width_->TypedValue()));
}

int AttributesDialog::NewHeight() const
{
    return AttributesSize(QString::number(height_->TypedValue()));
}

namespace {

// The new canvas replaces the picture, over an undo level pushed whether or not it could be made.
void TakeCanvas(TamskPaintTask* task, ImageBuffer canvas)
{
    TaskData& t = task->Task();
    // The undo level is pushed before the canvas is checked, so a failed resize still leaves one.
    PushUndo(t);
    if (!canvas) {
        ShowMessage(task, StrMemoryError);
    } else {
        t.picture = std::move(canvas);
        t.modified = true;
        task->UpdateScrollBars(t.view.scrollX, t.view.scrollY);
        task->FitTaskWindow();
        task->PictureChanged();
    }
    // Runs whether or not the canvas was taken, so the menu commands and tool overlay come back in
    // both cases.
    if (TamskPaint* frame = task->Frame())
        frame->UpdateDocumentCommands();
    ReturnToolOverlay(task);
}

} // namespace

void RunAttributesCommand(TamskPaintTask* task)
{
    // Nothing happens without a picture or while the task is busy with other work.
    if (!task || !task->Task().picture || task->Busy())
        return;
    std::int32_t width = 0, height = 0;
    int depth = 0;
    GetImageBufferInfo(task->Task().picture, &width, &height, &depth, nullptr);
    AttributesDialog dialog(width, height, depth, int(Config.ImageAttributesDirection), task);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A floating fragment goes down where it is before the canvas moves under it.
    if (TamskPaintTask::CommitOverlayHandler)
        TamskPaintTask::CommitOverlayHandler(task);
    TaskData& t = task->Task();
    // Checked again after committing the fragment, before the picture is used.
    if (!t.picture)
        return;
    // The anchor is saved as the next default only when defaults are being updated.
    if (Config.UpdateDefaults)
        Config.ImageAttributesDirection = std::uint32_t(dialog.Anchor());
    const int newWidth = dialog.NewWidth(), newHeight = dialog.NewHeight();
    // The offset is worked out from the old size and the new size, with the anchor chosen in the
    // dialog.
    const CanvasOffset offset = AnchorOffset(dialog.Anchor(), width, height, newWidth, newHeight);
    // Small pictures and small target sizes are resized at once, on this thread.
    if (!IsLongWork(t.picture) && !IsLongWork(newWidth, newHeight)) {
        TakeCanvas(task, ResizeCanvas(t.picture, newWidth, newHeight, offset.dx, offset.dy, t.paperColour));
        return;
    }
    // A big canvas is made on a worker; the picture changes, with its undo level, only
    // when the work was not cancelled.
    auto canvas = std::make_shared<ImageBuffer>();
    // The worker reads the task's picture through this pointer, and the result goes into the
    // shared buffer both lambdas hold.
    const ImageBuffer* source = &t.picture;
    const std::uint32_t paper = t.paperColour;
    QPointer<TamskPaintTask> guard(task);
    LongWork::Start(task->Frame(), task, QStringLiteral("Resizing the canvas"),
                    [canvas, source, newWidth, newHeight, offset, paper](WorkProgress& progress) {
                        *canvas = ResizeCanvas(*source, newWidth, newHeight, offset.dx, offset.dy, paper, &progress);
                    },
                    [canvas, guard](bool cancelled) {
                        // A cancelled run only returns the overlay, with no undo level. If the
                        // task window is gone, the guard is null and nothing runs.
                        if (cancelled && guard)
                            ReturnToolOverlay(guard);
                        else if (guard)
                            TakeCanvas(guard, std::move(*canvas));
                    });
}
