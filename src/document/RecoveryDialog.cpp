/*
 * Builds and runs the dialog that lists the copies a program that died left behind and asks
 * whether to recover, discard or keep them. ThumbnailIcon and DescribeCopy turn each RecoveryCopy
 * into one list row, and the constructor disables Recover when every copy is damaged. Each
 * button's handler stores the Choice before closing the dialog, and Ask resets that choice to
 * Later first, so closing any other way reports Later.
 */
#include "document/RecoveryDialog.h"

#include "files/SaveDocument.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Every thumbnail on a square of the same size, so the lines of text line up.
QIcon ThumbnailIcon(const RecoveryCopy& copy, const QStyle* style)
{
    // Two pixels wider than a thumbnail, so the frame drawn one pixel outside it still fits.
    QPixmap square(RecoveryThumbnailSize + 2, RecoveryThumbnailSize + 2);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // A damaged copy, or one whose sidecar gave no thumbnail, shows a warning icon at half the
    // thumbnail size, centred.
    if (copy.damaged || copy.info.thumbnail.isNull()) {
        const QIcon warning = style->standardIcon(QStyle::SP_MessageBoxWarning);
        const int side = RecoveryThumbnailSize / 2;
        painter.drawPixmap((square.width() - side) / 2, (square.height() - side) / 2, warning.pixmap(side, side));
    } else {
        const QImage& t = copy.info.thumbnail;
        const QRect at((square.width() - t.width()) / 2, (square.height() - t.height()) / 2, t.width(), t.height());
        painter.drawImage(at, t);
        painter.setPen(Qt::darkGray);
        // Shifting only the top-left corner makes the outline fall one pixel outside the picture
        // on all four sides.
        painter.drawRect(at.adjusted(-1, -1, 0, 0));
    }
    return QIcon(square);
}

} // namespace

QString RecoveryDialog::DescribeCopy(const RecoveryCopy& copy)
{
    // Local time with seconds, so copies taken close together can be told apart.
    const QString time = copy.info.modified.toLocalTime().toString("yyyy-MM-dd hh:mm:ss");
    if (copy.damaged)
        return QStringLiteral("%1\nDamaged: this copy can only be discarded\nCopy of %2").arg(copy.info.title, time);
    // With no title, the file name part of the path stands in.
    const QString name = copy.info.title.isEmpty() ? QFileInfo(copy.info.path).fileName() : copy.info.title;
    // Only a user-chosen name that is not an untitled name is shown as a location; anything else
    // reads "Never saved".
    const QString where = copy.info.named && !IsUntitledName(copy.info.path) ? copy.info.path
                                                                              : QStringLiteral("Never saved");
    return QStringLiteral("%1\n%2\nCopy of %3").arg(name, where, time);
}

RecoveryDialog::RecoveryDialog(const QList<RecoveryCopy>& copies, QWidget* parent) : QDialog(parent)
{
    setObjectName("RecoveryDialog");
    setWindowTitle("Recover unsaved pictures");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("Vexley did not close normally last time. These pictures had changes that were not "
                             "saved. Recover opens them as they were when the copy was made; save them to keep them.");
    intro->setWordWrap(true);
    layout->addWidget(intro);

    list_ = new QListWidget;
    list_->setIconSize(QSize(RecoveryThumbnailSize + 2, RecoveryThumbnailSize + 2));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSpacing(2);
    bool anyGood = false;
    for (const RecoveryCopy& copy : copies) {
        auto* item = new QListWidgetItem(ThumbnailIcon(copy, style()), DescribeCopy(copy), list_);
        if (copy.damaged)
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        item->setToolTip(copy.info.path);
        anyGood = anyGood || !copy.damaged;
    }
    // Tall enough for up to three rows: two copies give 2 * (96 + 10) + 8 = 220 pixels, and four
    // or more still ask for three rows and scroll.
    list_->setMinimumSize(520, std::min(3, int(copies.size())) * (RecoveryThumbnailSize + 10) + 8);
    layout->addWidget(list_, 1);

    auto* box = new QDialogButtonBox;
    buttons_[Recover] = box->addButton("&Recover", QDialogButtonBox::AcceptRole);
    buttons_[Discard] = box->addButton("&Discard", QDialogButtonBox::DestructiveRole);
    buttons_[Later] = box->addButton("&Later", QDialogButtonBox::RejectRole);
    buttons_[Later]->setToolTip("Keep the copies and ask again at the next start");
    // Damaged copies can only be discarded; with nothing to open, keeping is the safe default.
    buttons_[Recover]->setEnabled(anyGood);
    (anyGood ? buttons_[Recover] : buttons_[Later])->setDefault(true);
    // The loop relies on Recover, Discard and Later being consecutive enum values that also index
    // buttons_.
    for (int c = Recover; c <= Later; ++c)
        connect(buttons_[c], &QPushButton::clicked, this, [this, c] {
            choice_ = Choice(c);
            done(c == Later ? QDialog::Rejected : QDialog::Accepted);
        });
    layout->addWidget(box);
}

RecoveryDialog::Choice RecoveryDialog::Ask()
{
    // Reset before every showing, because only a button click overwrites it.
    choice_ = Later;
    exec();
    return choice_;
}

QPushButton* RecoveryDialog::Button(Choice choice) const
{
    return buttons_[choice];
}
