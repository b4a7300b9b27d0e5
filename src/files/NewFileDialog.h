// "New File": the size, type and background of a new picture, with the history of
// earlier choices.
#pragma once

#include "files/NewFilePicture.h"

#include <QDialog>
#include <QSpinBox>

class QComboBox;
class QPushButton;

// A spin field that takes any number typed into it: the range binds only the arrows,
// and the owner clamps the typed value when it reads it.
class TypedSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    // The typed text as a number, 0 when it is not one.
    qint64 TypedValue() const;
    void SetTypedValue(qint64 value);

protected:
    QValidator::State validate(QString& text, int& position) const override;
    int valueFromText(const QString& text) const override;
};

class NewFileDialog : public QDialog {
    Q_OBJECT
public:
    NewFileDialog(const NewFileRecord& record, QWidget* parent = nullptr);
    // The record as the fields hold it, sizes clamped to the spin range.
    NewFileRecord Record() const;

    void accept() override;

private:
    void TypeChosen(int index);
    void HistoryChosen(int index);
    void ChooseBackground();
    void ShowRecord();
    void ShowSwatch();
    void FillHistory();

    NewFileRecord record_;
    QComboBox* type_ = nullptr;       // 101
    TypedSpinBox* width_ = nullptr;   // 102
    TypedSpinBox* depth_ = nullptr;   // 103
    QPushButton* swatch_ = nullptr;   // 104
    QComboBox* history_ = nullptr;    // 12, when history lists are on
};

// The new-file history list.
QString NewFileHistoryPath();
