/*
 * Paints the workspace's viewport from the Setup choices instead of its usual erase. A
 * WorkspaceBackground filters the viewport's paint events. Paint reads MDIClientBackground and
 * then fills with MDIClientColor, draws the MDIClientImage picture (at a corner, centred, tiled or
 * stretched), or declines so the workspace paints itself. ScreenPicture reads the file once and
 * caches it as a QImage, flattened over a colour when it has alpha. Reload drops both, so the next
 * paint starts over, and RunSetupCommand ties these to the Setup command.
 */
#include "app/WorkspaceBackground.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/SetupDialog.h"
#include "app/ToolBar.h"
#include "files/ImageFiles.h"

#include <QMdiArea>
#include <QPainter>
#include <QScrollBar>

namespace {

// Paint turns modes 9-15 into 2-8 by subtracting 7, so 9 is Centred and 15 is Stretched, each over
// the workspace's own colour.
enum BackgroundMode : std::uint32_t {
    BackgroundDefault = 0,
    BackgroundSolid = 1,
    BackgroundCentred = 2,
    BackgroundUpperLeft = 3,
    BackgroundLowerLeft = 4,
    BackgroundUpperRight = 5,
    BackgroundLowerRight = 6,
    BackgroundTiled = 7,
    BackgroundStretched = 8,
    // 9-15 repeat 2-8 over the workspace's own colour.
    BackgroundLast = 15,
};

// Colour values are 0x00BBGGRR: 0x0000FF80 gives red 0x80, green 0xFF and blue 0.
QColor FromColourValue(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The inverse of FromColourValue; alpha is dropped.
std::uint32_t ToColourValue(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

} // namespace

WorkspaceBackground::WorkspaceBackground(QMdiArea* workspace) : QObject(workspace), workspace_(workspace)
{
    setObjectName("WorkspaceBackground");
    // The filter goes on the viewport, since that is the widget the workspace paints.
    workspace->viewport()->installEventFilter(this);
    // Scrolling moves the pixels already drawn; a placed picture belongs to the
    // visible area, so draw it all again.
    for (QScrollBar* bar : {workspace->horizontalScrollBar(), workspace->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // Only picture modes repaint on scroll; Default (0) and Solid (1) skip it.
            if (Config.MDIClientBackground > BackgroundSolid)
                workspace_->viewport()->update();
        });
}

void WorkspaceBackground::Reload()
{
    // Clearing readTried_ is what makes ScreenPicture read the file again. The update asks for
    // that paint at once.
    readTried_ = false;
    picture_.Reset();
    screenPicture_ = QImage();
    workspace_->viewport()->update();
}

const QImage* WorkspaceBackground::ScreenPicture(std::uint32_t flattenOver)
{
    if (!readTried_) {
        // Read once; a failure is remembered until the next reload, silently.
        readTried_ = true;
        picture_ = ReadImageFile(Config.MDIClientImage);
        if (!IsWellFormedImage(picture_))
            picture_.Reset();
        // A depth above 24 bits per pixel is taken to carry alpha, and such a picture is flattened
        // over a colour before it is shown.
        pictureHasAlpha_ = picture_ && ImageDepth(picture_.Data()) > 24;
        screenPicture_ = QImage();
    }
    if (!picture_)
        return nullptr;
    // A flattened picture depends on the colour beneath it. A change of that colour, for example
    // switching between modes 2 and 9, rebuilds it. A picture without alpha is kept whatever the
    // colour.
    if (pictureHasAlpha_ && flattenedOver_ != flattenOver)
        screenPicture_ = QImage();
    if (screenPicture_.isNull()) {
        screenPicture_ = pictureHasAlpha_ ? ImageBufferToQImage(FlattenAlpha(picture_, flattenOver))
                                          : ImageBufferToQImage(picture_);
        flattenedOver_ = flattenOver;
    }
    // If the conversion fails, this call returns null. The next call tries again, because
    // screenPicture_ stays null.
    return screenPicture_.isNull() ? nullptr : &screenPicture_;
}

bool WorkspaceBackground::Paint(QWidget* viewport)
{
    const std::uint32_t mode = Config.MDIClientBackground;
    // Out-of-range modes are treated like the default: returning false lets the viewport paint
    // itself.
    if (mode == BackgroundDefault || mode > BackgroundLast)
        return false;
    const QRect client = viewport->rect();
    if (mode == BackgroundSolid) {
        QPainter(viewport).fillRect(client, FromColourValue(Config.MDIClientColor));
        return true;
    }

    const QColor workspaceColour = workspace_->background().color();
    // Modes 2-8 put the picture on the Setup colour, and modes 9-15 on the workspace's background
    // colour.
    const bool ownColour = mode <= BackgroundStretched;
    const std::uint32_t flattenOver = ownColour ? Config.MDIClientColor : ToColourValue(workspaceColour);
    const QImage* picture = ScreenPicture(flattenOver);
    // With no readable picture, the usual erase runs instead.
    if (!picture)
        return false;

    QPainter p(viewport);
    // A picture with alpha sits on the colour it was flattened over; others on the workspace's colour.
    p.fillRect(client, pictureHasAlpha_ ? FromColourValue(flattenOver) : workspaceColour);
    const int cw = client.width(), ch = client.height();
    const int pw = picture->width(), ph = picture->height();
    // Mode 10 becomes 3 and is drawn at the upper left over the workspace's colour. A picture
    // larger than the viewport gets negative offsets and loses its far edges. A 900 px wide
    // picture centred in 600 px starts at x = -150.
    switch (ownColour ? mode : mode - 7) {
    case BackgroundCentred:
        p.drawImage(QPoint((cw - pw) / 2, (ch - ph) / 2), *picture);
        break;
    case BackgroundUpperLeft:
        p.drawImage(QPoint(0, 0), *picture);
        break;
    case BackgroundLowerLeft:
        p.drawImage(QPoint(0, ch - ph), *picture);
        break;
    case BackgroundUpperRight:
        p.drawImage(QPoint(cw - pw, 0), *picture);
        break;
    case BackgroundLowerRight:
        p.drawImage(QPoint(cw - pw, ch - ph), *picture);
        break;
    case BackgroundTiled:
        // Tiles start at 0 and step by the picture's size until they pass the right and bottom
        // edges, so partial tiles cover the remainder.
        for (int y = 0; y <= ch; y += ph)
            for (int x = 0; x <= cw; x += pw)
                p.drawImage(QPoint(x, y), *picture);
        break;
    case BackgroundStretched:
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(client, *picture);
        break;
    default:
        break;
    }
    return true;
}

bool WorkspaceBackground::eventFilter(QObject* watched, QEvent* e)
{
    // Only the erase is ours; when this paints, the workspace's own fill is skipped.
    if (e->type() == QEvent::Paint && watched == workspace_->viewport())
        return Paint(workspace_->viewport());
    // Events other than the viewport's paint pass through untouched.
    return QObject::eventFilter(watched, e);
}

WorkspaceBackground* InstallWorkspaceBackground(QMdiArea* workspace)
{
    // The workspace is the parent, so the background is deleted with it.
    return new WorkspaceBackground(workspace);
}

void ReloadWorkspaceBackground(QMdiArea* workspace)
{
    // Found by type; a null workspace, or one without a background, is ignored.
    if (auto* background = workspace ? workspace->findChild<WorkspaceBackground*>() : nullptr)
        background->Reload();
}

void RunSetupCommand(TamskPaint* frame)
{
    bool restart = false;
    // The background is read again only when RunSetup returns true, but the tool bar restyles
    // whatever the outcome.
    if (RunSetup(frame, &restart))
        ReloadWorkspaceBackground(frame->Workspace());
    SendWindowMessage(frame->findChild<TamskPaintBar*>(), MsgRedrawButtons);
    // The exit is queued, so this call and Setup's chain finish before the frame starts closing.
    if (restart)
        QMetaObject::invokeMethod(frame, [frame] { frame->Command(CmdExit); }, Qt::QueuedConnection);
}
