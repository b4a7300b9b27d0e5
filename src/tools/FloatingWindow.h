// A frameless floating window of the frame with a caption strip of its own:
// window managers do not report caption clicks, and Xvfb has no manager at all.
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

class FloatingWindow : public QWidget {
    Q_OBJECT
public:
    FloatingWindow(QWidget* frame, const QString& title);
    void SetTitle(const QString& title);
    QString Title() const;
    QWidget* Body() const { return body_; }
    int CaptionHeight() const;

protected:
    // Right click in the caption; double click in the caption docks.
    virtual void CaptionMenu(QPoint globalPos) = 0;
    virtual void Dock() = 0;
    // The window moved by the user or by the frame: remember its place.
    virtual void Moved() {}
    bool eventFilter(QObject* watched, QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    QLabel* caption_;
    QWidget* body_;
    QPoint dragOffset_;
    bool dragging_ = false;
};
