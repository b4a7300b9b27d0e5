// The Open dialog with its preview pane, and the Save dialog with the format options.
#pragma once

#include "image/ImageBuffer.h"

#include <QFileDialog>
#include <QFrame>
#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

// The preview box (1500): the picture centred on a white field inside a sunken edge.
class PicturePreviewBox : public QFrame {
    Q_OBJECT
public:
    explicit PicturePreviewBox(QWidget* parent = nullptr);
    // Scales the picture to fit and shows it; none clears the box.
    void ShowPicture(const ImageBuffer& picture);
    const QImage& Shown() const { return shown_; }
    QSize sizeHint() const override { return {180, 180}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage shown_;
};

class OpenPictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit OpenPictureDialog(QWidget* parent = nullptr);
    // The file type chosen, 1-based.
    int TypeIndex() const;
    // Reads the file and updates the information text and the preview.
    void ShowPreview(const QString& path);
    QLabel* Information() const { return information_; }
    PicturePreviewBox* PreviewBox() const { return preview_; }

protected:
    void done(int result) override;

private:
    PicturePreviewBox* preview_ = nullptr;  // 1500
    QCheckBox* showPreview_ = nullptr;      // 1501
    QLabel* information_ = nullptr;         // 1502
    QString previewPath_;
};

class SavePictureDialog : public QFileDialog {
    Q_OBJECT
public:
    SavePictureDialog(const QString& documentPath, QWidget* parent = nullptr);
    int TypeIndex() const;
    // What choosing a type does: the option controls and the file name's extension follow it.
    void TypeChosen(int index);

private:
    QCheckBox* webpLossless_ = nullptr;  // 1510
    QSpinBox* webpQuality_ = nullptr;    // 1511
    QSpinBox* jpegQuality_ = nullptr;    // 1513
    QComboBox* jpegSubsample_ = nullptr; // 1514
};

// Runs the Open dialog in the open folder: the chosen path (the folder becomes the open
// folder, the type index is kept) or empty on Cancel.
QString AskOpenPicturePath(QWidget* owner);
// Runs the Save dialog on a document path: the chosen path or empty on Cancel.
QString AskSavePicturePath(QWidget* owner, const QString& documentPath);
