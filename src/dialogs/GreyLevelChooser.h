// The grey-level chooser that grey-scale pictures use in place of the colour dialog.
#pragma once

#include <QDialog>
#include <QWidget>

class QSpinBox;

// The 256 grey levels as a strip with a thumb under the current level; click, drag or the
// arrow keys move it.
class TamskPaintGreyLevelSelector : public QWidget {
    Q_OBJECT
public:
    explicit TamskPaintGreyLevelSelector(QWidget* parent = nullptr);

    int Level() const { return level_; }
    void SetLevel(int level);
    QSize sizeHint() const override;

signals:
    void LevelChanged(int level);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect StripRect() const;
    int LevelAt(int x) const;

    int level_ = 0;
};

// "Grey Level": true when a level 0 to 255 was chosen; the level is untouched otherwise.
bool ChooseGreyLevel(QWidget* owner, int* level);

class GreyLevelDialog : public QDialog {
    Q_OBJECT
public:
    GreyLevelDialog(int level, QWidget* parent = nullptr);
    int Level() const;

private:
    TamskPaintGreyLevelSelector* selector_ = nullptr;
    QSpinBox* field_ = nullptr;
};
