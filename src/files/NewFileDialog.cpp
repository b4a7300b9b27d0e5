/*
 * Runs the New File dialog: a type combo, width and depth fields, a background swatch and, when
 * history lists are on, a list of earlier choices. The choices live in record_, which TypeChosen,
 * ChooseBackground and HistoryChosen change and ShowRecord and ShowSwatch copy back into the
 * widgets. The sizes are instead read from the typed text of the TypedSpinBox fields, so Record
 * clamps them only when asked. On OK, accept stores the result, adds it to the history file and,
 * when UpdateDefaults is set, writes it into the configuration's defaults.
 */
#include "files/NewFileDialog.h"
#include "app/HelpWindow.h"

#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/HistoryList.h"
#include "dialogs/ColourChooser.h"
#include "dialogs/GreyLevelChooser.h"
#include "dialogs/PaletteChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int SwatchWidth = 48, SwatchHeight = 16;

bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

QString HistoryItemText(const NewFileRecord& record)
{
    // The record's width and depth with the type's name, for example "640 x 480 pixels, " followed
    // by that name.
    return QStringLiteral("%1 x %2 pixels, %3").arg(record.width).arg(record.depth).arg(NewFileTypeName(record.type));
}

} // namespace

qint64 TypedSpinBox::TypedValue() const
{
    bool ok = false;
    const qint64 value = lineEdit()->text().trimmed().toLongLong(&ok);
    // Reads the text rather than value(), so a number outside the arrows' range reaches Record
    // unclamped; empty or non-numeric text gives 0.
    return ok ? value : 0;
}

void TypedSpinBox::SetTypedValue(qint64 value)
{
    // The spin value is clamped to the range, but the text then shows the number as given, so
    // 50000 stays visible while the arrows start from the maximum.
    setValue(int(std::clamp<qint64>(value, minimum(), maximum())));
    lineEdit()->setText(QString::number(value));
}

QValidator::State TypedSpinBox::validate(QString& text, int&) const
{
    // Empty text is allowed while typing, so the field can be cleared before a new number.
    if (text.isEmpty())
        return QValidator::Intermediate;
    // At most nine digits, so any accepted text fits in an int; signs and separators are refused.
    if (text.size() > 9 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return QValidator::Invalid;
    return QValidator::Acceptable;
}

int TypedSpinBox::valueFromText(const QString& text) const
{
    return std::clamp(text.toInt(), minimum(), maximum());
}

QString NewFileHistoryPath()
{
    return DataPath("NewFileHistory.txt");
}

NewFileDialog::NewFileDialog(const NewFileRecord& record, QWidget* parent) : QDialog(parent), record_(record)
{
    setObjectName("NewFileBox");
    setWindowTitle("New File");
    // Type values above 3 become 3, so the type combo always has an item for the index.
    record_.type = std::min<std::uint32_t>(record_.type, 3);

    auto* fields = new QFormLayout;
    type_ = new QComboBox(this);
    type_->setObjectName("101");
    for (std::uint32_t t = 0; t < NewFileTypeCount; ++t)
        type_->addItem(NewFileTypeName(t));
    connect(type_, &QComboBox::activated, this, &NewFileDialog::TypeChosen);
    fields->addRow("Image type:", type_);

    // "16,20000,640": the spin controls' range.
    for (auto [field, id] : {std::pair{&width_, 102}, std::pair{&depth_, 103}}) {
        *field = new TypedSpinBox(this);
        (*field)->setObjectName(QString::number(id));
        (*field)->setRange(NewFileMinimumSize, NewFileMaximumSize);
    }
    fields->addRow("Width:", width_);
    fields->addRow("Depth:", depth_);

    swatch_ = new QPushButton(this);
    swatch_->setObjectName("104");
    swatch_->setIconSize(QSize(SwatchWidth, SwatchHeight));
    connect(swatch_, &QPushButton::clicked, this, &NewFileDialog::ChooseBackground);
    fields->addRow("Background:", swatch_);

    // When history lists are off, history_ stays null, and FillHistory and HistoryChosen are never
    // reached.
    if (Config.HistoryEnable) {
        history_ = new QComboBox(this);
        history_->setObjectName("12");
        history_->setIconSize(QSize(24, 14));
        connect(history_, &QComboBox::activated, this, &NewFileDialog::HistoryChosen);
        fields->addRow("History:", history_);
        FillHistory();
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setObjectName("9");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "NEW"); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // Called last, after every widget it writes to exists.
    ShowRecord();
}

void NewFileDialog::FillHistory()
{
    history_->clear();
    for (const QString& entry : HistoryEntries(NewFileHistoryPath())) {
        // Entries that do not parse are left out; each item keeps its raw entry text as data for
        // later removal or parsing.
        const auto parsed = ParseNewFileHistoryEntry(entry);
        if (!parsed)
            continue;
        history_->addItem(QIcon(ColourSwatch(NewFileBackgroundColour(parsed->type, parsed->background), 24, 14)),
                          HistoryItemText(*parsed), entry);
    }
    // No item is selected, so choosing any entry, even the first, fires activated.
    history_->setCurrentIndex(-1);
}

void NewFileDialog::ShowRecord()
{
    // Blocks the combo's signals while the index is set from the record.
    const QSignalBlocker block(type_);
    type_->setCurrentIndex(int(record_.type));
    width_->SetTypedValue(record_.width);
    depth_->SetTypedValue(record_.depth);
    ShowSwatch();
}

void NewFileDialog::ShowSwatch()
{
    swatch_->setIcon(QIcon(ColourSwatch(NewFileBackgroundColour(record_.type, record_.background), SwatchWidth,
                                        SwatchHeight)));
}

void NewFileDialog::TypeChosen(int index)
{
    record_.type = std::uint32_t(std::clamp(index, 0, 3));
    // The background resets because its meaning changes with the type: an RGB colour, a grey level
    // or a palette index.
    record_.background = 0;
    ShowSwatch();
}

void NewFileDialog::HistoryChosen(int index)
{
    if (index < 0)
        return;
    const QString entry = history_->itemData(index).toString();
    // With Shift held, choosing an entry deletes it from the history file and the list instead of
    // loading it.
    if (ShiftHeld()) {
        RemoveHistoryEntry(NewFileHistoryPath(), entry);
        history_->removeItem(index);
        history_->setCurrentIndex(-1);
        return;
    }
    if (const auto parsed = ParseNewFileHistoryEntry(entry)) {
        record_ = *parsed;
        ShowRecord();
    }
}

void NewFileDialog::ChooseBackground()
{
    switch (record_.type) {
    case 0: {
        // For type 0 the background is a 24-bit RGB colour, masked on the way in and out.
        std::uint32_t colour = record_.background & 0xFFFFFF;
        if (ChooseColour(this, &colour))
            record_.background = colour & 0xFFFFFF;
        break;
    }
    case 1: {
        // For type 1 it is a grey level kept within 0-255.
        int level = int(std::min<std::uint32_t>(record_.background, 255));
        if (ChooseGreyLevel(this, &level))
            record_.background = std::uint32_t(std::clamp(level, 0, 255));
        break;
    }
    default: {
        PaletteTriplets palette{};
        const int count = NewFilePalette(record_.type, &palette);
        // For palette types it is an index into the type's palette, held below count; a stored 300
        // with 16 entries shows as 15.
        int index = int(std::min<std::uint32_t>(record_.background, std::uint32_t(count - 1)));
        if (ChoosePaletteIndex(this, palette, count, &index))
            record_.background = std::uint32_t(std::clamp(index, 0, count - 1));
        break;
    }
    }
    ShowSwatch();
}

NewFileRecord NewFileDialog::Record() const
{
    NewFileRecord record = record_;
    // Sizes come from the typed text and are clamped here, so a typed 0 or 50000 becomes a size
    // within the range.
    record.width = ClampNewFileSize(width_->TypedValue());
    record.depth = ClampNewFileSize(depth_->TypedValue());
    return record;
}

void NewFileDialog::accept()
{
    // The clamped record is stored first, so the history entry, the defaults and later Record
    // calls all hold the same sizes.
    record_ = Record();
    if (Config.HistoryEnable)
        AddHistoryEntry(NewFileHistoryPath(), NewFileHistoryEntry(record_));
    if (Config.UpdateDefaults) {
        Config.DefaultWidth = record_.width;
        Config.DefaultDepth = record_.depth;
        Config.DefaultNewType = record_.type;
        Config.DefaultNewColour = record_.background;
    }
    QDialog::accept();
}
