// "Convert to Monochrome" and "Convert to Paletted Color": the strategy of a
// conversion, with a live preview of the picture under the selected strategy,
// and the four Convert commands built on them.
#pragma once

#include "image/ImageBuffer.h"
#include "image/WorkProgress.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QSpinBox;
class TamskPaintTask;

// Control identifiers of the two dialogs.
enum ConvertDialogControl : int {
    ConvertBrightnessEdit = 105,
    ConvertContrastEdit = 106,
};

class ConvertMonoDialog : public QDialog {
    Q_OBJECT
public:
    ConvertMonoDialog(QWidget* parent, const ImageBuffer& picture, int strategy, int brightness, int contrast);

    int Strategy() const;
    int Brightness() const;
    int Contrast() const;
    QButtonGroup* Strategies() const { return strategies_; }
    QSpinBox* BrightnessSpin() const { return brightness_; }
    QSpinBox* ContrastSpin() const { return contrast_; }
    // The picture under the selected strategy as the preview shows it.
    const QImage& Preview() const { return previewImage_; }

private:
    void UpdatePreview();

    ImageBuffer sample_;
    QButtonGroup* strategies_ = nullptr;
    QSpinBox* brightness_ = nullptr;
    QSpinBox* contrast_ = nullptr;
    QLabel* preview_ = nullptr;
    QImage previewImage_;
};

class ConvertPaletteDialog : public QDialog {
    Q_OBJECT
public:
    ConvertPaletteDialog(QWidget* parent, const ImageBuffer& picture, int strategy);

    int Strategy() const;
    QButtonGroup* Strategies() const { return strategies_; }
    const QImage& Preview() const { return previewImage_; }

private:
    void UpdatePreview();

    ImageBuffer sample_;
    QButtonGroup* strategies_ = nullptr;
    QLabel* preview_ = nullptr;
    QImage previewImage_;
};

// The picture scaled down (nearest pixel) to fit within the size, at its own
// depth and palette; a picture that fits is copied as it is. None without memory.
ImageBuffer PreviewSample(const ImageBuffer& picture, int maxWidth, int maxHeight);

// Run the dialogs. The pointers bring the initial values (out-of-range ones
// are brought into range) and, on OK, take the choice; false on Cancel.
bool AskMonoStrategy(QWidget* parent, const ImageBuffer& picture, int* strategy, int* brightness, int* contrast);
bool AskPaletteStrategy(QWidget* parent, const ImageBuffer& picture, int* strategy);

// The Convert commands 302 to 305 on a picture: asks for the strategy where the
// command has one (from and back into ToMonoType, ToPaletteType,
// DitherBrightness and DitherContrast), converts under the wait cursor and
// returns the new picture. None with *cancelled set when the dialog was
// cancelled; none with it clear when memory ran out (the caller shows "Memory
// error"). The source picture is left as it was.
ImageBuffer RunConvertCommand(QWidget* parent, const ImageBuffer& picture, int command, bool* cancelled);

// A Convert command with its strategy as the dialogs chose it.
struct ConvertChoice {
    int command = 0;  // 302 to 305
    int strategy = 0;
    int brightness = 0;
    int contrast = 0;
};
// Asks for the strategy where the command has one (from and back into the settings
// as above); false on Cancel.
bool AskConvertChoice(QWidget* parent, const ImageBuffer& picture, int command, ConvertChoice* choice);
// The conversion alone, without windows or settings, for a worker; none when memory ran
// out or the progress was cancelled.
ImageBuffer ConvertPicture(const ImageBuffer& picture, const ConvertChoice& choice, WorkProgress* progress = nullptr);

// Commands 302 to 305 on a task window: the result opens in a new untitled window. A big
// picture is converted on a worker while its document takes no edits; a cancelled
// conversion opens nothing.
void RunConvertToNewWindow(TamskPaintTask* task, int command);
