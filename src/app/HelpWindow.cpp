/*
 * Finds the help pages in the ":/help/" resource folder, turns loose topic names into page URLs
 * and orders the topic list, then keeps one shared help window that pairs that list with a text
 * browser. A click in the list calls ShowTopic, and every page change the browser reports calls
 * PageShown, which moves the list to match without firing it again. ShowHelpTopic makes the window
 * on first use, holding it in a QPointer, and rehosts it under the asking window. It then shows
 * and raises it. Rehost moves it to a dialog while that dialog runs and back to the dialog's owner
 * afterwards.
 */
#include "app/HelpWindow.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>

#include <array>

namespace {

// PagePath joins this prefix, the topic and ".html", so "brushtool" gives ":/help/brushtool.html".
constexpr char PageFolder[] = ":/help/";
constexpr char ContentsTopic[] = "contents";
constexpr char SetupTopic[] = "setup";

// Tool box order.
constexpr std::array<const char*, 18> ToolTopics = {
    "rectselecttool", "lassotool",   "wandtool",    "replacertool",  "erasertool",    "eyedroppertool",
    "zoomtool",       "pentool",     "brushtool",   "spraytool",     "airbrushtool",  "linetool",
    "rectangletool",  "ellipsetool", "polygontool", "floodtool",     "texttool",      "localundotool",
};

QPointer<HelpWindow> theHelpWindow;

QString PagePath(const QString& topic)
{
    return QString::fromLatin1(PageFolder) + topic + QStringLiteral(".html");
}

QUrl PageUrl(const QString& topic)
{
    // Prefixing "qrc" gives "qrc:/help/<topic>.html", the URL form that the browser loads from
    // resources.
    return QUrl(QStringLiteral("qrc") + PagePath(topic));
}

bool HasPage(const QString& topic)
{
    // A topic is a plain page name: nothing that could climb out of the folder.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9_]+$"));
    // The pattern is checked before the file, so names such as "../x" or "a.b" fail without any
    // file lookup.
    return plain.match(topic).hasMatch() && QFileInfo::exists(PagePath(topic));
}

QString PageText(const QString& topic)
{
    QFile file(PagePath(topic));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QUrl HelpTopicUrl(const QString& topic)
{
    // Example: " Gradient.HTML " becomes "gradient.html", then chop(5) removes ".html" to leave
    // "gradient".
    QString name = topic.trimmed().toLower();
    if (name.endsWith(QStringLiteral(".html")))
        name.chop(5);
    if (HasPage(name))
        return PageUrl(name);
    // Reached only when no page has this name, so a "setup_" topic with a page of its own still
    // gets that page.
    if (name.startsWith(QStringLiteral("setup_")))
        return PageUrl(QString::fromLatin1(SetupTopic));
    return PageUrl(QString::fromLatin1(ContentsTopic));
}

QString HelpTopicOf(const QUrl& page)
{
    // The fragment is not part of the path, so "/help/brushtool.html" loses its folder and ".html"
    // to give "brushtool".
    return QFileInfo(page.path()).completeBaseName();
}

QStringList HelpTopics()
{
    QStringList pages;
    for (const QString& file : QDir(QString::fromLatin1(PageFolder)).entryList({QStringLiteral("*.html")}, QDir::Files))
        pages << QFileInfo(file).completeBaseName();

    // The contents topic comes first. Links follow in the order they appear in the contents page,
    // counting only links to pages that exist and skipping repeats.
    QStringList topics{QString::fromLatin1(ContentsTopic)};
    static const QRegularExpression link(QStringLiteral("href=\"([a-z0-9_]+)\\.html"));
    for (auto m = link.globalMatch(PageText(QString::fromLatin1(ContentsTopic))); m.hasNext();) {
        const QString topic = m.next().captured(1);
        if (pages.contains(topic) && !topics.contains(topic))
            topics << topic;
    }
    // Pages the contents page never links come last, in sorted order.
    pages.sort();
    for (const QString& page : pages)
        if (!topics.contains(page))
            topics << page;
    return topics;
}

QString HelpTopicTitle(const QString& topic)
{
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    const QRegularExpressionMatch m = title.match(PageText(topic));
    // An unreadable page or one with no <title> is listed under its topic name.
    return m.hasMatch() ? m.captured(1).trimmed() : topic;
}

QString ToolHelpTopic(int tool)
{
    // Only indexes 0 to 17 fall inside the table of 18 names.
    if (tool < 0 || tool >= static_cast<int>(ToolTopics.size()))
        return QString();
    return QString::fromLatin1(ToolTopics[static_cast<std::size_t>(tool)]);
}

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName("VexleyHelp");
    setWindowTitle("Vexley Help");
    // Closing only hides it: the next Help keeps the history. It never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName("Page");
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);

    topics_ = new QListWidget(this);
    topics_->setObjectName("Topics");
    // Each item shows the page title but keeps the topic name under Qt::UserRole, which both the
    // list handler and PageShown compare.
    for (const QString& topic : HelpTopics()) {
        auto* item = new QListWidgetItem(HelpTopicTitle(topic), topics_);
        item->setData(Qt::UserRole, topic);
    }
    connect(topics_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The current item is null when the list loses its selection, for example after
        // setCurrentRow(-1).
        if (item)
            ShowTopic(item->data(Qt::UserRole).toString());
    });

    auto* split = new QSplitter(this);
    split->addWidget(topics_);
    split->addWidget(browser_);
    // Extra width goes to the page, not to the topic list.
    split->setStretchFactor(1, 1);
    split->setSizes({220, 640});
    setCentralWidget(split);

    auto* bar = addToolBar("Navigation");
    bar->setObjectName("Navigation");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "&Back");
    back_->setShortcut(QKeySequence::Back);
    back_->setEnabled(false);
    forward_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "&Forward");
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    contents_ = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), "&Contents");
    contents_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(contents_, &QAction::triggered, this, [this] { ShowTopic(QString::fromLatin1(ContentsTopic)); });
    // Back and Forward stay enabled only while the browser has history in that direction.
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    // This fires for list clicks, links, Back, Forward and Contents alike, so PageShown sees every
    // page change.
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::PageShown);

    resize(880, 640);
}

void HelpWindow::ShowTopic(const QString& topic)
{
    const QUrl page = HelpTopicUrl(topic);
    // Asking again for the page already shown leaves it, and its history, untouched.
    if (page != browser_->source())
        browser_->setSource(page);
}

QString HelpWindow::CurrentTopic() const
{
    return HelpTopicOf(browser_->source());
}

void HelpWindow::PageShown(const QUrl& page)
{
    // The list follows the page, whichever way it was reached.
    const QString topic = HelpTopicOf(page);
    // Without the blocker, moving the current row would fire currentItemChanged and call ShowTopic
    // again.
    const QSignalBlocker block(topics_);
    for (int i = 0; i < topics_->count(); ++i)
        if (topics_->item(i)->data(Qt::UserRole).toString() == topic) {
            topics_->setCurrentRow(i);
            topics_->scrollToItem(topics_->item(i));
            return;
        }
    // A page that is not in the list leaves no row selected.
    topics_->setCurrentRow(-1);
}

void HelpWindow::Rehost(QWidget* host)
{
    // This drops the link to an earlier dialog, so that dialog's end can no longer move the
    // window.
    disconnect(hostFinished_);
    if (host != parentWidget()) {
        const QRect place = geometry();
        const bool shown = isVisible();
        // Passing its own flags keeps it a window of its own. Changing the parent hides a widget,
        // so the place and visibility are put back afterwards.
        setParent(host, windowFlags());
        setGeometry(place);
        if (shown)
            show();
    }
    if (auto* dialog = qobject_cast<QDialog*>(host)) {
        // The owner is held as a QPointer, so an owner deleted before the dialog ends gives
        // Rehost(nullptr).
        QPointer<QWidget> owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        hostFinished_ = connect(dialog, &QDialog::finished, this, [this, owner] { Rehost(owner); });
    }
}

void ShowHelpTopic(QWidget* owner, const QString& topic)
{
    QWidget* host = owner ? owner->window() : nullptr;
    // When the help window itself asks, it keeps its current host rather than becoming its own
    // parent.
    if (host == theHelpWindow)
        host = theHelpWindow->parentWidget();
    if (!theHelpWindow) {
        theHelpWindow = new HelpWindow(nullptr);
        theHelpWindow->Rehost(host);
        if (host)
            theHelpWindow->move(host->frameGeometry().center() - theHelpWindow->rect().center());
    } else {
        theHelpWindow->Rehost(host);
    }
    theHelpWindow->ShowTopic(topic);
    theHelpWindow->show();
    theHelpWindow->raise();
    theHelpWindow->activateWindow();
}

HelpWindow* CurrentHelpWindow()
{
    return theHelpWindow;
}
