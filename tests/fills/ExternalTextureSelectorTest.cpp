// Fill type 4 through the real frame: choosing "&CGI" opens the library's selector;
// what is chosen there is kept in the library's settings file and is what the fill
// paints; Cancel keeps nothing.
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "fills/ExternalTexture.h"
#include "fills/FillCommands.h"
#include "fills/FillStyle.h"
#include "support/FrameTestSupport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>

namespace {

// White makes the 50×40 24-bit picture that each test opens. It fills only the pixel area after
// PixelDataOffset(24) with 0xFF. The length is the padded row length from StrideFor times 40 rows,
// so every pixel is white.
ImageBuffer White()
{
    ImageBuffer picture = CreateImageBuffer(50, 40, nullptr, 24);
    std::memset(picture.Data() + PixelDataOffset(24), 0xFF, std::size_t(StrideFor(24, 50)) * 40);
    return picture;
}

// The buffers are compared byte for byte, header included. The buffer `a` must also be non-empty,
// so a failed render never counts as equal to anything.
bool SamePixels(const ImageBuffer& a, const ImageBuffer& b)
{
    return a && a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

} // namespace

// OpenFrame sets frame, box and task in init, and CloseFrame closes the frame in cleanup, so each
// test works on a fresh frame holding the white picture.
class ExternalTextureSelectorTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;

    // Runs work on the selector once it is up, then presses the button.
    void WithSelector(const std::function<void(QDialog*)>& work, QDialogButtonBox::StandardButton button)
    {
        bool seen = false;
        // The single-shot timer is queued before Command runs. It fires inside the selector's
        // modal loop, because Command does not return until the dialog is closed. A failed QVERIFY
        // in this lambda only leaves the lambda, which is why `seen` is checked afterwards.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QString("CgiTextureSelector"));
            seen = true;
            work(dialog);
            dialog->findChild<QDialogButtonBox*>()->button(button)->click();
        });
        frame->Command(CmdFillExternal);
        // If the selector never became the active modal widget, or had the wrong object name, the
        // button was never clicked and this check fails the test.
        QVERIFY(seen);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // HOME and both XDG variables point into the temporary directory before the library is
        // loaded, so the settings file these tests read and delete lives there.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        // The library is loaded once for the whole run, from the candidate paths in the list.
        QVERIFY(LoadExternalTextureLibrary({VEXLEY_TEXTURE_MODULE}));
    }

    void init()
    {
        // Each test starts with no stored settings, which is what lets cancelKeepsNothing check
        // that the file is absent.
        QFile::remove(ExternalTextureSettingsPath());
        OpenFrame(frame, box, task, White());
        InstallFillStyleCommands();
    }

    void cleanup() { CloseFrame(frame); }

    void chosenMaterialIsKeptAndPainted()
    {
        WithSelector(
            [](QDialog* dialog) {
                auto* list = dialog->findChild<QListWidget*>("MaterialList");
                QVERIFY(list);
                // Every material has its preview.
                for (int i = 0; i < list->count(); ++i)
                    QVERIFY(!list->item(i)->icon().isNull());
                const auto bricks = list->findItems("Brick", Qt::MatchExactly);
                QCOMPARE(bricks.size(), 1);
                list->setCurrentItem(bricks.front());
                auto* width = dialog->findChild<QSpinBox*>("BrickWidth");
                QVERIFY(width);
                width->setValue(30);
                // Processing events lets the selector redraw its preview after the width change,
                // before the check on the Preview label's pixmap.
                QApplication::processEvents();
                QVERIFY(!dialog->findChild<QLabel*>("Preview")->pixmap().isNull());
            },
            QDialogButtonBox::Ok);
        // Ok sets the active task's fill type to FillExternal.
        QCOMPARE(task->Task().fillType, std::uint32_t(FillExternal));

        QFile file(ExternalTextureSettingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The stored file uses CRLF line ends. It opens with a [CGI] section naming the chosen
        // material, followed by a section for that material holding its parameters, with the Brick
        // key in hexadecimal.
        QVERIFY(text.startsWith("[CGI]\r\nMaterial=Brick\r\n"));
        QVERIFY(text.contains("\r\n[Brick]\r\nBrick=0x"));
        QVERIFY(text.contains("\r\nBrickWidth=30\r\n"));

        // The task's fill rendered over 0,0,50,40 must match a direct render with BrickWidth=30.
        // It must also differ from a render with 48, which shows the chosen width is the one in
        // use.
        const ImageBuffer painted = RenderFillStyle(TaskFillStyle(task->Task()), {0, 0, 50, 40});
        QVERIFY(SamePixels(painted, RenderExternalTexture(50, 40, "Material=Brick\nBrickWidth=30")));
        QVERIFY(!SamePixels(painted, RenderExternalTexture(50, 40, "Material=Brick\nBrickWidth=48")));
    }

    void cancelKeepsNothing()
    {
        WithSelector(
            [](QDialog* dialog) {
                auto* list = dialog->findChild<QListWidget*>("MaterialList");
                // Selecting the last row makes a change in the selector, so the Cancel check
                // covers a choice being discarded, not just an empty session.
                list->setCurrentRow(list->count() - 1);
            },
            QDialogButtonBox::Cancel);
        // Cancel leaves no settings file at all.
        QVERIFY(!QFile::exists(ExternalTextureSettingsPath()));
    }
};

QTEST_MAIN(ExternalTextureSelectorTest)
#include "ExternalTextureSelectorTest.moc"
