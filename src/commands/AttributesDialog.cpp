#include "commands/AttributesDialog.h"

#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/StringTable.h"
#include "commands/Scaling.h"
#include "document/TaskWindow.h"
#include "files/NewFileDialog.h"
#include "files/OpenSaveRules.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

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

constexpr AnchorButton AnchorButtons[] = {
    {AnchorUpperLeft, "UpperLeft", 0, 0},  {AnchorUpperRight, "UpperRight", 0, 2}, {AnchorCenter, "Center", 1, 1},
    {AnchorLowerLeft, "LowerLeft", 2, 0},  {AnchorLowerRight, "LowerRight", 2, 2},
};

} // namespace

int AttributesSize(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < MinimumCanvasSize)
        return MinimumCanvasSize;
    return int(std::min<qint64>(value, MaximumCanvasSize));
}

AttributesDialog::AttributesDialog(int width, int height, int bitsPerPixel, int anchor, QWidget* parent)
    : QDialog(parent), anchor_(anchor)
{
    setObjectName("ImageAttributesBox");
    setWindowTitle("Attributes");
    if (anchor_ < AnchorUpperLeft || anchor_ > AnchorCenter)
        anchor_ = AnchorCenter;

    auto* fields = new QFormLayout;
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
    connect(anchors_, &QButtonGroup::idClicked, this, [this](int id) { anchor_ = id; });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // There is no manual to open the "ATTRIBUTES" topic in.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QApplication::beep(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(text);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int AttributesDialog::NewWidth() const
{
    return AttributesSize(QString::number(width_->TypedValue()));
}

int AttributesDialog::NewHeight() const
{
    return AttributesSize(QString::number(height_->TypedValue()));
}

void RunAttributesCommand(TamskPaintTask* task)
{
    if (!task || !task->Task().picture)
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
    if (!t.picture)
        return;
    PushUndo(t);
    const int newWidth = dialog.NewWidth(), newHeight = dialog.NewHeight();
    const CanvasOffset offset = AnchorOffset(dialog.Anchor(), width, height, newWidth, newHeight);
    ImageBuffer canvas = ResizeCanvas(t.picture, newWidth, newHeight, offset.dx, offset.dy, t.paperColour);
    if (!canvas) {
        ShowMessage(task, StrMemoryError);
    } else {
        t.picture = std::move(canvas);
        t.modified = true;
        task->UpdateScrollBars(t.view.scrollX, t.view.scrollY);
        task->FitTaskWindow();
        task->PictureChanged();
    }
    if (Config.UpdateDefaults)
        Config.ImageAttributesDirection = std::uint32_t(dialog.Anchor());
    if (TamskPaint* frame = task->Frame())
        frame->UpdateDocumentCommands();
}
