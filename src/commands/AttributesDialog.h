// "Attributes": the canvas size of a picture and where the old picture sits in it.
#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLabel;
class TamskPaintTask;
class TypedSpinBox;

class AttributesDialog : public QDialog {
    Q_OBJECT
public:
    // The picture's size and bits per pixel, and the anchor (200 to 204) to start with.
    AttributesDialog(int width, int height, int bitsPerPixel, int anchor, QWidget* parent = nullptr);

    // The sizes as OK takes them: 1 for 0 or anything that is not a number, at most 32760.
    int NewWidth() const;
    int NewHeight() const;
    int Anchor() const { return anchor_; }

private:
    TypedSpinBox* width_ = nullptr;   // 101
    TypedSpinBox* height_ = nullptr;  // 102
    QLabel* colours_ = nullptr;       // 108
    QButtonGroup* anchors_ = nullptr; // 200 to 204
    int anchor_ = 200;
};

// A size field's text as the dialog takes it.
int AttributesSize(const QString& text);

// Command 301 on a task window: the dialog, then the canvas resized with an undo level.
void RunAttributesCommand(TamskPaintTask* task);
