// The frame's tool bar: the command buttons, the zoom list and the blend-mode list.
#pragma once

#include <QPixmap>
#include <QToolBar>
#include <array>
#include <cstdint>

class QComboBox;
class QToolButton;
class TamskPaint;

// Command identifiers in bits 0-6, a gap after the button in bit 7; the row
// ends at the first identifier outside 50..64.
inline constexpr std::array<std::uint8_t, 10> ToolBarButtonTable = {58, 57, 50, 60, 51, 53 | 0x80, 54, 62, 55, 0};
// The tool tip of a button is this string number plus its command.
constexpr int ToolBarTipStringBase = 1651;

class TamskPaintBar : public QToolBar {
    Q_OBJECT
public:
    explicit TamskPaintBar(TamskPaint* frame);

    QComboBox* ZoomList() const { return zoomList_; }
    QComboBox* BlendList() const { return blendList_; }
    // The button of a command, or null.
    QToolButton* Button(int id) const;

protected:
    bool event(QEvent* e) override;

private:
    void AddButton(int id);
    void FollowAction(QToolButton* button, int id);
    void ApplyButtonStyle();

    TamskPaint* frame_;
    QComboBox* zoomList_ = nullptr;
    QComboBox* blendList_ = nullptr;
};

// Our drawing of a tool-bar command's face, at any size.
QPixmap CommandPixmap(int id, int size);
