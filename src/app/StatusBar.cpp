/*
 * Builds a fixed-layout status bar with swatches for the current task's paint, paper and fill
 * colours, a small button and a coordinate field. It also holds a hidden label, progress bar and
 * Cancel button for long work. Clicks on the swatches and on the small button are posted to the
 * frame as commands under the control's identifier. Refresh reads the current task's colours and
 * fill style into the swatches; it runs at construction and whenever the bar receives MsgStart.
 * The work widgets have their own methods to show, update in permille, switch to stopping and
 * hide, and Cancel emits CancelRequested.
 */
#include "app/StatusBar.h"

#include "app/Commands.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "document/TaskWindow.h"
#include "fills/FillStyle.h"

#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Children sit at fixed pixel positions, one pixel from the top and twelve tall inside the
// twenty-pixel bar.
constexpr int BarHeight = 20;
constexpr int ChildTop = 1;
constexpr int ChildHeight = 12;
constexpr int SmallButtonId = 505;

QColor FromColourValue(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Posted, as a WM_COMMAND from the bar's children reaches the frame.
void PostCommand(TamskPaint* frame, int id)
{
    // Queued, so the frame's command runs after the click handler has returned rather than inside
    // it.
    QMetaObject::invokeMethod(frame, [frame, id] { frame->Command(id); }, Qt::QueuedConnection);
}

} // namespace

TamskPaintSwatch::TamskPaintSwatch(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TamskPaintSwatch::ShowNothing()
{
    face_ = Face::Nothing;
    update();
}

void TamskPaintSwatch::ShowColour(std::uint32_t colour)
{
    face_ = Face::Colour;
    colour_ = FromColourValue(colour);
    update();
}

void TamskPaintSwatch::ShowImage(const QImage& image)
{
    face_ = Face::Image;
    image_ = image;
    update();
}

void TamskPaintSwatch::ShowWord(const QString& word)
{
    face_ = Face::Word;
    word_ = word;
    update();
}

void TamskPaintSwatch::paintEvent(QPaintEvent*)
{
    // Each face is drawn inside a one-pixel inset, which the shade panel then frames, sunken while
    // the button is held down. An image is drawn at its own size from the inset's top left.
    QPainter p(this);
    const QRect all = rect();
    const QRect inner = all.adjusted(1, 1, -1, -1);
    switch (face_) {
    case Face::Nothing:
    case Face::Word:
        p.fillRect(inner, palette().button());
        break;
    case Face::Colour:
        p.fillRect(inner, colour_);
        break;
    case Face::Image:
        p.drawImage(inner.topLeft(), image_);
        break;
    }
    if (face_ == Face::Word) {
        QFont bold("Arial");
        bold.setBold(true);
        // The word's pixel size follows the inset height but is never below 6: a 12-pixel swatch
        // has a 10-pixel inset and gets a 9-pixel font.
        bold.setPixelSize(std::max(inner.height() - 1, 6));
        p.setFont(bold);
        p.setPen(palette().buttonText().color());
        p.drawText(inner, Qt::AlignCenter, word_);
    }
    qDrawShadePanel(&p, all, palette(), isDown(), 1);
}

TamskPaintStatusBar::TamskPaintStatusBar(TamskPaint* frame) : QStatusBar(frame), frame_(frame)
{
    setObjectName("TamskPaintStatusBar");
    setFixedHeight(BarHeight);
    // The small control font, for every child.
    QFont small = font();
    small.setPixelSize(10);
    setFont(small);

    auto addStatic = [this](const char* text, int x) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setGeometry(x, ChildTop, 34, ChildHeight);
    };
    addStatic("Paint: ", 3);
    paintSwatch_ = AddSwatch(CmdColourPaint, 37, 20);
    addStatic("Paper: ", 61);
    paperSwatch_ = AddSwatch(CmdColourPaper, 95, 20);
    addStatic("Fill: ", 119);
    fillSwatch_ = AddSwatch(CmdColourFill, 153, 20);
    // Only the fill swatch has a context menu, and it opens only once a handler has been
    // installed.
    fillSwatch_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fillSwatch_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        if (FillTypeMenuHandler)
            FillTypeMenuHandler(frame_, fillSwatch_->mapToGlobal(at));
    });

    auto* small505 = new QToolButton(this);
    small505->setObjectName(QString::number(SmallButtonId));
    small505->setFocusPolicy(Qt::NoFocus);
    small505->setGeometry(185, ChildTop, 12, ChildHeight);
    connect(small505, &QToolButton::clicked, this, [this] { PostCommand(frame_, SmallButtonId); });
    smallButton_ = small505;

    coordinateField_ = new QLabel(this);
    coordinateField_->setObjectName(QString::number(StatusCoordinateField));
    coordinateField_->setGeometry(209, ChildTop, 220, ChildHeight);

    workText_ = new QLabel(this);
    workText_->setObjectName("WorkText");
    workText_->setGeometry(433, ChildTop, 160, ChildHeight);
    workText_->hide();
    workBar_ = new QProgressBar(this);
    workBar_->setObjectName("WorkProgress");
    workBar_->setGeometry(597, 2, 160, BarHeight - 4);
    // The bar counts in permille, to match the work's progress.
    workBar_->setRange(0, 1000);
    workBar_->setTextVisible(true);
    workBar_->hide();
    cancelButton_ = new QPushButton("Cancel", this);
    cancelButton_->setObjectName("WorkCancel");
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    cancelButton_->setGeometry(761, 1, 60, BarHeight - 2);
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, &TamskPaintStatusBar::CancelRequested);

    Refresh();
}

void TamskPaintStatusBar::ShowWork(const QString& text)
{
    // The bar shows no text while it cannot say how far the work is: the label says what runs.
    workText_->setText(text);
    workText_->setToolTip(text);
    workText_->show();
    // The bar starts busy until the first progress value arrives. The Cancel button is reset in
    // case an earlier piece of work left it disabled as Stopping.
    SetWorkProgress(-1);
    cancelButton_->setText("Cancel");
    cancelButton_->setEnabled(true);
    workBar_->show();
    cancelButton_->show();
}

void TamskPaintStatusBar::SetWorkProgress(int permille)
{
    // A range of 0 to 0 is the bar's busy look, for work that cannot say how far it is.
    if (permille < 0) {
        workBar_->setRange(0, 0);
        return;
    }
    workBar_->setRange(0, 1000);
    // Values past the top are clamped, so 1200 shows a full bar.
    workBar_->setValue(std::clamp(permille, 0, 1000));
}

void TamskPaintStatusBar::SetWorkCancelling()
{
    // Disabled so that a second press cannot ask again while the work winds down; ShowWork enables
    // it again.
    cancelButton_->setEnabled(false);
    cancelButton_->setText("Stopping");
}

void TamskPaintStatusBar::HideWork()
{
    workText_->hide();
    workBar_->hide();
    cancelButton_->hide();
}

TamskPaintSwatch* TamskPaintStatusBar::AddSwatch(int id, int x, int width)
{
    auto* swatch = new TamskPaintSwatch(this);
    swatch->setObjectName(QString::number(id));
    swatch->setGeometry(x, ChildTop, width, ChildHeight);
    connect(swatch, &QAbstractButton::clicked, this, [this, id] { PostCommand(frame_, id); });
    return swatch;
}

void TamskPaintStatusBar::Refresh()
{
    // With no workspace, or no current task, all three swatches go blank.
    TamskPaintTask* task = frame_->Workspace() ? frame_->CurrentTask() : nullptr;
    if (!task) {
        paintSwatch_->ShowNothing();
        paperSwatch_->ShowNothing();
        fillSwatch_->ShowNothing();
    } else {
        const TaskData& t = task->Task();
        paintSwatch_->ShowColour(TaskColourValue(t, t.paintColour));
        paperSwatch_->ShowColour(TaskColourValue(t, t.paperColour));
        ShowFillStyle(t);
    }
    smallButton_->update();
}

void TamskPaintStatusBar::ShowFillStyle(const TaskData& task)
{
    const int type = static_cast<int>(task.fillType);
    // An external fill shows a word instead of a rendering.
    if (type == FillExternal) {
        fillSwatch_->ShowWord("CGI");
        return;
    }
    if (type != FillSolid) {
        // The face inside the swatch's border, drawn one to one.
        const QRect r = fillSwatch_->rect().adjusted(1, 1, -1, -1);
        // Rendered at the inset's size, so it fills the face exactly: a 20 by 12 swatch gives an
        // 18 by 10 rendering.
        const ImageBuffer swatch = RenderFillStyle(TaskFillStyle(task), PixelRect{0, 0, r.width(), r.height()});
        const QImage image = ImageBufferToQImage(swatch);
        if (!image.isNull()) {
            fillSwatch_->ShowImage(image);
            return;
        }
    }
    // Solid, or a style that could not be drawn: the plain fill colour.
    fillSwatch_->ShowColour(TaskColourValue(task, task.fillColour));
}

bool TamskPaintStatusBar::event(QEvent* e)
{
    // MsgStart is consumed here as the refresh request; every other event goes to the base status
    // bar.
    if (IsWindowMessage(e, MsgStart)) {
        Refresh();
        return true;
    }
    return QStatusBar::event(e);
}
