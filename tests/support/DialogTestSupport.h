// How the window tests answer the modal dialogs and message boxes the program opens: a
// watch looks for the next modal window of a type every 10 ms and acts on it.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Owns the watches still waiting; a test's cleanup drops them with DropDialogWatches, so
// a dialog that never came cannot be answered in the next test.
inline QObject& DialogWatches()
{
    static QObject watches;
    return watches;
}

inline void DropDialogWatches()
{
    qDeleteAll(DialogWatches().children());
}

// Runs the action on the next modal dialog of type T; the flag tells whether one came.
// The watch ends with its owner when no dialog came.
template <typename T>
std::shared_ptr<bool> OnNextDialog(QObject* owner, std::function<void(T*)> action)
{
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, seen] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *seen = true;
            action(dialog);
        }
    });
    timer->start();
    return seen;
}

template <typename T>
std::shared_ptr<bool> OnNextDialog(std::function<void(T*)> action)
{
    return OnNextDialog<T>(&DialogWatches(), std::move(action));
}

// Answers the next message box with the button; its text, or empty when none came.
inline std::shared_ptr<QString> AnswerMessage(QMessageBox::StandardButton button = QMessageBox::Ok)
{
    auto text = std::make_shared<QString>();
    OnNextDialog<QMessageBox>([text, button](QMessageBox* box) {
        *text = box->text();
        box->button(button)->click();
    });
    return text;
}

// Answers the next Open or Save dialog of type T with the path. The file view fills in on
// a worker thread and its selection, when it has one, wins over the typed name; so the
// selection is cleared and the answer repeated until the dialog has gone.
template <typename T>
void AnswerFileDialog(const QString& path)
{
    auto* timer = new QTimer(&DialogWatches());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d)
            return;
        for (QAbstractItemView* view : d->template findChildren<QAbstractItemView*>())
            if (view->selectionModel())
                view->selectionModel()->clear();
        if (auto* name = d->template findChild<QLineEdit*>("fileNameEdit"))
            name->setText(path);
        static_cast<QDialog*>(d)->accept();
        if (!d->isVisible()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

inline void Press(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// Holds Shift down for the program's key-state queries.
struct ShiftHeld {
    explicit ShiftHeld(QWidget* w) : window(w->windowHandle()) { QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier); }
    ~ShiftHeld() { QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier); }
    QWindow* window;
};
