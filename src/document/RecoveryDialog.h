// "Recover unsaved pictures": the copies a program that died left behind, each with its
// thumbnail, its original path and the time of the copy.
#pragma once

#include "document/Recovery.h"

#include <QDialog>
#include <QList>

class QListWidget;
class QPushButton;

class RecoveryDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { Recover, Discard, Later };

    explicit RecoveryDialog(const QList<RecoveryCopy>& copies, QWidget* parent = nullptr);

    // Shows the dialog; Later when it is closed any other way.
    Choice Ask();
    Choice Chosen() const { return choice_; }

    QListWidget* List() const { return list_; }
    QPushButton* Button(Choice choice) const;

    // The lines shown for a copy.
    static QString DescribeCopy(const RecoveryCopy& copy);

private:
    QListWidget* list_ = nullptr;
    QPushButton* buttons_[3] = {};
    Choice choice_ = Later;
};
