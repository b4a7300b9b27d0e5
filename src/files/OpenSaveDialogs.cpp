/*
 * Builds Qt's non-native file dialogs for opening and saving pictures, each with a side pane added
 * as a new column of the dialog's grid layout. The Open dialog reads the current or typed file and
 * shows its size and colour information. When the Preview box is checked, it also shows a
 * flattened, scaled copy in a PicturePreviewBox. The Save dialog carries WebP and JPEG option
 * controls that write Config as soon as they change, and TypeChosen keeps them and the file name's
 * extension in step with the chosen filter. AskOpenPicturePath and AskSavePicturePath run the
 * dialogs modally and keep the chosen 1-based type index in Config.
 */
#include "files/OpenSaveDialogs.h"

#include "app/Configuration.h"
#include "commands/Scaling.h"
#include "files/ImageFiles.h"
#include "files/OpenSaveRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QTreeView>
#include <QHeaderView>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// These are 1-based filter positions; TypeChosen treats index FileTypeCount as the all-files
// entry.
constexpr int AllFilesIndex = FileTypeCount;
constexpr int JpegIndex = 1;
constexpr int WebpIndex = 7;

int ClampTypeIndex(std::uint32_t index)
{
    // A stored index of 0 becomes 1, and one past the list becomes FileTypeCount, so the result
    // always names a filter.
    return int(std::clamp<std::uint32_t>(index, 1, FileTypeCount));
}

// Our own panes go to the right of the dialog's widgets.
void AddSidePane(QFileDialog* dialog, QWidget* pane)
{
    // The pane gets a new last column that spans every existing row. When the layout is not a
    // grid, the pane is only parented to the dialog and not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    // The names take the room the other columns leave, and those show in full.
    if (auto* details = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

int TypeIndexOf(const QFileDialog* dialog)
{
    // indexOf gives -1 for an unknown filter, which makes index 0, and that falls back to 1.
    const int index = int(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) + 1;
    return index > 0 ? index : 1;
}

} // namespace

PicturePreviewBox::PicturePreviewBox(QWidget* parent) : QFrame(parent)
{
    setObjectName("1500");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumSize(120, 120);
}

void PicturePreviewBox::ShowPicture(const ImageBuffer& picture)
{
    // A null buffer empties the image. Conversion happens here once, so paintEvent only draws.
    shown_ = picture ? ImageBufferToQImage(picture) : QImage();
    update();
}

void PicturePreviewBox::paintEvent(QPaintEvent* e)
{
    {
        // The painter is scoped so that it ends before QFrame::paintEvent opens its own painter to
        // draw the sunken edge.
        QPainter painter(this);
        const QRect inside = contentsRect();
        painter.fillRect(inside, Qt::white);
        if (!shown_.isNull()) {
            // The picture is centred; for example a 100-pixel-wide box with an 80-pixel picture
            // gives x = 10. A picture larger than the box has its offset clamped to 0 and is cut
            // off by the clip.
            const int x = std::max((inside.width() - shown_.width()) / 2, 0);
            const int y = std::max((inside.height() - shown_.height()) / 2, 0);
            painter.setClipRect(inside);
            painter.drawImage(inside.topLeft() + QPoint(x, y), shown_);
        }
    }
    QFrame::paintEvent(e);
}

OpenPictureDialog::OpenPictureDialog(QWidget* parent) : QFileDialog(parent)
{
    setObjectName("OpenPictureDialog");
    // Without the non-native dialog, the side pane and the child widgets found by name would not
    // exist.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle("Open");
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    // Opening starts on every picture file; the chosen type is still remembered for saving.
    const QStringList filters = FileDialogFilters();
    setNameFilters(filters);
    selectNameFilter(filters.last());
    // Only an existing folder is used; otherwise the dialog keeps Qt's starting folder.
    if (!Config.OpenPath.isEmpty() && QFileInfo(Config.OpenPath).isDir())
        setDirectory(Config.OpenPath);

    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    preview_ = new PicturePreviewBox(pane);
    showPreview_ = new QCheckBox("&Preview", pane);
    showPreview_->setObjectName("1501");
    showPreview_->setChecked(Config.ShowFileOpenPreview != 0);
    information_ = new QLabel(pane);
    information_->setObjectName("1502");
    information_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label is four lines tall to hold PreviewInformation's four lines, so the pane does not
    // change height as text appears.
    information_->setMinimumHeight(information_->fontMetrics().lineSpacing() * 4);
    column->addWidget(preview_, 1);
    column->addWidget(showPreview_);
    column->addWidget(information_);
    AddSidePane(this, pane);

    connect(this, &QFileDialog::currentChanged, this, &OpenPictureDialog::ShowPreview);
    // A typed name selects its file without making it current: preview it as well.
    if (auto* name = findChild<QLineEdit*>("fileNameEdit"))
        connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
            // The typed text is taken relative to the folder shown. Comparing with previewPath_
            // skips rereading a file that is already previewed.
            const QString path = directory().filePath(text);
            if (!text.isEmpty() && path != previewPath_ && QFileInfo(path).isFile())
                ShowPreview(path);
        });
    resize(860, 500);
    // Toggling the box rereads the last previewed path, so the picture appears or goes without
    // choosing the file again.
    connect(showPreview_, &QCheckBox::toggled, this, [this](bool on) {
        Config.ShowFileOpenPreview = on ? 1 : 0;
        ShowPreview(previewPath_);
    });
}

int OpenPictureDialog::TypeIndex() const
{
    return TypeIndexOf(this);
}

void OpenPictureDialog::ShowPreview(const QString& path)
{
    // A path longer than 260 characters is ignored, and whatever preview was there stays.
    if (path.size() > 260)
        return;
    previewPath_ = path;
    // A folder or a missing file gives an empty buffer, which clears both the text and the
    // picture.
    ImageBuffer picture = QFileInfo(path).isFile() ? ReadImageFile(path) : ImageBuffer();
    if (!picture) {
        information_->clear();
        preview_->ShowPicture({});
        return;
    }
    std::int32_t width = 0, height = 0;
    int depth = 0;
    GetImageBufferInfo(picture, &width, &height, &depth, nullptr);
    information_->setText(PreviewInformation(width, height, depth));
    // The information text stays even when the picture itself is switched off.
    if (!showPreview_->isChecked()) {
        preview_->ShowPicture({});
        return;
    }
    const QRect box = preview_->contentsRect();
    // For example, a 172-by-172 box and a 1640-by-820 picture give 100*164/1640 = 10 and
    // 100*164/820 = 20, so the scale is 10 percent.
    const int percent = PreviewScalePercent(box.width(), box.height(), width, height);
    // Transparent parts show the paper colour, as the picture will open.
    ImageBuffer flat = depth == 32 ? FlattenAlpha(picture, Config.DefaultPaperColour & 0xFFFFFFu)
                                   : ExpandToTrueColour(picture);
    // The file's picture is released before the scaled copy is made.
    picture.Reset();
    // A scale of 0 (the picture is too large to reach 1 percent, or the box is under the 8-pixel
    // margin) or a failed conversion clears the box.
    preview_->ShowPicture(flat && percent > 0 ? ScalePictureFiltered(flat, percent, percent) : ImageBuffer());
}

void OpenPictureDialog::done(int result)
{
    // The preview picture goes with the dialog.
    preview_->ShowPicture({});
    QFileDialog::done(result);
}

SavePictureDialog::SavePictureDialog(const QString& documentPath, QWidget* parent) : QFileDialog(parent)
{
    setObjectName("SavePictureDialog");
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle("Save As");
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    const QStringList filters = FileDialogFilters();
    setNameFilters(filters);
    setDefaultSuffix(Config.DefaultFileExtension);

    // The type of the document's own extension, when it has one of ours.
    if (const int own = FileTypeIndexForPath(documentPath))
        Config.ImageFileOpenIndex = std::uint32_t(own);
    const int index = ClampTypeIndex(Config.ImageFileOpenIndex);
    // Filters are 0-based in the list, hence index - 1.
    selectNameFilter(filters.value(index - 1));

    const QFileInfo info(documentPath);
    // The folder is used only when it exists, but the document's file name is selected either way.
    if (info.absoluteDir().exists())
        setDirectory(info.absolutePath());
    selectFile(info.fileName());

    auto* pane = new QGroupBox("Options", this);
    auto* form = new QFormLayout(pane);
    webpQuality_ = new QSpinBox(pane);
    webpQuality_->setObjectName("1511");
    webpQuality_->setRange(5, 100);  // "5,100,75"
    // Stored values outside 5..100 are brought to the nearest end, for example 0 becomes 5.
    webpQuality_->setValue(int(std::clamp<std::uint32_t>(Config.WebPQualityFactor, 5, 100)));
    webpLossless_ = new QCheckBox("WebP lossless", pane);
    webpLossless_->setObjectName("1510");
    webpLossless_->setChecked(Config.WebPLossless != 0);
    jpegQuality_ = new QSpinBox(pane);
    jpegQuality_->setObjectName("1513");
    jpegQuality_->setRange(5, 100);
    jpegQuality_->setValue(int(std::clamp<std::uint32_t>(Config.JPEGQualityFactor, 5, 100)));
    jpegSubsample_ = new QComboBox(pane);
    jpegSubsample_->setObjectName("1514");
    jpegSubsample_->addItems({"4:4:4 Best", "4:2:2 Medium", "4:1:1 Smallest"});
    jpegSubsample_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The stored index is capped at 2, the last of the three subsample items.
    jpegSubsample_->setCurrentIndex(int(std::min<std::uint32_t>(Config.JPEGSubsample, 2)));
    form->addRow("WebP quality factor:", webpQuality_);
    form->addRow(webpLossless_);
    form->addRow("JPEG quality factor:", jpegQuality_);
    form->addRow("JPEG subsample:", jpegSubsample_);
    AddSidePane(this, pane);

    // Each change is the setting at once; Cancel does not take it back.
    connect(webpQuality_, &QSpinBox::valueChanged, this, [](int v) { Config.WebPQualityFactor = std::uint32_t(v); });
    connect(webpLossless_, &QCheckBox::toggled, this, [](bool on) { Config.WebPLossless = on ? 1 : 0; });
    connect(jpegQuality_, &QSpinBox::valueChanged, this, [](int v) { Config.JPEGQualityFactor = std::uint32_t(v); });
    connect(jpegSubsample_, &QComboBox::currentIndexChanged, this,
            [](int i) { Config.JPEGSubsample = std::uint32_t(std::clamp(i, 0, 2)); });
    // An unknown filter becomes index 0, which TypeChosen ignores.
    connect(this, &QFileDialog::filterSelected, this,
            [this](const QString& filter) { TypeChosen(int(nameFilters().indexOf(filter)) + 1); });
    resize(860, 500);

    // Only enablement is set at construction. Calling TypeChosen here would also rewrite the
    // default suffix and the document's selected file name.
    webpQuality_->setEnabled(index == WebpIndex);
    webpLossless_->setEnabled(index == WebpIndex);
    jpegQuality_->setEnabled(index == JpegIndex);
    jpegSubsample_->setEnabled(index == JpegIndex);
}

int SavePictureDialog::TypeIndex() const
{
    return TypeIndexOf(this);
}

void SavePictureDialog::TypeChosen(int index)
{
    // Out-of-range values, including 0 from an unknown filter, change nothing.
    if (index < 1 || index > FileTypeCount)
        return;
    webpQuality_->setEnabled(index == WebpIndex);
    webpLossless_->setEnabled(index == WebpIndex);
    jpegQuality_->setEnabled(index == JpegIndex);
    jpegSubsample_->setEnabled(index == JpegIndex);
    // All files goes back to the configured default suffix and leaves the typed name as it is.
    if (index == AllFilesIndex) {
        setDefaultSuffix(Config.DefaultFileExtension);
        return;
    }
    setDefaultSuffix(FileTypeExtension(index));
    if (auto* name = findChild<QLineEdit*>("fileNameEdit")) {
        // For example, "photo.jpg" becomes "photo.png" when PNG is chosen. The text is set only
        // when it actually differs.
        const QString swapped = SwapExtensionForType(name->text(), index);
        if (swapped != name->text())
            name->setText(swapped);
    }
}

QString AskOpenPicturePath(QWidget* owner)
{
    OpenPictureDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // An accepted dialog with no selected file counts the same as Cancel.
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return {};
    // The type and the folder (with its trailing separator) are stored only for an accepted,
    // non-empty choice.
    Config.ImageFileOpenIndex = std::uint32_t(dialog.TypeIndex());
    Config.OpenPath = FolderWithSeparator(path);
    return path;
}

QString AskSavePicturePath(QWidget* owner, const QString& documentPath)
{
    SavePictureDialog dialog(documentPath, owner);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The type is stored on acceptance even when the returned path is empty.
    Config.ImageFileOpenIndex = std::uint32_t(dialog.TypeIndex());
    return dialog.selectedFiles().value(0);
}
