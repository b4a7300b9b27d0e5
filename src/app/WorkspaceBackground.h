// The workspace behind the task windows: the usual erase, a colour, or a
// picture placed, tiled or stretched as Setup chose (MDIClientBackground 0-15).
#pragma once

#include "image/ImageBuffer.h"

#include <QImage>
#include <QObject>
#include <cstdint>

class QMdiArea;
class QWidget;
class TamskPaint;

class WorkspaceBackground : public QObject {
    Q_OBJECT
public:
    // Paints the workspace's viewport from now on; owned by the workspace.
    explicit WorkspaceBackground(QMdiArea* workspace);

    // Forgets the picture, or the failure to read it, and repaints: the next
    // paint reads MDIClientImage again.
    void Reload();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool Paint(QWidget* viewport);
    // The picture as it goes on the screen, or null when it cannot be read.
    const QImage* ScreenPicture(std::uint32_t flattenOver);

    QMdiArea* workspace_;
    bool readTried_ = false;
    ImageBuffer picture_;
    bool pictureHasAlpha_ = false;
    QImage screenPicture_;
    std::uint32_t flattenedOver_ = 0;
};

WorkspaceBackground* InstallWorkspaceBackground(QMdiArea* workspace);
void ReloadWorkspaceBackground(QMdiArea* workspace);

// Command 54: Setup, then the background read again, the tool bar redrawn and,
// when a change needs it, the program closed.
void RunSetupCommand(TamskPaint* frame);
