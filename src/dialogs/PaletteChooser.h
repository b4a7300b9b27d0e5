// The palette chooser for palette pictures: a grid of the picture's palette with the index in
// hexadecimal and decimal.
#pragma once

#include "image/ImageBuffer.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;

// The 16 by 16 grid of a palette; entries past the palette's count are empty and cannot be chosen.
class PaletteGrid : public QWidget {
    Q_OBJECT
public:
    PaletteGrid(const PaletteTriplets& palette, int count, QWidget* parent = nullptr);

    int Index() const { return index_; }
    void SetIndex(int index);
    QSize sizeHint() const override;

signals:
    void IndexChanged(int index);
    void IndexActivated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int IndexAt(const QPoint& point) const;

    PaletteTriplets palette_;
    int count_;
    int index_ = 0;
};

// "Palette": true when an index below count was chosen; the index is untouched otherwise.
bool ChoosePaletteIndex(QWidget* owner, const PaletteTriplets& palette, int count, int* index);

class PaletteIndexDialog : public QDialog {
    Q_OBJECT
public:
    PaletteIndexDialog(const PaletteTriplets& palette, int count, int index, QWidget* parent = nullptr);
    int Index() const;

private:
    void ShowIndex(int index);
    void HexEdited(const QString& text);
    void DecEdited(const QString& text);

    PaletteGrid* grid_ = nullptr;
    QLineEdit* hexField_ = nullptr;
    QLineEdit* decField_ = nullptr;
    QLineEdit* editing_ = nullptr;
    int count_;
};
