#include "app/Application.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/Migration.h"
#include "app/SetupDialog.h"
#include "app/StatusBar.h"
#include "collections/CollectionWindows.h"
#include "dialogs/ColourChooser.h"
#include "document/Autosave.h"
#include "document/DocumentProperties.h"
#include "exchange/Clipboard.h"
#include "app/StringTable.h"
#include "files/FileCommands.h"
#include "files/RecentFilesMenu.h"
#include "files/SaveDocument.h"
#include "fills/ExternalTexture.h"
#include "fills/FillCommands.h"
#include "fills/GridShadowDialogs.h"
#include "filters/FilterCommands.h"
#include "image/ImageBuffer.h"
#include "print/PrintCommand.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"
#include "tools/ToolIcons.h"
#include "tools/ToolSettingsWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>

namespace {

bool AskYesNo(const QString& question)
{
    return QMessageBox::question(nullptr, "Message", question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// Folders the program falls back on when the configuration leaves them empty.
void SetDefaultFolders()
{
    if (Config.OpenPath.isEmpty())
        Config.OpenPath = DocumentsPath("My Vexley 16 Documents") + "/";
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        Config.OpenToolPath.clear();
        Config.FavoritesDestination.clear();
        Config.DocumentFolder = "My Vexley 16 Documents";
        Config.ToolsFolder = "My Vexley 16 Tools";
        Config.FavoritesGalleryCurrent = "Vexley";
        QApplication::beep();
    }
    if (Config.OpenToolPath.isEmpty())
        Config.OpenToolPath = DocumentsPath("My Vexley 16 Tools") + "/";
    if (Config.FavoritesDestination.isEmpty())
        Config.FavoritesDestination = DocumentsPath("My Vexley 16 Documents");
    if (Config.MDIClientImage.isEmpty())
        Config.MDIClientImage = PicturesPath("Vexley 16 Background.bmp");
}

} // namespace

QSize ScreenDeviceSize(const QScreen* screen)
{
    if (!screen)
        return {};
    // A scale factor shrinks the logical size; the screen has as many pixels as ever.
    const qreal ratio = screen->devicePixelRatio();
    return {qRound(screen->size().width() * ratio), qRound(screen->size().height() * ratio)};
}

bool ScreenIsSuitable(QSize deviceSize, int colourDepth)
{
    return colourDepth > 8 && deviceSize.width() >= 800 && deviceSize.height() >= 600;
}

namespace {

// No exception ends the program from inside an event: what could not be allocated is
// the program's memory message, and the work that asked for it is dropped.
class VexleyApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            const QString text = dynamic_cast<const std::bad_alloc*>(&e) ? LoadString(StrMemoryError)
                                                                          : QString::fromLocal8Bit(e.what());
            QMetaObject::invokeMethod(
                this, [text] { QMessageBox::warning(nullptr, "Message", text); }, Qt::QueuedConnection);
            return false;
        }
    }
};

} // namespace

// The program's command line: --help, --version and the pictures to open.
void DescribeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription("Vexley, a paint program for raster pictures.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("pictures", "The pictures to open, as paths or file:// addresses.", "[picture...]");
}

QStringList CommandLinePictures(const QStringList& arguments)
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.parse(arguments);
    QStringList paths;
    for (const QString& argument : parser.positionalArguments()) {
        // A file manager hands over addresses for %U; the shell hands over paths.
        const QUrl url(argument);
        paths << (url.isLocalFile() ? url.toLocalFile() : argument);
    }
    return paths;
}

int RunVexley(int argc, char** argv)
{
    QCoreApplication::setApplicationName("Vexley");
    QCoreApplication::setApplicationVersion(VEXLEY_VERSION);
    QCoreApplication::setOrganizationName("Tamsk");
    {
        // --help, --version and unknown options print and exit before any window
        // system is needed, so they answer in a terminal without a display.
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        parser.process(core);
    }
    VexleyApplication app(argc, argv);
    // Matches the window to the desktop file (the app id on Wayland).
    QGuiApplication::setDesktopFileName("vexley");
    app.setWindowIcon(ToolIcon(8));
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    MigratePreviousVersion(AskYesNo);

    // Ctrl held at start offers the just-installed configuration.
    bool reset = false;
    if ((QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) && AskYesNo(LoadString(9002))) {
        reset = true;
        QApplication::beep();
    }

    TamskPaint frame(reset);
    LoadDocumentProperties();
    // Written once every task window has gone and been remembered.
    QObject::connect(&frame, &QObject::destroyed, [] { SaveDocumentProperties(); });
    SetDefaultFolders();
    frame.UpdateDocumentCommands();

    for (const QString& path : CommandLinePictures(app.arguments()))
        frame.QueueCommandLinePath(path);

    frame.show();
    if (Config.StartMaximized)
        frame.showMaximized();

    if (!ScreenIsSuitable(ScreenDeviceSize(QGuiApplication::primaryScreen()), ScreenColourDepth())) {
        ShowMessage(&frame, 12000);
        return 0;
    }
    InstallToolFramework();
    SetupDialog::ChooseColourHandler = [](QWidget* owner, std::uint32_t& colour) { return ChooseColour(owner, &colour); };
    CreateToolBox(&frame);
    CreateToolSettingsWindow(&frame);
    InstallFileCommands(&frame);
    // Saves of a program that was killed half-way left temporary files beside their pictures.
    QStringList pictureFolders{Config.OpenPath};
    for (const RecentFile& recent : RecentFiles())
        pictureFolders << QFileInfo(recent.path).path() + '/';
    RemoveStaleTemporaryFilesAtStart(pictureFolders);
    InstallClipboardCommands(&frame);
    InstallGridAndShadowCommands();
    // After the shadows: Shift+Shadows pins and unpins.
    InstallCollectionCommands(&frame);
    InstallFillStyleCommands();
    // CGI textures come from a library of their own; without it the rest works on.
    if (!ExternalTextureAvailable())
        if (auto* bar = qobject_cast<TamskPaintStatusBar*>(frame.statusBar())) {
            bar->CoordinateField()->setText("CGI textures unavailable");
            bar->CoordinateField()->setToolTip(ExternalTextureMissingMessage());
        }
    // The filter library: the Filters pop-up of the Image menu, Adjust and the Darkroom.
    InstallFilterCommands(&frame);
    InstallPrintCommand();
    // Recovery copies of modified pictures, and the offer of those a program that died left.
    InstallAutosave(&frame);
    return app.exec();
}
