#include "tools/FloatingWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

FloatingWindow::FloatingWindow(QWidget* frame, const QString& title)
    : QWidget(frame, Qt::Tool | Qt::FramelessWindowHint)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    caption_ = new QLabel(title, this);
    caption_->setObjectName("Caption");
    caption_->setStyleSheet("QLabel { background: palette(highlight); color: palette(highlighted-text); "
                            "padding: 2px 4px; font-weight: bold; }");
    caption_->installEventFilter(this);
    layout->addWidget(caption_);
    body_ = new QWidget(this);
    layout->addWidget(body_, 1);
    setStyleSheet("FloatingWindow { border: 1px solid palette(dark); }");
    setAttribute(Qt::WA_StyledBackground);
}

void FloatingWindow::SetTitle(const QString& title)
{
    caption_->setText(title);
    setWindowTitle(title);
}

QString FloatingWindow::Title() const
{
    return caption_->text();
}

int FloatingWindow::CaptionHeight() const
{
    return caption_->sizeHint().height();
}

bool FloatingWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != caption_)
        return QWidget::eventFilter(watched, e);
    auto* mouse = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            dragOffset_ = mouse->globalPosition().toPoint() - pos();
        } else if (mouse->button() == Qt::RightButton) {
            CaptionMenu(mouse->globalPosition().toPoint());
        }
        return true;
    case QEvent::MouseMove:
        if (dragging_)
            move(mouse->globalPosition().toPoint() - dragOffset_);
        return true;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton)
            Dock();
        return true;
    default:
        return QWidget::eventFilter(watched, e);
    }
}

void FloatingWindow::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (isVisible())
        Moved();
}
