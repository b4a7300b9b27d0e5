// What the window tests share: mouse events sent straight to a widget, and the
// frame with its tool box and one task window holding a picture.
#pragma once

#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "exchange/Clipboard.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QApplication>
#include <QMouseEvent>

inline void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

// A press, moves through the points and a release, all given in the client area. The
// press may make an overlay, which then takes the rest of the drag.
inline void Drag(QWidget* pressed, QWidget* client, const QList<QPoint>& points,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Send(pressed, QEvent::MouseButtonPress, pressed->mapFrom(client, points.front()), Qt::LeftButton, Qt::LeftButton,
         modifiers);
    QWidget* target = pressed;
    if (auto* task = qobject_cast<TamskPaintTask*>(client->parentWidget()))
        if (auto* overlay = qobject_cast<QWidget*>(task->Task().overlay.data()))
            target = overlay;
    for (const QPoint& p : points.mid(1))
        Send(target, QEvent::MouseMove, target->mapFrom(client, p), Qt::NoButton, Qt::LeftButton, modifiers);
    Send(target, QEvent::MouseButtonRelease, target->mapFrom(client, points.back()), Qt::LeftButton, Qt::NoButton,
         modifiers);
}

// A shown frame at the built-in configuration with the tools and the edit commands
// installed, a tool box, and a task window sized to the picture.
inline void OpenFrame(TamskPaint*& frame, TamskPaintToolbox*& box, TamskPaintTask*& task, ImageBuffer picture)
{
    ResetConfigurationToDefaults();
    Config.StartMaximized = 0;
    frame = new TamskPaint;
    frame->resize(900, 700);
    frame->show();
    InstallToolFramework();
    InstallClipboardCommands(frame);
    box = CreateToolBox(frame);
    task = frame->CreateTaskWindow(frame->NewDocumentPath());
    AttachPicture(task->Task(), std::move(picture));
    task->SizeTaskWindowToPicture();
    task->UpdateScrollBars();
    frame->UpdateDocumentCommands();
    QApplication::processEvents();
}

// Closes the frame without asking to save.
inline void CloseFrame(TamskPaint* frame)
{
    for (TamskPaintTask* t : frame->TaskWindows())
        t->Task().modified = false;
    delete frame;
}
