// The user guide: pages compiled into the program under ":/help", shown in one
// "Vexley Help" window that the Help items, the tool box's help click and the dialogs'
// Help buttons all reuse.
#pragma once

#include <QMainWindow>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QAction;
class QListWidget;
class QTextBrowser;

// The page of a topic. Topics are page names matched ignoring case ("GRADIENT" is
// gradient.html); the Setup sheet's "SETUP_<key>" topics share the Setup page; an empty
// or unknown topic gives the contents page.
QUrl HelpTopicUrl(const QString& topic);

// The topic a page URL shows ("brushtool" for qrc:/help/brushtool.html#tips).
QString HelpTopicOf(const QUrl& page);

// Every topic with a page of its own, in the order of the topic list: the contents page,
// then the pages in the order the contents page links them, then any page it does not link.
QStringList HelpTopics();

// The title of a topic's page, as its <title> gives it.
QString HelpTopicTitle(const QString& topic);

// The topic of tool 0 to 17 in tool box order; empty for any other number.
QString ToolHelpTopic(int tool);

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void ShowTopic(const QString& topic);
    QString CurrentTopic() const;

    QTextBrowser* Browser() const { return browser_; }
    QListWidget* TopicList() const { return topics_; }
    QAction* BackAction() const { return back_; }
    QAction* ForwardAction() const { return forward_; }
    QAction* ContentsAction() const { return contents_; }

    // Makes 'host' the window this one belongs to, keeping its place and visibility. A
    // modal dialog blocks every window but its own, so the guide lives under the dialog
    // that asked for it while that dialog runs, and goes back to the dialog's owner after.
    void Rehost(QWidget* host);

private:
    void PageShown(const QUrl& page);

    QTextBrowser* browser_ = nullptr;
    QListWidget* topics_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* contents_ = nullptr;
    QMetaObject::Connection hostFinished_;
};

// Opens the page of a topic in the help window, making the window on first use and
// bringing it to the front. 'owner' is the window that asks (the frame, a dialog) or null.
void ShowHelpTopic(QWidget* owner, const QString& topic);

// The help window once one has been opened, else null.
HelpWindow* CurrentHelpWindow();
