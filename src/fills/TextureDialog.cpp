/*
 * Builds the Texture dialog: a live preview and a form of fields for one record on the left, and a
 * group chooser with the group's texture list on the right. Field edits flow through ReadFields
 * into record_, and a single-shot timer redraws the preview once edits pause. ShowRecord pushes
 * record_ back into the fields with their signals blocked, so the two never feed each other. Every
 * add, remove or rename first changes group_, then rewrites the whole group file, and undoes the
 * in-memory change if the write fails. This keeps the list rows, group_ and the file in step.
 * OpenTextureDialog runs the dialog over a task and stores the edited record on OK.
 */
#include "fills/TextureDialog.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "app/HelpWindow.h"
#include "app/StringTable.h"
#include "dialogs/ColourChooser.h"
#include "dialogs/ColourDatabase.h"
#include "document/TaskWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

// The preview size; list icons are also drawn at this size and then scaled down, as TextureIcon
// explains.
constexpr int PreviewWidth = 200, PreviewHeight = 150;
constexpr int IconWidth = 64, IconHeight = 48;

// queryKeyboardModifiers asks for the modifier state at the moment of the call, so Shift is judged
// when the click is handled.
bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// Anything other than the Yes button counts as No.
bool AskYesNo(QWidget* owner, const QString& question)
{
    QMessageBox box(QMessageBox::NoIcon, "Message", question, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

// The texture at a size as a screen image; a null image when it cannot be made.
QImage TextureImage(TextureRecord record, int width, int height)
{
    // The record is taken by value, so setting the target rectangle here leaves the caller's
    // record alone.
    record.rect = {0, 0, width, height};
    const ImageBuffer image = GenerateTexture(record);
    return image ? ImageBufferToQImage(image) : QImage();
}

// A list icon: the preview made small. Textures depend on the size they fill (bubbles
// keep their size in pixels), so a picture of the icon's own size would not look
// like the preview.
QImage TextureIcon(const TextureRecord& record)
{
    const QImage image = TextureImage(record, PreviewWidth, PreviewHeight);
    return image.isNull() ? image
                          : image.scaled(IconWidth, IconHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Colours are 0x00BBGGRR, so red is the low byte; for example 0xFF0000 gives a blue swatch. The
// outline is drawn one pixel in from the right and bottom so that it lands inside the 28 x 14
// pixmap.
QIcon ColourIcon(std::uint32_t colour)
{
    QPixmap swatch(28, 14);
    swatch.fill(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

// Three decimals; the record keeps these values as float.
QDoubleSpinBox* RealField(QWidget* parent, const QString& name, double low, double high, double step)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setDecimals(3);
    box->setSingleStep(step);
    return box;
}

QSpinBox* NumberField(QWidget* parent, const QString& name, int low, int high)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    return box;
}

} // namespace

// The record is clamped before any field shows it.
TextureDialog::TextureDialog(const TextureRecord& record, QWidget* parent)
    : QDialog(parent), record_(ClampTextureRecord(record))
{
    setObjectName("Texture");
    setWindowTitle("Texture");

    preview_ = new QLabel(this);
    preview_->setObjectName("preview");
    preview_->setFixedSize(PreviewWidth, PreviewHeight);
    preview_->setFrameShape(QFrame::Box);
    auto* previewButton = new QPushButton("&Preview", this);
    previewButton->setObjectName("previewButton");

    type_ = new QComboBox(this);
    type_->setObjectName("type");
    // Rows are added in table order, so a combo index equals the type number; ShowRecord and
    // ReadFields rely on this.
    for (const TextureGenerator& generator : TextureGenerators)
        type_->addItem(generator.name);

    form_ = new QFormLayout;
    form_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form_->addRow("Type:", type_);
    matrix_ = NumberField(this, "matrix", int(TextureMatrixMinimum), int(TextureMatrixMaximum));
    form_->addRow("Matrix:", matrix_);
    // Slot 0 is the background and slots 1 to 5 are foregrounds, matching ChooseFieldColour's
    // index; k is captured by value for each button.
    for (int k = 0; k < 6; ++k) {
        colours_[std::size_t(k)] = new QPushButton(this);
        colours_[std::size_t(k)]->setObjectName(k == 0 ? QString("background") : QString("foreground%1").arg(k));
        form_->addRow(k == 0 ? QString("Background:") : QString("Foreground #%1:").arg(k), colours_[std::size_t(k)]);
        connect(colours_[std::size_t(k)], &QPushButton::clicked, this, [this, k] { ChooseFieldColour(k); });
    }
    for (int k = 0; k < 5; ++k) {
        // Seeds are unsigned 32-bit but a QSpinBox holds an int, so the box stops at INT_MAX;
        // ShowRecord and ReadFields handle larger stored seeds.
        seeds_[std::size_t(k)] = NumberField(this, QString("seed%1").arg(k + 1), 0, INT_MAX);
        form_->addRow(QString("Seed #%1:").arg(k + 1), seeds_[std::size_t(k)]);
    }
    for (int k = 0; k < 5; ++k) {
        powers_[std::size_t(k)] = RealField(this, QString("power%1").arg(k + 1), 0, 10, 0.05);
        form_->addRow(QString("Power #%1:").arg(k + 1), powers_[std::size_t(k)]);
    }
    for (int k = 0; k < 5; ++k) {
        densities_[std::size_t(k)] = RealField(this, QString("density%1").arg(k + 1), 0, 3, 0.05);
        form_->addRow(QString("Density #%1:").arg(k + 1), densities_[std::size_t(k)]);
    }
    craters_ = NumberField(this, "craters", 0, int(TextureCraterMaximum));
    form_->addRow("Craters #1:", craters_);
    depth_ = RealField(this, "depth", 0, 4, 0.1);
    form_->addRow("Depth #1:", depth_);
    bubbles_ = NumberField(this, "bubbles", 0, int(TextureBubbleMaximum));
    form_->addRow("Bubbles:", bubbles_);
    bubbleSize_ = NumberField(this, "bubbleSize", 0, int(TextureBubbleSizeMaximum));
    form_->addRow("Bubble size:", bubbleSize_);
    bubblePower_ = RealField(this, "bubblePower", 0, 10, 0.05);
    form_->addRow("Bubble power:", bubblePower_);
    perturbation_ = RealField(this, "perturbation", -10, 10, 0.1);
    form_->addRow("Perturbation:", perturbation_);
    bubbleShape_ = new QComboBox(this);
    bubbleShape_->setObjectName("bubbleShape");
    // As with the type combo, the index equals the BubbleShape value.
    for (const char* name : BubbleShapeNames)
        bubbleShape_->addItem(name);
    form_->addRow("Bubble shape:", bubbleShape_);

    groups_ = new QComboBox(this);
    groups_->setObjectName("groups");
    textures_ = new QListWidget(this);
    textures_->setObjectName("textures");
    textures_->setIconSize(QSize(IconWidth, IconHeight));
    textures_->setMinimumWidth(300);
    auto* add = new QPushButton("+", this);
    add->setObjectName("add");
    add->setToolTip("Add this texture to the group (Shift: save the group under a new name)");
    auto* remove = new QPushButton(QString::fromUtf8("\xe2\x88\x92"), this);
    remove->setObjectName("remove");
    remove->setToolTip("Remove the selected texture (Shift: delete the group)");
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);

    auto* left = new QVBoxLayout;
    left->addWidget(preview_);
    left->addWidget(previewButton);
    left->addLayout(form_);
    left->addStretch();
    auto* plusMinus = new QHBoxLayout;
    plusMinus->addWidget(add);
    plusMinus->addWidget(remove);
    plusMinus->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(groups_);
    right->addWidget(textures_, 1);
    right->addLayout(plusMinus);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Each field change restarts this 150 ms single-shot timer, so holding a spin arrow gives one
    // redraw after the changes stop. UpdatePreview stops it, so a direct redraw is not followed by
    // a second one.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(150);
    connect(previewTimer_, &QTimer::timeout, this, &TextureDialog::UpdatePreview);
    connect(previewButton, &QPushButton::clicked, this, &TextureDialog::UpdatePreview);
    // Reading the fields first keeps the values typed under the old type before the rows for the
    // new type are shown; the redraw is immediate rather than timed.
    connect(type_, &QComboBox::activated, this, [this] {
        ReadFields();
        ShowFieldsForType();
        UpdatePreview();
    });
    // Every value field goes through this: the whole form is read back into record_, then the
    // timer is restarted.
    auto changed = [this] {
        ReadFields();
        previewTimer_->start();
    };
    for (QSpinBox* box : {matrix_, craters_, bubbles_, bubbleSize_})
        connect(box, &QSpinBox::valueChanged, this, changed);
    for (QSpinBox* box : seeds_)
        connect(box, &QSpinBox::valueChanged, this, changed);
    for (const auto& row : {powers_, densities_})
        for (QDoubleSpinBox* box : row)
            connect(box, &QDoubleSpinBox::valueChanged, this, changed);
    for (QDoubleSpinBox* box : {depth_, bubblePower_, perturbation_})
        connect(box, &QDoubleSpinBox::valueChanged, this, changed);
    // activated fires only on a user choice, so setCurrentIndex in ShowRecord does not trigger it.
    connect(bubbleShape_, &QComboBox::activated, this, changed);
    // activated fires only on a user choice; FillGroupList also blocks the combo's signals while
    // rebuilding it.
    connect(groups_, &QComboBox::activated, this, [this](int index) { ChooseGroup(groups_->itemText(index)); });
    // Selecting a row replaces record_ with that texture. AddTextureRow and AddPressed block this
    // signal, so adding a row does not overwrite the edited record.
    connect(textures_, &QListWidget::currentRowChanged, this, &TextureDialog::TextureChosen);
    connect(textures_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { RenameTexture(textures_->row(item)); });
    // Shift is read when the click is handled, which picks between adding a texture and saving the
    // group under a new name.
    connect(add, &QPushButton::clicked, this, [this] { AddPressed(ShiftHeld()); });
    connect(remove, &QPushButton::clicked, this, [this] { RemovePressed(ShiftHeld()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "TEXTURE"); });

    // The order is needed. groupName_ must be set before FillGroupList, which lists it, and before
    // LoadGroup, which reads it through GroupPath. Clearing the list in LoadGroup reports row -1,
    // which TextureChosen ignores, so the record passed in survives.
    ShowRecord();
    groupName_ = QFileInfo(CurrentTextureFilePath()).fileName();
    FillGroupList();
    LoadGroup();
    UpdatePreview();
}

QImage TextureDialog::PreviewImage() const
{
    // A failed preview left a null pixmap, which gives a null image here.
    return preview_->pixmap().toImage();
}

// Labels must match exactly, colon included; a label that is not in the form gives false.
bool TextureDialog::FieldShown(const QString& label) const
{
    for (int row = 0; row < form_->rowCount(); ++row) {
        auto* text = qobject_cast<QLabel*>(form_->itemAt(row, QFormLayout::LabelRole)->widget());
        if (text && text->text() == label)
            return form_->isRowVisible(row);
    }
    return false;
}

QString TextureDialog::GroupPath() const
{
    return DataPath(groupName_);
}

// Lists the *.fft files in the folder of the primary group, sorted ignoring case. The current name
// is put first when it has no file on disk, so the combo always shows the group in use. Signals
// are blocked so the rebuild runs no handler.
void TextureDialog::FillGroupList()
{
    const QSignalBlocker blocker(groups_);
    groups_->clear();
    QDir folder(QFileInfo(DataPath(TexturePrimaryName)).absolutePath());
    QStringList names = folder.entryList({"*.fft"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (!names.contains(groupName_))
        names.prepend(groupName_);
    groups_->addItems(names);
    groups_->setCurrentIndex(int(names.indexOf(groupName_)));
}

// LoadTextureGroup treats a missing file as an empty group, so a failure here means the file could
// not be read or parsed. Each icon costs a full preview-sized generation.
void TextureDialog::LoadGroup()
{
    textures_->clear();
    // DeleteGroup uses groupLoaded_ to tell a group that failed to load, which is made read-only
    // below, from one whose file is read-only.
    groupLoaded_ = LoadTextureGroup(GroupPath(), &group_) != 0;
    if (!groupLoaded_) {
        // A damaged group is shown empty and is not written over.
        group_ = TextureGroup{};
        group_.writeable = false;
        ShowMessageText(this, TextureImportError);
        return;
    }
    for (const Texture& texture : group_.textures)
        AddTextureRow(texture, TextureIcon(texture.record));
}

// The signal blocker stops the first row inserted from reaching TextureChosen; the size hint
// leaves a margin around the 64 x 48 icon.
void TextureDialog::AddTextureRow(const Texture& texture, const QImage& icon)
{
    const QSignalBlocker blocker(textures_);
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), texture.name, textures_);
    item->setSizeHint(QSize(IconWidth + 8, IconHeight + 6));
}

// The name is also stored in the configuration, so CurrentTextureFilePath names this group from
// now on.
void TextureDialog::ChooseGroup(const QString& name)
{
    groupName_ = name;
    Config.DefaultTextureFileName = name;
    FillGroupList();
    LoadGroup();
}

// List rows and group_.textures are built in the same order and always changed together, so a row
// number indexes the vector; -1 comes when the list is cleared.
void TextureDialog::TextureChosen(int row)
{
    if (row < 0 || std::size_t(row) >= group_.textures.size())
        return;
    record_ = group_.textures[std::size_t(row)].record;
    ShowRecord();
    UpdatePreview();
}

// Without the blockers, each setValue would run ReadFields, which would copy the half-updated form
// back into record_ and overwrite values not yet shown.
void TextureDialog::ShowRecord()
{
    const QSignalBlocker b0(type_), b1(matrix_), b2(craters_), b3(depth_), b4(bubbles_), b5(bubbleSize_),
        b6(bubblePower_), b7(perturbation_), b8(bubbleShape_);
    type_->setCurrentIndex(int(record_.type));
    matrix_->setValue(int(record_.matrixSize));
    for (std::size_t k = 0; k < 5; ++k) {
        const QSignalBlocker s(seeds_[k]), p(powers_[k]), d(densities_[k]);
        // Seeds above INT_MAX are shown as INT_MAX; ReadFields keeps the stored value while the
        // box still shows that cap.
        seeds_[k]->setValue(int(std::min<std::uint32_t>(record_.seeds[k], INT_MAX)));
        powers_[k]->setValue(record_.powers[k]);
        densities_[k]->setValue(record_.dimensions[k]);
    }
    colours_[0]->setIcon(ColourIcon(record_.backColour));
    for (std::size_t k = 0; k < 5; ++k)
        colours_[k + 1]->setIcon(ColourIcon(record_.foreColours[k]));
    craters_->setValue(int(record_.craterCount));
    depth_->setValue(record_.craterDepth);
    bubbles_->setValue(int(record_.bubbleCount));
    bubbleSize_->setValue(int(record_.bubbleSize));
    bubblePower_->setValue(record_.bubblePower);
    perturbation_->setValue(record_.perturbationPower);
    bubbleShape_->setCurrentIndex(int(record_.bubbleShape));
    ShowFieldsForType();
}

// currentIndex is -1 only when a combo is empty; the max turns that into 0.
void TextureDialog::ReadFields()
{
    record_.type = std::uint32_t(std::max(type_->currentIndex(), 0));
    record_.matrixSize = std::uint32_t(matrix_->value());
    for (std::size_t k = 0; k < 5; ++k) {
        // The seed box holds at most INT_MAX; a larger stored seed stays unless typed over.
        if (seeds_[k]->value() != int(std::min<std::uint32_t>(record_.seeds[k], INT_MAX)))
            record_.seeds[k] = std::uint32_t(seeds_[k]->value());
        record_.powers[k] = float(powers_[k]->value());
        record_.dimensions[k] = float(densities_[k]->value());
    }
    record_.craterCount = std::uint32_t(craters_->value());
    record_.craterDepth = float(depth_->value());
    record_.bubbleCount = std::uint32_t(bubbles_->value());
    record_.bubbleSize = std::uint32_t(bubbleSize_->value());
    record_.bubblePower = float(bubblePower_->value());
    record_.perturbationPower = float(perturbation_->value());
    record_.bubbleShape = std::uint32_t(std::max(bubbleShape_->currentIndex(), 0));
}

// Cloud types 0 to 3 use one to four layers, craters use one and perturbation none. For example,
// type 2 gives layers 3, so Foreground, Seed, Power and Density rows #1 to #3 are shown.
// Perturbation shows Matrix and Seed #1 together with its bubble rows.
void TextureDialog::ShowFieldsForType()
{
    const std::uint32_t type = record_.type;
    const bool clouds = type <= TextureFractal5;
    const bool craters = type == TextureCraters;
    const bool perturbation = type == TexturePerturbation;
    const int layers = clouds ? int(type) + 1 : (craters ? 1 : 0);
    form_->setRowVisible(matrix_, clouds || perturbation);
    form_->setRowVisible(colours_[0], clouds || craters);
    for (int k = 0; k < 5; ++k) {
        form_->setRowVisible(colours_[std::size_t(k + 1)], k < layers);
        form_->setRowVisible(seeds_[std::size_t(k)], k < layers || (perturbation && k == 0));
        form_->setRowVisible(powers_[std::size_t(k)], clouds && k < layers);
        form_->setRowVisible(densities_[std::size_t(k)], clouds && k < layers);
    }
    form_->setRowVisible(craters_, craters);
    form_->setRowVisible(depth_, craters);
    for (QWidget* field : std::initializer_list<QWidget*>{bubbles_, bubbleSize_, bubblePower_, perturbation_,
                                                         bubbleShape_})
        form_->setRowVisible(field, perturbation);
}

// The preview is generated at once on this thread at 200 x 150; a null image leaves the label
// blank.
void TextureDialog::UpdatePreview()
{
    previewTimer_->stop();
    const QImage image = TextureImage(record_, PreviewWidth, PreviewHeight);
    preview_->setPixmap(QPixmap::fromImage(image));
}

// The reference points into record_, while the chooser edits a copy, so cancelling changes
// nothing. The mask keeps only the 24 colour bits.
void TextureDialog::ChooseFieldColour(int index)
{
    std::uint32_t& colour = index == 0 ? record_.backColour : record_.foreColours[std::size_t(index - 1)];
    std::uint32_t chosen = colour;
    if (!ChooseColour(this, &chosen))
        return;
    colour = chosen & 0xFFFFFF;
    colours_[std::size_t(index)]->setIcon(ColourIcon(colour));
    UpdatePreview();
}

// The whole group_ is written; a copy in path + ".bak" is made first when the configuration asks
// for backups.
bool TextureDialog::SaveGroup()
{
    if (SaveTextureGroup(GroupPath(), group_, Config.CreateBackups != 0))
        return true;
    ShowMessage(this, StrErrorWritingFile);
    return false;
}

// The icon is made before anything is saved, so a texture that cannot be drawn never reaches the
// file. It is appended, saved, and removed again if the save fails, so group_ stays equal to the
// file.
void TextureDialog::AddPressed(bool shift)
{
    if (shift) {
        SaveGroupAs();
        return;
    }
    if (!group_.writeable) {
        ShowMessageText(this, TextureLockedError);
        return;
    }
    const Texture texture{record_, TextureUntitledName};
    const QImage icon = TextureIcon(record_);
    if (icon.isNull()) {
        ShowMessageText(this, TextureAddError);
        return;
    }
    group_.textures.push_back(texture);
    if (!SaveGroup()) {
        group_.textures.pop_back();
        return;
    }
    AddTextureRow(texture, icon);
    const QSignalBlocker blocker(textures_);
    textures_->setCurrentRow(textures_->count() - 1);
}

// The list row is removed only after the save succeeds. If the save fails, the texture is put back
// at the same index, so rows still match the vector.
void TextureDialog::RemovePressed(bool shift)
{
    if (shift) {
        DeleteGroup();
        return;
    }
    if (!group_.writeable) {
        ShowMessageText(this, TextureLockedError);
        return;
    }
    const int row = textures_->currentRow();
    if (row < 0 || std::size_t(row) >= group_.textures.size())
        return;
    const Texture removed = group_.textures[std::size_t(row)];
    group_.textures.erase(group_.textures.begin() + row);
    if (!SaveGroup()) {
        group_.textures.insert(group_.textures.begin() + row, removed);
        return;
    }
    const QSignalBlocker blocker(textures_);
    delete textures_->takeItem(row);
}

// The new name is trimmed and cut to 260 characters; an empty or unchanged name ends without a
// save. The reference stays valid because the vector is not resized before it is used.
void TextureDialog::RenameTexture(int row)
{
    if (row < 0 || std::size_t(row) >= group_.textures.size())
        return;
    if (!group_.writeable) {
        ShowMessageText(this, TextureLockedError);
        return;
    }
    Texture& texture = group_.textures[std::size_t(row)];
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, "Name", "Name:", QLineEdit::Normal, texture.name, &ok).trimmed().left(260);
    if (!ok || name.isEmpty() || name == texture.name)
        return;
    const QString old = texture.name;
    texture.name = name;
    if (!SaveGroup()) {
        texture.name = old;
        return;
    }
    textures_->item(row)->setText(name);
}

// The suffix check ignores case: "Stone" becomes "Stone.fft", and "Stone.FFT" is kept as typed. An
// existing file is refused rather than overwritten; once the copy is written, the dialog switches
// to it.
void TextureDialog::SaveGroupAs()
{
    bool ok = false;
    QString name = QInputDialog::getText(this, "Texture", TextureGroupNamePrompt, QLineEdit::Normal, QString(), &ok)
                       .trimmed();
    if (!ok || name.isEmpty())
        return;
    if (!IsPlainFileName(name)) {
        ShowMessageText(this, TextureGroupNameError);
        return;
    }
    if (QFileInfo(name).suffix().compare("fft", Qt::CaseInsensitive) != 0)
        name += ".fft";
    const QString path = DataPath(name);
    if (path.isEmpty() || path.size() >= FolderPathMaximum) {
        ShowMessage(this, StrErrorWritingFile);
        return;
    }
    if (QFileInfo::exists(path)) {
        ShowMessageText(this, TextureGroupExistsError);
        return;
    }
    // The copy is written writeable, so the textures of a locked group can be edited there.
    if (!SaveTextureGroup(path, group_, false)) {
        ShowMessage(this, StrErrorWritingFile);
        return;
    }
    ChooseGroup(name);
}

// A group whose file loaded but is read-only is refused. A group that failed to load is also
// read-only, but groupLoaded_ is false, so it may still be deleted. The primary group is refused
// by name in any case, and a missing file is not an error. Afterwards the primary group becomes
// current.
void TextureDialog::DeleteGroup()
{
    if (!group_.writeable && groupLoaded_) {
        ShowMessageText(this, TexturePrimaryDeleteError);
        return;
    }
    if (groupName_.compare(TexturePrimaryName, Qt::CaseInsensitive) == 0) {
        ShowMessageText(this, TexturePrimaryDeleteError);
        return;
    }
    if (!AskYesNo(this, QString(TextureDeleteQuestion).arg(groupName_)))
        return;
    const QString path = GroupPath();
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        ShowMessage(this, StrErrorWritingFile);
        return;
    }
    ChooseGroup(TexturePrimaryName);
}

bool OpenTextureDialog(TamskPaintTask* window)
{
    // exec runs an event loop in which the task window may be destroyed; the QPointer becomes null
    // then, and it is checked after exec.
    QPointer<TamskPaintTask> task(window);
    const TextureRecord current = task->Task().texture ? *task->Task().texture : CurrentGroupFirstTexture();
    TextureDialog dialog(current, task->window());
    if (dialog.exec() != QDialog::Accepted || !task)
        return false;
    // A new shared record replaces the task's texture instead of changing the old one in place.
    task->Task().texture = std::make_shared<const TextureRecord>(dialog.Record());
    if (task->Frame())
        task->Frame()->RefreshStatusBar();
    return true;
}
