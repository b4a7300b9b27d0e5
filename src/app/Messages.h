// The private messages windows send each other. Each is a QEvent whose type
// is the message number, carrying the two message arguments.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdint>

enum MessageNumber : int {
    MsgStart = 1125,          // overlay: start; Tool Settings: tool changed; status bar: refresh; frame: open
    MsgFocusControl = 1126,   // frame: focus control 10 of the active task window
    MsgUpdateCommands = 1127, // task window: recompute enabled commands
    MsgFrameMoved = 1139,     // tool box, Tool Settings: move by the frame's delta
    MsgRedrawButtons = 1145,  // tool bar: redraw the buttons after Setup
    MsgZoomChanged = 1224,    // overlay: old and new zoom index
    MsgResized = 1225,        // overlay: fit to the picture area again
    MsgScrolled = 1226,       // overlay: the task window scrolled
    MsgTextChanged = 1227,    // overlay: a text setting changed
    MsgColourChanged = 1228,  // overlay, Tool Settings: slot and colour
    MsgModified = 1229,       // task window: the picture changed
    MsgBrushChanged = 1230,   // overlay: rebuild the stamp
    MsgCommit = 1231,         // selection overlay: paste down
    MsgSelectTool = 1232,     // tool box: make this the current tool
    MsgOpenPicture = 1234,    // frame: open a picture as a new document
    MsgClearModified = 1235,  // task window: the picture was saved
};

class WindowMessage : public QEvent {
public:
    WindowMessage(int number, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
        : QEvent(static_cast<QEvent::Type>(number)), wParam(wParam), lParam(lParam) {}
    int Number() const { return static_cast<int>(type()); }
    std::intptr_t wParam;
    std::intptr_t lParam;
};

// Delivered at once, like a sent message.
inline bool SendWindowMessage(QObject* to, int number, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
{
    if (!to)
        return false;
    WindowMessage message(number, wParam, lParam);
    return QCoreApplication::sendEvent(to, &message);
}

// Queued, like a posted message.
inline void PostWindowMessage(QObject* to, int number, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
{
    if (to)
        QCoreApplication::postEvent(to, new WindowMessage(number, wParam, lParam));
}

inline bool IsWindowMessage(const QEvent* e, int number)
{
    return static_cast<int>(e->type()) == number;
}
