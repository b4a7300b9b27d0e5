/*
 * Builds the two Convert strategy dialogs and the commands that use them. Each dialog shrinks the
 * picture to a sample once, at construction, and reconverts only that sample whenever a control
 * changes, so the preview never converts the full picture. AskConvertChoice matches a command to
 * its dialog, fills the dialog from Config and writes accepted values back. ConvertPicture then
 * runs the chosen conversion with no windows involved. RunConvertCommand joins the two under a
 * wait cursor, while RunConvertToNewWindow does the same for a task window, handing a picture that
 * IsLongWork flags to LongWork and opening the result in a new window when the job ends.
 */
#include "commands/ConvertDialogs.h"
#include "app/HelpWindow.h"

#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/LongWork.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "image/ColourConversion.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kMonoText = 12002;
constexpr int kPaletteText = 12001;
constexpr int kPreviewWidth = 280;
constexpr int kPreviewHeight = 210;
constexpr int kDitherMinimum = 1;
constexpr int kDitherMaximum = 128;

struct StrategyText {
    int id;
    const char* text;
};

constexpr StrategyText kMonoStrategies[] = {
    {MonoErrorDiffused, "Error-diffused dither"},
    {MonoBayer, "Bayer dither"},
    {MonoRemapped, "Remapped"},
};

constexpr StrategyText kPaletteStrategies[] = {
    {Palette256Dithered, "256-&color quantized (dithered)"},
    {Palette240FixedDithered, "240-c&olor quantized + Window fixed (dithered)"},
    {Palette256Remapped, "256-color &quantized (remapped)"},
    {Palette240FixedRemapped, "240-co&lor quantized + Window fixed (remapped)"},
    {PaletteOrthoDithered, "256-color o&rtho (dithered)"},
    {PaletteOrthoRemapped, "256-color or&tho (remapped)"},
    {PaletteCubeBayer, "256-color &Bayer dither"},
    {Palette16Bayer, "16-color B&ayer dither"},
    {Palette16Windows, "16-color &Windows (remapped)"},
};

// Each button's id in the group is its strategy value, so checkedId returns the strategy directly.
// If selected matches no entry, no button starts checked and checkedId gives -1, which the
// Strategy accessors pass through the normalising function.
QButtonGroup* AddStrategies(QWidget* owner, QVBoxLayout* layout, const StrategyText* begin, const StrategyText* end,
                            int selected)
{
    auto* group = new QButtonGroup(owner);
    for (const StrategyText* s = begin; s != end; ++s) {
        auto* button = new QRadioButton(QString::fromUtf8(s->text), owner);
        button->setObjectName(QString::number(s->id));
        group->addButton(button, s->id);
        layout->addWidget(button);
        if (s->id == selected)
            button->setChecked(true);
    }
    layout->addStretch(1);
    return group;
}

QLabel* NewPreview(QWidget* owner)
{
    auto* label = new QLabel(owner);
    label->setObjectName("preview");
    // The fixed size keeps the dialog from resizing as previews change, and the extra 4 pixels
    // surround a sample at its largest size.
    label->setFixedSize(kPreviewWidth + 4, kPreviewHeight + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

QLabel* NewText(QWidget* owner, const QString& text)
{
    auto* label = new QLabel(text, owner);
    label->setWordWrap(true);
    return label;
}

QDialogButtonBox* NewButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Help opens the "CONVERT" topic and leaves the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog, [dialog] { ShowHelpTopic(dialog, "CONVERT"); });
    return buttons;
}

// The QImage is kept in the dialog member so Preview() can return it. An empty result, or one
// ImageBufferToQImage cannot turn into an image, shows the memory-error string instead of a
// picture.
void ShowPreview(QLabel* label, QImage* store, const ImageBuffer& result)
{
    *store = result ? ImageBufferToQImage(result) : QImage();
    if (store->isNull())
        label->setText(LoadString(StrMemoryError));
    else
        label->setPixmap(QPixmap::fromImage(*store));
}

// Keeps the wait cursor up for the length of a conversion.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

ImageBuffer PreviewSample(const ImageBuffer& picture, int maxWidth, int maxHeight)
{
    if (!IsWellFormedImage(picture) || maxWidth < 1 || maxHeight < 1)
        return {};
    const std::uint8_t* src = picture.Data();
    const std::int64_t width = ImageWidth(src), height = ImageHeight(src);
    // A picture already within the bounds is duplicated, not resampled.
    if (width <= maxWidth && height <= maxHeight)
        return DuplicateBlock(picture);
    // Fit, keeping the proportions.
    std::int64_t w = maxWidth, h = height * maxWidth / width;
    if (h > maxHeight) {
        h = maxHeight;
        w = width * maxHeight / height;
    }
    // A very thin picture such as 10000x1 gives h=0; clamping to 1 keeps the sample non-empty.
    w = std::max<std::int64_t>(w, 1);
    h = std::max<std::int64_t>(h, 1);
    const int depth = ImageDepth(src);
    ImageBuffer sample;
    // 32-bit samples need no palette. Other depths copy the source palette so that copied pixel
    // values keep their colours.
    if (depth == 32) {
        sample = CreateImageBufferNoPalette(std::int32_t(w), std::int32_t(h), 32);
    } else {
        PaletteTriplets palette{};
        GetImagePalette(src, &palette);
        sample = CreateImageBuffer(std::int32_t(w), std::int32_t(h), &palette, depth);
    }
    if (!sample)
        return sample;
    // Nearest-pixel sampling through Get/SetImagePixel works for every depth, including packed
    // low-bit pixels.
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            SetImagePixel(sample.Data(), std::int32_t(x), std::int32_t(y),
                          GetImagePixel(src, std::int32_t(x * width / w), std::int32_t(y * height / h)));
    return sample;
}

ConvertMonoDialog::ConvertMonoDialog(QWidget* parent, const ImageBuffer& picture, int strategy, int brightness,
                                     int contrast)
    : QDialog(parent), sample_(PreviewSample(picture, kPreviewWidth, kPreviewHeight))
{
    setWindowTitle("Convert to Monochrome");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewText(this, LoadString(kMonoText)));

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* box = new QGroupBox("Strategy", this);
    auto* boxLayout = new QVBoxLayout(box);
    // The incoming strategy is normalised so that a stored value outside the list still checks a
    // button.
    strategies_ = AddStrategies(box, boxLayout, std::begin(kMonoStrategies), std::end(kMonoStrategies),
                                NormalisedMonoStrategy(strategy));
    left->addWidget(box);

    auto* form = new QFormLayout;
    brightness_ = new QSpinBox(this);
    brightness_->setObjectName(QString::number(ConvertBrightnessEdit));
    brightness_->setRange(kDitherMinimum, kDitherMaximum);
    // Clamping means a stored value of 0 starts at 1, and 200 starts at 128.
    brightness_->setValue(std::clamp(brightness, kDitherMinimum, kDitherMaximum));
    contrast_ = new QSpinBox(this);
    contrast_->setObjectName(QString::number(ConvertContrastEdit));
    contrast_->setRange(kDitherMinimum, kDitherMaximum);
    contrast_->setValue(std::clamp(contrast, kDitherMinimum, kDitherMaximum));
    form->addRow("&Brightness:", brightness_);
    form->addRow("&Contrast:", contrast_);
    left->addLayout(form);
    middle->addLayout(left);

    preview_ = NewPreview(this);
    middle->addWidget(preview_, 0, Qt::AlignTop);
    layout->addLayout(middle);
    layout->addWidget(NewButtons(this));

    // Any change to the strategy or either spin box reconverts the sample. The call after the
    // connections shows the first preview and sets the spin boxes' enabled state before the dialog
    // appears.
    connect(strategies_, &QButtonGroup::idClicked, this, [this] { UpdatePreview(); });
    connect(brightness_, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    connect(contrast_, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    UpdatePreview();
}

int ConvertMonoDialog::Strategy() const
{
    return NormalisedMonoStrategy(strategies_->checkedId());
}

int ConvertMonoDialog::Brightness() const
{
    return brightness_->value();
}

int ConvertMonoDialog::Contrast() const
{
    return contrast_->value();
}

void ConvertMonoDialog::UpdatePreview()
{
    // Brightness and contrast shape only the diffused dither; the spins stay
    // live for it alone.
    const bool diffused = Strategy() == MonoErrorDiffused;
    brightness_->setEnabled(diffused);
    contrast_->setEnabled(diffused);
    // The preview runs the same ConvertToMono the real command uses, but with no progress object.
    ShowPreview(preview_, &previewImage_, ConvertToMono(sample_, Strategy(), Brightness(), Contrast()));
}

ConvertPaletteDialog::ConvertPaletteDialog(QWidget* parent, const ImageBuffer& picture, int strategy)
    : QDialog(parent), sample_(PreviewSample(picture, kPreviewWidth, kPreviewHeight))
{
    setWindowTitle("Convert to Paletted Color");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewText(this, LoadString(kPaletteText)));

    auto* middle = new QHBoxLayout;
    auto* box = new QGroupBox("Strategy", this);
    auto* boxLayout = new QVBoxLayout(box);
    // As in the mono dialog, the stored strategy is normalised so that a button starts checked.
    strategies_ = AddStrategies(box, boxLayout, std::begin(kPaletteStrategies), std::end(kPaletteStrategies),
                                NormalisedPaletteStrategy(strategy));
    middle->addWidget(box);
    preview_ = NewPreview(this);
    middle->addWidget(preview_, 0, Qt::AlignTop);
    layout->addLayout(middle);
    layout->addWidget(NewButtons(this));

    connect(strategies_, &QButtonGroup::idClicked, this, [this] { UpdatePreview(); });
    UpdatePreview();
}

int ConvertPaletteDialog::Strategy() const
{
    return NormalisedPaletteStrategy(strategies_->checkedId());
}

void ConvertPaletteDialog::UpdatePreview()
{
    // A dithered strategy cannot take a mono picture: the preview says so as
    // the conversion will.
    ShowPreview(preview_, &previewImage_, ConvertToPaletted(sample_, Strategy()));
}

bool AskMonoStrategy(QWidget* parent, const ImageBuffer& picture, int* strategy, int* brightness, int* contrast)
{
    // exec runs the dialog modally. The out-parameters are written only on OK, so after Cancel
    // they still hold the caller's values.
    ConvertMonoDialog dialog(parent, picture, *strategy, *brightness, *contrast);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *strategy = dialog.Strategy();
    *brightness = dialog.Brightness();
    *contrast = dialog.Contrast();
    return true;
}

bool AskPaletteStrategy(QWidget* parent, const ImageBuffer& picture, int* strategy)
{
    ConvertPaletteDialog dialog(parent, picture, *strategy);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *strategy = dialog.Strategy();
    return true;
}

bool AskConvertChoice(QWidget* parent, const ImageBuffer& picture, int command, ConvertChoice* choice)
{
    *choice = ConvertChoice{command};
    switch (command) {
    // In ConvertPicture, 302 expands to true colour and 303 converts to grey; neither asks
    // anything.
    case 302:
    case 303:
        return true;
    case 304: {
        int strategy = int(Config.ToPaletteType);
        if (!AskPaletteStrategy(parent, picture, &strategy))
            return false;
        // The accepted choice goes back into Config before any conversion runs, so the next dialog
        // opens with it even if the conversion then fails.
        Config.ToPaletteType = std::uint32_t(strategy);
        choice->strategy = strategy;
        return true;
    }
    case 305: {
        int strategy = int(Config.ToMonoType);
        int brightness = int(Config.DitherBrightness);
        int contrast = int(Config.DitherContrast);
        if (!AskMonoStrategy(parent, picture, &strategy, &brightness, &contrast))
            return false;
        Config.ToMonoType = std::uint32_t(strategy);
        Config.DitherBrightness = std::uint32_t(brightness);
        Config.DitherContrast = std::uint32_t(contrast);
        *choice = ConvertChoice{command, strategy, brightness, contrast};
        return true;
    }
    default:
        // An unknown command returns false just as Cancel does; RunConvertCommand tells the two
        // apart by the command range.
        return false;
    }
}

ImageBuffer ConvertPicture(const ImageBuffer& picture, const ConvertChoice& choice, WorkProgress* progress)
{
    switch (choice.command) {
    case 302:
        return ExpandToTrueColour(picture);
    case 303:
        return ConvertToGrey(picture, progress);
    case 304:
        return ConvertToPaletted(picture, choice.strategy, progress);
    case 305:
        return ConvertToMono(picture, choice.strategy, choice.brightness, choice.contrast, progress);
    default:
        return {};
    }
}

ImageBuffer RunConvertCommand(QWidget* parent, const ImageBuffer& picture, int command, bool* cancelled)
{
    ConvertChoice choice;
    const bool chosen = AskConvertChoice(parent, picture, command, &choice);
    if (cancelled)
        *cancelled = !chosen && command >= 302 && command <= 305;
    if (!chosen)
        return {};
    // The wait cursor stays up until ConvertPicture returns, and the destructor restores it on
    // return.
    WaitCursor wait;
    return ConvertPicture(picture, choice);
}

namespace {

// The result opens as a new untitled document; the source window stays as it was.
void OpenConverted(TamskPaint* frame, QWidget* owner, ImageBuffer result)
{
    // An empty result means the conversion failed. The message is shown over the owner when one is
    // given, otherwise over the frame.
    if (!result) {
        ShowMessage(owner ? owner : frame, StrMemoryError);
        return;
    }
    // The copy gets a fresh document path. If the window cannot be made, the result is dropped
    // without a message.
    TamskPaintTask* copy = frame->CreateTaskWindow(frame->NewDocumentPath());
    if (!copy)
        return;
    TaskData& t = copy->Task();
    AttachPicture(t, std::move(result));
    // The new document has never been saved, so it starts marked as modified.
    t.modified = true;
    copy->UpdateTitle();
    copy->SizeTaskWindowToPicture();
    copy->UpdateScrollBars();
    // Frame-wide commands and the status bar are refreshed only once the new window exists.
    frame->UpdateDocumentCommands();
    frame->RefreshStatusBar();
}

} // namespace

void RunConvertToNewWindow(TamskPaintTask* task, int command)
{
    TamskPaint* frame = task ? task->Frame() : nullptr;
    // A task that is already busy gets no second conversion.
    if (!frame || !task->Task().picture || task->Busy())
        return;
    // Where a handler is installed, it runs before the picture is read, so both the dialog and the
    // conversion see its result.
    if (TamskPaintTask::CommitOverlayHandler)
        TamskPaintTask::CommitOverlayHandler(task);
    const ImageBuffer& picture = task->Task().picture;
    ConvertChoice choice;
    if (!AskConvertChoice(task, picture, command, &choice))
        return;
    if (!IsLongWork(picture)) {
        ImageBuffer result;
        {
            WaitCursor wait;
            result = ConvertPicture(picture, choice);
        }
        OpenConverted(frame, task, std::move(result));
        return;
    }
    // The shared pointer lets the worker lambda and the finishing lambda share one result after
    // this function has returned.
    auto result = std::make_shared<ImageBuffer>();
    // The source document takes no edits until the job has ended.
    const ImageBuffer* source = &picture;
    // These guards turn null if the frame or task is destroyed before the job ends. The finish
    // skips everything without a frame; a null task guard becomes a null owner, so messages go to
    // the frame.
    QPointer<TamskPaint> frameGuard(frame);
    QPointer<TamskPaintTask> taskGuard(task);
    LongWork::Start(frame, task, QStringLiteral("Converting"),
                    [result, source, choice](WorkProgress& progress) { *result = ConvertPicture(*source, choice, &progress); },
                    [result, frameGuard, taskGuard](bool cancelled) {
                        // A cancelled conversion opens nothing, even when it had finished.
                        if (cancelled || !frameGuard)
                            return;
                        // The result is moved out of the shared block into the new document rather
                        // than copied.
                        OpenConverted(frameGuard, taskGuard, std::move(*result));
                    });
}
