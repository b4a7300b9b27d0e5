// The frame's status bar: the paint, paper and fill swatches, a small button
// and the text field where the tools write their readouts.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QStatusBar>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TamskPaint;
struct TaskData;

// An owner-drawn swatch: a plain colour, a fill picture, a word, or only the
// button face when no task window is open.
class TamskPaintSwatch : public QAbstractButton {
    Q_OBJECT
public:
    explicit TamskPaintSwatch(QWidget* parent);

    void ShowNothing();
    void ShowColour(std::uint32_t colour);  // 0x00BBGGRR
    void ShowImage(const QImage& image);
    void ShowWord(const QString& word);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    enum class Face { Nothing, Colour, Image, Word } face_ = Face::Nothing;
    QColor colour_;
    QImage image_;
    QString word_;
};

class TamskPaintStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TamskPaintStatusBar(TamskPaint* frame);

    // Field 504.
    QLabel* CoordinateField() const { return coordinateField_; }
    // Shows the current task window's colours and fill style (message 1125).
    void Refresh();

    // Long work on a worker: a progress bar (permille, or -1 while unknown) and a
    // Cancel button, shown from start to end.
    void ShowWork(const QString& text);
    void SetWorkProgress(int permille);
    // Cancel was pressed: the button waits for the worker to stop.
    void SetWorkCancelling();
    void HideWork();
    QProgressBar* WorkBar() const { return workBar_; }
    QPushButton* CancelButton() const { return cancelButton_; }

signals:
    void CancelRequested();

public:

    // The fill-type pop-up of the fill swatch comes from the fills layer.
    static inline std::function<void(TamskPaint*, QPoint globalPos)> FillTypeMenuHandler;

protected:
    bool event(QEvent* e) override;

private:
    TamskPaintSwatch* AddSwatch(int id, int x, int width);
    void ShowFillStyle(const TaskData& task);

    TamskPaint* frame_;
    TamskPaintSwatch* paintSwatch_ = nullptr;
    TamskPaintSwatch* paperSwatch_ = nullptr;
    TamskPaintSwatch* fillSwatch_ = nullptr;
    QAbstractButton* smallButton_ = nullptr;
    QLabel* coordinateField_ = nullptr;
    QLabel* workText_ = nullptr;
    QProgressBar* workBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
