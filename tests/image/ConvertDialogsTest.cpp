/*
 * Drives the convert dialogs and RunConvertCommand through Qt Test. Each check compares the
 * dialog's preview with the matching conversion function's output, shown as a QImage, as controls
 * change. Before a command opens a modal dialog, AnswerDialog queues a zero-delay timer; the timer
 * runs inside that dialog's event loop, can click a strategy button found by its object name, then
 * accepts or rejects. The global Config supplies the starting strategy, brightness and contrast,
 * and is written back only when a dialog is accepted.
 */
#include "app/Configuration.h"
#include "commands/ConvertDialogs.h"
#include "image/ColourConversion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {

ImageBuffer Gradient(int w, int h)
{
    ImageBuffer b = CreateImageBuffer(w, h, nullptr, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetImagePixel(b.Data(), x, y, (x * 255 / w) | (y * 255 / h) << 8 | ((x + y) % 256) << 16);
    return b;
}

QImage Shown(const ImageBuffer& result)
{
    return ImageBufferToQImage(result);
}

// Closes the next modal dialog with OK or Cancel once it is up.
void AnswerDialog(bool accept, int strategyToClick = 0)
{
    // This must be queued before the blocking call that opens the dialog, because the timer only
    // fires once that dialog's event loop runs.
    QTimer::singleShot(0, [accept, strategyToClick] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        if (strategyToClick) {
            // Strategy buttons are found by their id written as decimal text.
            auto* button = dialog->findChild<QAbstractButton*>(QString::number(strategyToClick));
            QVERIFY(button);
            button->click();
        }
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

class ConvertDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void monoPreviewFollowsTheControls()
    {
        const ImageBuffer picture = Gradient(60, 40);
        // As the checks below show, these arguments leave the dialog on MonoErrorDiffused with
        // brightness 1 and contrast 128.
        ConvertMonoDialog dialog(nullptr, picture, 999, 0, 500);
        QCOMPARE(dialog.windowTitle(), QString("Convert to Monochrome"));
        QCOMPARE(dialog.Strategy(), int(MonoErrorDiffused));
        QCOMPARE(dialog.Brightness(), 1);
        QCOMPARE(dialog.Contrast(), 128);
        QCOMPARE(dialog.Preview(), Shown(ConvertToMono(picture, MonoErrorDiffused, 1, 128)));

        // Setting the spin boxes updates the preview with no further call.
        dialog.ContrastSpin()->setValue(40);
        dialog.BrightnessSpin()->setValue(70);
        QCOMPARE(dialog.Preview(), Shown(ConvertToMono(picture, MonoErrorDiffused, 70, 40)));

        dialog.Strategies()->button(MonoBayer)->click();
        QCOMPARE(dialog.Strategy(), int(MonoBayer));
        QCOMPARE(dialog.Preview(), Shown(ConvertToMono(picture, MonoBayer, 70, 40)));
        dialog.Strategies()->button(MonoRemapped)->click();
        QCOMPARE(dialog.Preview(), Shown(ConvertToMono(picture, MonoRemapped, 70, 40)));
        QVERIFY(dialog.findChild<QSpinBox*>("105"));
        QVERIFY(dialog.findChild<QSpinBox*>("106"));
    }

    void palettePreviewShowsEachStrategy()
    {
        const ImageBuffer picture = Gradient(50, 30);
        ConvertPaletteDialog dialog(nullptr, picture, 104);
        QCOMPARE(dialog.windowTitle(), QString("Convert to Paletted Color"));
        QCOMPARE(dialog.Strategy(), 104);
        // Nine buttons, one for each id from 101 to 109.
        QCOMPARE(dialog.Strategies()->buttons().size(), 9);
        for (int s = 101; s <= 109; ++s) {
            dialog.Strategies()->button(s)->click();
            QCOMPARE(dialog.Strategy(), s);
            QCOMPARE(dialog.Preview(), Shown(ConvertToPaletted(picture, s)));
        }
    }

    void previewOfALargePictureIsScaledDown()
    {
        const ImageBuffer picture = Gradient(1000, 500);
        // The width limits the scale: 500 * 280 / 1000 = 140 rows. Sample (10, 7) reads source
        // pixel (35, 25).
        const ImageBuffer sample = PreviewSample(picture, 280, 210);
        QCOMPARE(ImageWidth(sample.Data()), 280);
        QCOMPARE(ImageHeight(sample.Data()), 140);
        QCOMPARE(GetImagePixel(sample.Data(), 10, 7), GetImagePixel(picture.Data(), 10 * 1000 / 280, 7 * 500 / 140));
        ConvertPaletteDialog dialog(nullptr, picture, 101);
        QCOMPARE(dialog.Preview().size(), QSize(280, 140));
    }

    void commandsUseAndKeepTheConfiguration()
    {
        const ImageBuffer picture = Gradient(40, 20);
        bool cancelled = true;
        // No answer is queued, so this command must finish without a modal dialog, and it sets
        // cancelled to false.
        ImageBuffer grey = RunConvertCommand(nullptr, picture, 303, &cancelled);
        QVERIFY(!cancelled);
        QCOMPARE(ClassifyImageKind(grey), KindGreyScale);

        // Accepting the dialog unchanged must give exactly ConvertToPaletted with the configured
        // strategy 106.
        Config.ToPaletteType = 106;
        AnswerDialog(true);
        ImageBuffer ortho = RunConvertCommand(nullptr, picture, 304, &cancelled);
        QVERIFY(!cancelled);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(ortho.Data()), int(ortho.Size())),
                 QByteArray(reinterpret_cast<const char*>(ConvertToPaletted(picture, 106).Data()), int(ortho.Size())));

        Config.ToMonoType = 101;
        Config.DitherBrightness = 30;
        Config.DitherContrast = 60;
        AnswerDialog(true, MonoBayer);
        ImageBuffer mono = RunConvertCommand(nullptr, picture, 305, &cancelled);
        // Accepting after clicking the Bayer button writes 102 back to the configuration;
        // brightness 30 and contrast 60 come from Config.
        QCOMPARE(Config.ToMonoType, 102u);
        QCOMPARE(ClassifyImageKind(mono), KindMono);
        QCOMPARE(Shown(mono), Shown(ConvertToMono(picture, MonoBayer, 30, 60)));

        // Rejecting returns an empty result and sets cancelled, and Config keeps 102 even though
        // another button was clicked.
        AnswerDialog(false, MonoRemapped);
        QVERIFY(!RunConvertCommand(nullptr, picture, 305, &cancelled));
        QVERIFY(cancelled);
        QCOMPARE(Config.ToMonoType, 102u);

        // A dithered strategy on a mono picture ends without a picture and without a cancel.
        Config.ToPaletteType = 101;
        AnswerDialog(true);
        QVERIFY(!RunConvertCommand(nullptr, mono, 304, &cancelled));
        QVERIFY(!cancelled);
    }
};

QTEST_MAIN(ConvertDialogsTest)
#include "ConvertDialogsTest.moc"
