/*
 * Checks the help guide. Each tool index and dialog name must map to a distinct page present in
 * the resources. Asked topics are matched loosely, with unknown ones showing the contents. Every
 * link must lead to a known page and anchor, and every page must be reachable from the contents.
 * One shared help window keeps a history and follows the modality of whichever widget asked for
 * it. ReadLinks parses each page with QTextDocument, so the links checked are those the browser
 * would see.
 */
#include "app/HelpWindow.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest>

namespace {

// The page's hrefs as written, which may be relative, and the anchor names it declares, used to
// check fragments of links into it.
struct PageLinks {
    QStringList hrefs;
    QSet<QString> anchors;
};

// What the browser sees of a page: its links and its named anchors.
PageLinks ReadLinks(const QString& topic)
{
    // HelpTopicUrl gives a qrc URL; putting ':' before its path gives the resource path QFile
    // opens.
    QFile file(HelpTopicUrl(topic).path().prepend(':'));
    // An unreadable page yields no links and no anchors, so any link to one of its anchors fails
    // the fragment check.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    PageLinks links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Each fragment carries one char format: a link shows as a non-empty anchorHref, and
            // named targets as anchorNames.
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.anchorHref().isEmpty())
                links.hrefs << format.anchorHref();
            for (const QString& name : format.anchorNames())
                links.anchors << name;
        }
    return links;
}

// Clicks a tool bar button of the guide through its window, as a user would, so that a
// modal dialog's blocking applies.
void ClickAction(HelpWindow* help, QAction* action)
{
    // The press is sent through the window handle so Qt's blocking of windows behind a modal
    // dialog applies. QAction::trigger would run the action regardless.
    QWidget* button = help->findChild<QToolBar*>("Navigation")->widgetForAction(action);
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, button->mapTo(help, button->rect().center()));
}

} // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT
private slots:
    void everyTopicTheProgramAsksForHasAPageOfItsOwn()
    {
        const QStringList tools = {"rectselecttool", "lassotool",    "wandtool",      "replacertool", "erasertool",
                                   "eyedroppertool", "zoomtool",     "pentool",       "brushtool",    "spraytool",
                                   "airbrushtool",   "linetool",     "rectangletool", "ellipsetool",  "polygontool",
                                   "floodtool",      "texttool",     "localundotool"};
        for (int tool = 0; tool < tools.size(); ++tool)
            QCOMPARE(ToolHelpTopic(tool), tools[tool]);
        // Indices outside the 18 tools give an empty topic.
        QVERIFY(ToolHelpTopic(-1).isEmpty());
        QVERIFY(ToolHelpTopic(18).isEmpty());

        // The dialogs ask in capitals.
        const QStringList dialogs = {"NEW",  "ATTRIBUTES", "CONVERT", "SETUP",     "COLORS",    "GRADIENT", "FOUNTAIN",
                                     "GRID", "SHADOW",     "TEXTURE", "TILE",      "SCRAPBOOK", "FAVORITES", "PRINT"};
        QSet<QString> pages;
        // contents and manual are added to the asked topics. Each must map to its own page, so the
        // set's size equals the number of topics.
        for (const QString& topic : tools + dialogs + QStringList{"contents", "manual"}) {
            const QUrl page = HelpTopicUrl(topic);
            QCOMPARE(HelpTopicOf(page), topic.toLower());
            QVERIFY2(QFile::exists(page.path().prepend(':')), qPrintable(topic));
            pages << page.path();
        }
        QCOMPARE(pages.size(), tools.size() + dialogs.size() + 2);
        // HelpTopics may list more pages than are asked for, but it lists contents first.
        QVERIFY(HelpTopics().size() >= pages.size());
        QCOMPARE(HelpTopics().first(), QString("contents"));
    }

    void topicsMatchIgnoringCaseAndUnknownOnesShowTheContents_data()
    {
        // Asked names are lowered, trimmed, and lose a .html suffix and any part after an
        // underscore. Anything that names no page, including a path leaving the help folder, shows
        // the contents.
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("mixed case") << "BrushTool" << "brushtool";
        QTest::newRow("blanks") << " gradient " << "gradient";
        QTest::newRow("file name") << "manual.html" << "manual";
        QTest::newRow("setup control") << "SETUP_UNDOLEVELMAXIMUM" << "setup";
        QTest::newRow("empty") << "" << "contents";
        QTest::newRow("unknown") << "nosuchtopic" << "contents";
        QTest::newRow("outside the folder") << "../help/manual" << "contents";
    }

    void topicsMatchIgnoringCaseAndUnknownOnesShowTheContents()
    {
        QFETCH(QString, asked);
        QFETCH(QString, shown);
        QCOMPARE(HelpTopicOf(HelpTopicUrl(asked)), shown);
    }

    void everyLinkLeadsToAPageAndEveryPageIsReachable()
    {
        const QStringList topics = HelpTopics();
        QHash<QString, PageLinks> links;
        for (const QString& topic : topics) {
            links[topic] = ReadLinks(topic);
            QVERIFY2(HelpTopicTitle(topic) != topic, qPrintable(topic + " has no title"));
        }
        for (const QString& topic : topics)
            for (const QString& href : links[topic].hrefs) {
                // Links resolve against the page's own URL. The target must stay in qrc, name a
                // listed topic by that topic's own path, and, if it has a fragment, hit an anchor
                // declared in that page.
                const QUrl target = HelpTopicUrl(topic).resolved(QUrl(href));
                const QString to = HelpTopicOf(target);
                const QString where = topic + ": " + href;
                QVERIFY2(target.scheme() == "qrc" && target.path() == HelpTopicUrl(to).path() && topics.contains(to),
                         qPrintable(where));
                QVERIFY2(!target.hasFragment() || links[to].anchors.contains(target.fragment()), qPrintable(where));
            }

        // Breadth-first walk from the contents: a topic is queued only when first reached, so each
        // page's links are read once.
        QSet<QString> reached{"contents"};
        QStringList queue{"contents"};
        while (!queue.isEmpty())
            for (const QString& href : links[queue.takeFirst()].hrefs) {
                const QString to = HelpTopicOf(QUrl(href));
                if (!reached.contains(to)) {
                    reached << to;
                    queue << to;
                }
            }
        for (const QString& topic : topics)
            QVERIFY2(reached.contains(topic), qPrintable(topic + " cannot be reached from the contents"));
    }

    void oneWindowFollowsTopicsWithHistory()
    {
        QWidget frame;
        ShowHelpTopic(&frame, "brushtool");
        HelpWindow* help = CurrentHelpWindow();
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), QString("Vexley Help"));
        QVERIFY(help->isVisible());
        QCOMPARE(help->CurrentTopic(), QString("brushtool"));
        QVERIFY(help->Browser()->toPlainText().contains("Soft brush"));
        QCOMPARE(help->TopicList()->currentItem()->data(Qt::UserRole).toString(), QString("brushtool"));

        ShowHelpTopic(&frame, "ZOOMTOOL");
        // A second request reuses the same window and adds to its history, which enables Back.
        QCOMPARE(CurrentHelpWindow(), help);
        QCOMPARE(help->CurrentTopic(), QString("zoomtool"));
        QVERIFY(help->BackAction()->isEnabled());
        help->BackAction()->trigger();
        QCOMPARE(help->CurrentTopic(), QString("brushtool"));
        QCOMPARE(help->TopicList()->currentItem()->data(Qt::UserRole).toString(), QString("brushtool"));
        help->ForwardAction()->trigger();
        QCOMPARE(help->CurrentTopic(), QString("zoomtool"));
        help->ContentsAction()->trigger();
        QCOMPARE(help->CurrentTopic(), QString("contents"));

        const QList<QListWidgetItem*> manual = help->TopicList()->findItems("Getting started", Qt::MatchExactly);
        QCOMPARE(manual.size(), 1);
        // Choosing an entry in the topic list also navigates; each item's user data holds its
        // topic.
        help->TopicList()->setCurrentItem(manual.first());
        QCOMPARE(help->CurrentTopic(), QString("manual"));

        // An unknown topic lands on the contents rather than leaving the current page.
        ShowHelpTopic(&frame, "no such topic");
        QCOMPARE(help->CurrentTopic(), QString("contents"));
    }

    void helpFromAModalDialogWorksWhileItRunsAndOutlivesIt()
    {
        QWidget frame;
        frame.show();
        ShowHelpTopic(&frame, "manual");
        HelpWindow* help = CurrentHelpWindow();
        QVERIFY(QTest::qWaitForWindowExposed(help));

        QDialog dialog(&frame);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The guide as the frame's window is blocked like any other.
        ClickAction(help, help->ContentsAction());
        QCOMPARE(help->CurrentTopic(), QString("manual"));

        // Asking from the dialog reparents the window to it, so the guide works while the dialog
        // is open.
        ShowHelpTopic(&dialog, "GRID");
        QCOMPARE(CurrentHelpWindow(), help);
        QCOMPARE(help->parentWidget(), &dialog);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(help->CurrentTopic(), QString("grid"));
        ClickAction(help, help->ContentsAction());
        QCOMPARE(help->CurrentTopic(), QString("contents"));

        // Closing the dialog hands the window back to the frame, still shown and on the same page.
        dialog.done(QDialog::Rejected);
        QCOMPARE(help->parentWidget(), &frame);
        QVERIFY(help->isVisible());
        QCOMPARE(help->CurrentTopic(), QString("contents"));
    }
};

QTEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
