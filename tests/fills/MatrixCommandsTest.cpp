// "Create matrix tile" and "Add matrix tile" from the rectangle selection's context
// menu, driven through the real frame, and the fill they lead to.
#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "document/TaskWindow.h"
#include "fills/FillStyle.h"
#include "fills/Matrix.h"
#include "fills/MatrixCommands.h"
#include "tools/FloodFill.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"
#include "support/FrameTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {

// Every pixel distinct, so a tile shows where it came from.
ImageBuffer Picture()
{
    ImageBuffer picture = CreateImageBuffer(60, 40, nullptr, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            SetImagePixel(picture.Data(), x, y, std::uint32_t(x) * 4 + std::uint32_t(y) * 0x0400 + 0x800000);
    return picture;
}

} // namespace

class MatrixCommandsTest : public QObject {
    Q_OBJECT

    TamskPaint* frame = nullptr;
    TamskPaintToolbox* box = nullptr;
    TamskPaintTask* task = nullptr;
    QStringList menus;     // the pop-ups seen, by their first item
    QStringList messages;  // the message boxes seen

    QWidget* Client() const { return task->viewport(); }
    QWidget* Overlay() const { return qobject_cast<QWidget*>(task->Task().overlay.data()); }

    // Selects (10,10)-(16,14) with Alt, so the picture keeps its pixels.
    void Select()
    {
        box->Command(ToolRectSelect);
        Send(Client(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
        QWidget* overlay = Overlay();
        QVERIFY(overlay);
        Send(overlay, QEvent::MouseMove, overlay->mapFrom(Client(), QPoint(16, 14)), Qt::NoButton, Qt::LeftButton,
             Qt::AltModifier);
        Send(overlay, QEvent::MouseButtonRelease, overlay->mapFrom(Client(), QPoint(16, 14)), Qt::LeftButton,
             Qt::NoButton, Qt::AltModifier);
        QCOMPARE(Overlay()->geometry(), QRect(10, 10, 6, 4));
    }

    // A right press on the fragment. The task's pop-up is closed; in the matrix menu the
    // item is chosen; message boxes are confirmed.
    void RightPress(const QString& item)
    {
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [this, item] {
            if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << m->text();
                m->accept();
                return;
            }
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || menu->actions().isEmpty())
                return;
            menus << menu->actions().front()->text();
            for (QAction* a : menu->actions())
                if (a->text() == item) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
        timer.start(20);
        Send(Overlay(), QEvent::MouseButtonPress, {2, 2}, Qt::RightButton, Qt::RightButton);
        // The message box, when any, comes from within the press.
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        OpenFrame(frame, box, task, Picture());
        InstallMatrixCommands();
        menus.clear();
        messages.clear();
    }

    void cleanup() { CloseFrame(frame); }

    void createMakesTheFragmentTheTileAndTheFillLaysIt()
    {
        Select();
        RightPress("Create matrix tile");
        QCOMPARE(menus.size(), 2);  // the task's pop-up, then the matrix items
        QCOMPARE(menus[1], QString("Create matrix tile"));
        const TaskData& t = task->Task();
        QCOMPARE(t.fillType, std::uint32_t(FillMatrix));
        QVERIFY(t.matrixTile);
        QCOMPARE(ImageWidth(t.matrixTile->Data()), 6);
        QCOMPARE(ImageHeight(t.matrixTile->Data()), 4);
        QCOMPARE(GetImagePixel(t.matrixTile->Data(), 1, 2), GetImagePixel(t.picture.Data(), 11, 12));

        // A flood fill of a plain picture lays the tile from the region's corner.
        ImageBuffer plain = CreateImageBuffer(20, 10, nullptr, 24);
        QVERIFY(FloodFillAt(plain, FillSettingsFromTask(t), 0, 0, 3, 3));
        for (const QPoint p : {QPoint(0, 0), QPoint(7, 5), QPoint(19, 9)})
            QCOMPARE(GetImagePixel(plain.Data(), p.x(), p.y()),
                     GetImagePixel(t.picture.Data(), 10 + p.x() % 6, 10 + p.y() % 4));
    }

    void addAppendsToAWriteableGroupButNotThePrimaryOne()
    {
        const QString primary = CurrentMatrixFilePath();
        QFile file(primary);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        Select();
        RightPress("Add matrix tile");
        QCOMPARE(messages, QStringList{MatrixAppendError});
        QCOMPARE(task->Task().fillType, std::uint32_t(FillMatrix));  // the tile is still made
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();

        Config.MatrixLibrary = "mine.mtx";
        QVERIFY(SaveMatrixFile(CurrentMatrixFilePath(), MatrixGroup(), true, false));
        messages.clear();
        RightPress("Add matrix tile");
        QVERIFY(messages.isEmpty());
        MatrixGroup group;
        QCOMPARE(LoadMatrixFile(CurrentMatrixFilePath(), &group), 1);
        QCOMPARE(group.tiles.size(), std::size_t(1));
        QCOMPARE(ImageWidth(group.tiles[0].Data()), 6);
    }

    void onlyTrueColourFragmentsThatFitAreOffered()
    {
        struct Case {
            int width, height, depth;
            bool offered;
        };
        for (const Case c : {Case{1, 1, 24, true}, Case{512, 512, 24, true}, Case{513, 4, 24, false},
                             Case{4, 513, 24, false}, Case{8, 8, 8, false}, Case{8, 8, 1, false}}) {
            const ImageBuffer fragment = CreateImageBuffer(c.width, c.height, nullptr, c.depth);
            QCOMPARE(FragmentCanBeMatrixTile(fragment), c.offered);
            QCOMPARE(CreateMatrixTile(task, fragment), c.offered);
        }
        // A palette picture's fragment gets only the task's pop-up.
        TamskPaintTask* const first = task;
        TamskPaintTask* palette = frame->CreateTaskWindow(frame->NewDocumentPath());
        AttachPicture(palette->Task(), CreateImageBuffer(40, 30, nullptr, 8));
        palette->SizeTaskWindowToPicture();
        task = palette;
        QApplication::processEvents();
        Select();
        RightPress("Create matrix tile");
        QCOMPARE(menus.size(), 1);
        QCOMPARE(palette->Task().fillType, 0u);

        // A true-colour fragment pasted into a grey picture is not taken either, even
        // when the command comes through the frame directly.
        TamskPaintTask* grey = frame->CreateTaskWindow(frame->NewDocumentPath());
        AttachPicture(grey->Task(), CreateImageBuffer(40, 30, nullptr, 8));
        grey->Task().imageKind = KindGreyScale;
        for (TamskPaintTask* each : {grey, first}) {
            frame->Workspace()->setActiveSubWindow(each->SubWindow());
            Fragment fragment;
            fragment.pixels = CreateImageBuffer(8, 8, nullptr, 24);
            fragment.rect = PixelRect{0, 0, 8, 8};
            QVERIFY(FloatFragment(each, std::move(fragment)));
            each->Task().fillType = FillSolid;
            frame->Command(CmdMatrixElement);
            QCOMPARE(each->Task().fillType, std::uint32_t(each == first ? FillMatrix : FillSolid));
        }
    }
};

QTEST_MAIN(MatrixCommandsTest)
#include "MatrixCommandsTest.moc"
