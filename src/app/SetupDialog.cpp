/*
 * Builds the two-page Setup sheet, whose controls edit rows of the configuration table, and moves
 * values between the sheet and the table. Bind registers each control under its identifier. Load
 * and Store find the table row for that identifier and use the row's flags to choose how to read
 * or write it, checking colour, drop-down, spin, text and on/off in that order. The constructor
 * builds both pages, loads every control and only then connects the colour and restart signals. OK
 * applies and closes, Apply only stores, and RunSetup reports afterwards whether anything was
 * stored and whether a restart is needed.
 */
#include "app/SetupDialog.h"
#include "app/Configuration.h"
#include "app/StringTable.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Keys in the spin-text table are the control identifier plus this offset, so control 114 is
// looked up under 10114.
constexpr int SpinTextOffset = 10000;
constexpr int BrowseButton = 130;
constexpr int ChooseThemeButton = 2001;
constexpr int RestartNeededString = 336;
constexpr const char* ThemeChangedMessage = "You must restart this application for your new theme to become active.";

// The spin controls' own texts: minimum, maximum and default.
const std::map<int, const char*>& SpinTexts()
{
    // As an example, ReadSpinText turns control 114's entry into minimum 5, maximum 100 and
    // default 75.
    static const std::map<int, const char*> texts = {
        {SpinTextOffset + 140, "0,20,10"},  {SpinTextOffset + 149, "16,36,22"},  {SpinTextOffset + 114, "5,100,75"},
        {SpinTextOffset + 135, "6,24,10"},  {SpinTextOffset + 124, "3,32,10"},   {SpinTextOffset + 120, "1,32,1"},
        {SpinTextOffset + 141, "0,10000,800"}, {SpinTextOffset + 147, "1,100,75"},
        {SpinTextOffset + 151, "0,3600,60"},
    };
    return texts;
}

struct SpinRange {
    int minimum = 0;
    int maximum = 0;
    int initial = 0;
};

// A control with no entry yields all zeros, as does a missing part for that part, which would
// limit its spin box to 0..0.
SpinRange ReadSpinText(int control)
{
    SpinRange range;
    const auto it = SpinTexts().find(control + SpinTextOffset);
    if (it == SpinTexts().end())
        return range;
    const QStringList parts = QString::fromLatin1(it->second).split(',');
    range.minimum = parts.value(0).trimmed().toInt();
    range.maximum = parts.value(1).trimmed().toInt();
    range.initial = parts.value(2).trimmed().toInt();
    return range;
}

// A spin field takes any number typed into it; the range binds the arrows, and the stored value
// is clamped when the sheet is applied.
class SetupSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Store parses this raw field text rather than the spin value, and clamps the number itself.
    QString TypedText() const { return lineEdit()->text(); }

protected:
    // Accepts at most nine plain digits, which always stay below the int maximum. A minus sign or
    // any other character is refused outright. An empty field counts as unfinished, so the user
    // can clear it and type anew.
    QValidator::State validate(QString& text, int&) const override
    {
        if (text.isEmpty())
            return QValidator::Intermediate;
        if (text.size() > 9 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
            return QValidator::Invalid;
        return QValidator::Acceptable;
    }
    // A number outside the range is clamped rather than refused, e.g. 500 typed into a 5..100
    // field gives the value 100.
    int valueFromText(const QString& text) const override { return std::clamp(text.toInt(), minimum(), maximum()); }
};

// Colour values keep red in the low byte, green in the next and blue in the third, and the top
// byte is ignored: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor ToQColor(std::uint32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Packs red, green and blue back into the low three bytes in ToQColor's order, leaving the top
// byte zero.
std::uint32_t FromQColor(const QColor& colour)
{
    return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue()) << 16;
}

// The owner-drawn colour button: a swatch of the row's colour.
class ColourButton : public QPushButton {
public:
    explicit ColourButton(QWidget* parent = nullptr) : QPushButton(parent) { setMinimumSize(48, 24); }
    std::uint32_t Colour() const { return colour_; }
    void SetColour(std::uint32_t colour)
    {
        // Masks off the top byte so that only the three colour bytes are kept and later stored.
        colour_ = colour & 0xFFFFFF;
        update();
    }

protected:
    // Draws the ordinary button first, then a swatch inset six pixels on each side. The outline
    // rectangle is shrunk by one so that its right and bottom edges fall inside the swatch.
    void paintEvent(QPaintEvent* e) override
    {
        QPushButton::paintEvent(e);
        QPainter painter(this);
        const QRect swatch = rect().adjusted(6, 6, -6, -6);
        painter.fillRect(swatch, ToQColor(colour_));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }

private:
    std::uint32_t colour_ = 0;
};

QCheckBox* Check(const char* label)
{
    return new QCheckBox(QString::fromUtf8(label));
}

// A drop-down that sizes itself to its longest item; Load raises its minimum width further.
QComboBox* FittedList()
{
    auto* list = new QComboBox;
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

} // namespace

// Both pages must be built before the loading loop, because Load finds each control through
// controls_, which Bind fills while the pages are built.
SetupDialog::SetupDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Setup");
    pages_ = new QTabWidget;
    pages_->addTab(BuildFilesPage(), "Files / Display");
    pages_->addTab(BuildApplicationPage(), "Application");

    for (const auto& [id, control] : controls_)
        Load(id);

    // Wired after loading, so that showing the stored values counts as no change.
    for (const auto& [id, control] : controls_) {
        // A control with no table row gets no colour or restart wiring, but it stays in controls_.
        const ConfigEntry* entry = FindConfigEntryByControl(id);
        if (!entry)
            continue;
        // The control of a colour row is taken to be a ColourButton; clicking it opens the chooser
        // for that identifier.
        if (entry->flags & ConfigColour)
            connect(static_cast<QPushButton*>(control), &QPushButton::clicked, this, [this, id] { ChooseColour(id); });
        if (!(entry->flags & ConfigRestart))
            continue;
        // Any user change to a restart row sets the flag, even one later undone, and RunSetup
        // heeds it only when the sheet was applied. The clicked, activated and textEdited signals
        // fire only on user action, while valueChanged fires on any change of the spin's value.
        const auto mark = [this] { restartNeeded_ = true; };
        if (auto* box = qobject_cast<QCheckBox*>(control))
            connect(box, &QCheckBox::clicked, this, mark);
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            connect(spin, &QSpinBox::valueChanged, this, mark);
        else if (auto* list = qobject_cast<QComboBox*>(control))
            connect(list, &QComboBox::activated, this, mark);
        else if (auto* field = qobject_cast<QLineEdit*>(control))
            connect(field, &QLineEdit::textEdited, this, mark);
    }

    // Only pages 0 and 1 exist, so any stored nonzero index opens the second page. Each tab change
    // is written to the configuration at once, whether or not the sheet is applied later.
    pages_->setCurrentIndex(Config.SetupPageIndex != 0 ? 1 : 0);
    connect(pages_, &QTabWidget::currentChanged, this, [](int index) { Config.SetupPageIndex = index; });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    // OK stores every control before closing. Cancel stores nothing more, but values stored by an
    // earlier Apply remain.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &SetupDialog::Apply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

// Names the widget with its identifier's number and records it in controls_. A second Bind with
// the same identifier replaces the map entry.
QWidget* SetupDialog::Bind(int id, QWidget* control)
{
    control->setObjectName(QString::number(id));
    controls_[id] = control;
    return control;
}

QWidget* SetupDialog::Control(int id) const
{
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* SetupDialog::BuildFilesPage()
{
    auto* page = new QWidget;
    page->setObjectName("SetupPropertyOne");

    struct CheckItem {
        int id;
        const char* label;
    };
    static const CheckItem checks[] = {
        {113, "Auto-adjust task windows"},
        {132, "Automatic default file extension"},
        {119, "Create backups"},
        {145, "Correct image orientation in JPEGs"},
        {142, "Double-click open in Favorites"},
        {136, "Enable history lists"},
        {139, "File menu thumbnails*"},
        {123, "Hierarchical filter menu*"},
        {143, "Optimize Filters window size"},
        {134, "Remember document properties"},
        {133, "Remember tool window positions"},
        {121, "Revert after eyedropper"},
        {144, "Show cursor tips"},
        {107, "Show startup window"},
        {108, "Show tip of the day"},
        {122, "Update defaults"},
        {148, "Use the thumbnail cache*"},
        {115, "Warn before displaying manual"},
    };
    auto* checkGrid = new QGridLayout;
    // Fills the first column before the second: with 18 items rows is 9, so item i goes to row i %
    // 9 and column i / 9. An odd count puts the extra item in the first column.
    const int rows = (static_cast<int>(std::size(checks)) + 1) / 2;
    for (int i = 0; i < static_cast<int>(std::size(checks)); ++i)
        checkGrid->addWidget(Bind(checks[i].id, Check(checks[i].label)), i % rows, i / rows);

    struct SpinItem {
        int id;
        const char* label;
    };
    static const SpinItem spins[] = {
        {140, "File menu size*:"},  {149, "Font menu example size*:"}, {114, "JPEG Quality:"},
        {135, "Maximum history:"},  {124, "Maximum undo levels:"},     {120, "Nudge size:"},
        {141, "Maximum preview dimension*:"}, {147, "WebP quality factor:"},
    };
    // The spin rows get their ranges later, in Load, from the spin-text table keyed by the same
    // identifier.
    auto* fields = new QFormLayout;
    for (const SpinItem& item : spins)
        fields->addRow(item.label, Bind(item.id, new SetupSpinBox));
    fields->addRow("Default file extension:", Bind(131, FittedList()));
    fields->addRow(QString(), Bind(146, Check("WebP lossless")));
    fields->addRow("JPEG subsample options:", Bind(138, FittedList()));
    fields->addRow("Tool box help mode:", Bind(137, FittedList()));

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(checkGrid);
    layout->addSpacing(12);
    layout->addLayout(fields);
    return page;
}

QWidget* SetupDialog::BuildApplicationPage()
{
    auto* page = new QWidget;
    page->setObjectName("SetupPropertyTwo");
    auto* fields = new QFormLayout(page);

    auto* background = new QHBoxLayout;
    // The background list takes the spare width of the row, and the colour button sits beside it.
    background->addWidget(Bind(127, new QComboBox), 1);
    background->addWidget(Bind(128, new ColourButton));
    fields->addRow("Application background:", background);

    auto* image = new QHBoxLayout;
    image->addWidget(Bind(129, new QLineEdit), 1);
    auto* browse = new QPushButton("Browse...");
    // The Browse and theme buttons are named with numbers as bound controls are, but they are not
    // in controls_, so Load and Store never touch them.
    browse->setObjectName(QString::number(BrowseButton));
    connect(browse, &QPushButton::clicked, this, [this] { Browse(129); });
    image->addWidget(browse);
    fields->addRow("Background image:", image);

    fields->addRow("Soft buttons:", Bind(126, new QComboBox));
    fields->addRow("Default view mode:", Bind(103, new QComboBox));
    fields->addRow(QString(), Bind(150, Check("Fit large pictures to the window when opened")));
    fields->addRow("Autosave every (seconds, 0 off):", Bind(151, new SetupSpinBox));

    auto* theme = new QPushButton("Choose theme...");
    theme->setObjectName(QString::number(ChooseThemeButton));
    connect(theme, &QPushButton::clicked, this, &SetupDialog::ChooseTheme);
    auto* themeRow = new QHBoxLayout;
    themeRow->addWidget(theme);
    themeRow->addStretch(1);
    fields->addRow(QString(), themeRow);
    return page;
}

// Fills one control from its table row. The first matching flag decides the control's type, and
// the control is cast to that type unchecked, so the row's flags must match the widget bound under
// the identifier.
void SetupDialog::Load(int id)
{
    const ConfigEntry* entry = FindConfigEntryByControl(id);
    QWidget* control = Control(id);
    if (!entry || !control)
        return;
    if (entry->flags & ConfigColour) {
        static_cast<ColourButton*>(control)->SetColour(*entry->value.number);
    } else if (entry->flags & ConfigDropDown) {
        auto* list = static_cast<QComboBox*>(control);
        list->clear();
        int widest = 0;
        for (const ConfigChoice& choice : entry->choices) {
            list->addItem(QString::fromUtf8(choice.text));
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(list->count() - 1)));
        }
        // The style's edit field is narrower than its size hint allows for: leave room
        // for the widest choice with a margin, at any font and scale.
        const int margin = list->fontMetrics().horizontalAdvance("XXXX") + 24;
        // Only raises the minimum width, keeping any larger minimum already set.
        list->setMinimumWidth(std::max(list->minimumWidth(), widest + margin));
        int index = -1;
        // ByValue rows store a choice's value. The loop does not stop at a match, so when two
        // choices share a value the later one is selected; no match leaves index -1 and no
        // selection.
        if (entry->flags & ConfigByValue) {
            for (std::size_t i = 0; i < entry->choices.size(); ++i)
                if (entry->choices[i].value == *entry->value.number)
                    index = static_cast<int>(i);
        } else if (entry->flags & ConfigNumber) {
            // Number rows store the position itself. A stored number at or past the count of
            // choices selects nothing rather than running off the list.
            if (*entry->value.number < entry->choices.size())
                index = static_cast<int>(*entry->value.number);
        } else if (entry->flags & ConfigText) {
            // Text rows store the choice's text, matched exactly and with case; findText gives -1
            // when nothing matches.
            index = list->findText(*entry->value.text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        }
        list->setCurrentIndex(index);
    } else if (entry->flags & ConfigSpin) {
        auto* spin = static_cast<SetupSpinBox*>(control);
        const SpinRange range = ReadSpinText(id);
        spin->setRange(range.minimum, range.maximum);
        // The stored value is unsigned. Capping it at the int maximum before the cast keeps a
        // large value from turning negative, and setValue then clamps it into the range:
        // 4000000000 becomes 2147483647, then 100 in a 5..100 field.
        spin->setValue(static_cast<int>(std::min<std::uint32_t>(*entry->value.number, 0x7FFFFFFF)));
    } else if (entry->flags & ConfigText) {
        auto* field = static_cast<QLineEdit*>(control);
        // This is the same length limit that Browse checks and Store cuts to.
        field->setMaxLength(ConfigTextMaximum);
        field->setText(*entry->value.text);
    } else if (entry->flags & ConfigOnOff) {
        static_cast<QCheckBox*>(control)->setChecked(*entry->value.number != 0);
    }
}

// Writes one control back into its row, with the same flag precedence and unchecked casts as Load.
void SetupDialog::Store(int id)
{
    const ConfigEntry* entry = FindConfigEntryByControl(id);
    QWidget* control = Control(id);
    if (!entry || !control)
        return;
    if (entry->flags & ConfigColour) {
        *entry->value.number = static_cast<ColourButton*>(control)->Colour();
    } else if (entry->flags & ConfigDropDown) {
        const int index = static_cast<QComboBox*>(control)->currentIndex();
        // A list with no selection, as Load leaves one after a stored value it cannot match, keeps
        // the row's stored value unchanged.
        if (index < 0 || index >= static_cast<int>(entry->choices.size()))
            return;
        if (entry->flags & ConfigByValue)
            *entry->value.number = entry->choices[index].value;
        else if (entry->flags & ConfigNumber)
            *entry->value.number = static_cast<std::uint32_t>(index);
        else if (entry->flags & ConfigText)
            *entry->value.text = QString::fromUtf8(entry->choices[index].text);
    } else if (entry->flags & ConfigSpin) {
        const SpinRange range = ReadSpinText(id);
        bool ok = false;
        // Parses the typed text rather than the spin value and clamps it to the table range, so
        // 500 typed into a 5..100 field stores 100. Text that does not parse, such as an empty
        // field, leaves the stored value as it was.
        const qlonglong typed = static_cast<SetupSpinBox*>(control)->TypedText().toLongLong(&ok);
        if (ok)
            *entry->value.number = static_cast<std::uint32_t>(std::clamp<qlonglong>(typed, range.minimum, range.maximum));
    } else if (entry->flags & ConfigText) {
        *entry->value.text = static_cast<QLineEdit*>(control)->text().left(ConfigTextMaximum);
    } else if (entry->flags & ConfigOnOff) {
        *entry->value.number = static_cast<QCheckBox*>(control)->isChecked() ? 1 : 0;
    }
}

void SetupDialog::Apply()
{
    for (const auto& [id, control] : controls_)
        Store(id);
    // Set even when nothing changed, so RunSetup treats any OK or Apply as a change to read back.
    applied_ = true;
}

void SetupDialog::ChooseColour(int id)
{
    auto* button = static_cast<ColourButton*>(Control(id));
    std::uint32_t colour = button->Colour();
    // An installed handler edits the colour in place and returns false when the choice is
    // abandoned. Without a handler, the plain dialog gives an invalid colour on Cancel. Either way
    // the button is then left as it was.
    if (ChooseColourHandler) {
        if (!ChooseColourHandler(this, colour))
            return;
    } else {
        const QColor chosen = QColorDialog::getColor(ToQColor(colour), this, "Color");
        if (!chosen.isValid())
            return;
        colour = FromQColor(chosen);
    }
    button->SetColour(colour);
}

void SetupDialog::Browse(int id)
{
    auto* field = static_cast<QLineEdit*>(Control(id));
    QString path;
    if (BrowsePictureHandler) {
        path = BrowsePictureHandler(this, field->text());
    } else {
        // Starts in the folder of the current path, or in the dialog's default folder when the
        // field is empty.
        const QString start = field->text().isEmpty() ? QString() : QFileInfo(field->text()).path();
        path = QFileDialog::getOpenFileName(this, "Open", start,
                                            "Pictures (*.jpg *.jpeg *.bmp *.gif *.pcx *.tga *.png *.webp);;All files (*)",
                                            nullptr, QFileDialog::DontUseNativeDialog);
    }
    if (path.isEmpty())
        return;
    // Each refusal below shows a warning and leaves the field as it was.
    if (path.size() > ConfigTextMaximum) {
        QMessageBox::warning(this, "Message", QString("The path is longer than %1 characters.").arg(ConfigTextMaximum));
        return;
    }
    if (path.contains('\n') || path.contains('\r')) {
        QMessageBox::warning(this, "Message", "The path holds a line break, which the configuration file cannot keep.");
        return;
    }
    field->setText(path);
}

void SetupDialog::ChooseTheme()
{
    // One theme ships with the program; the list grows with the theme library.
    const QStringList themes{"Default"};
    // The first theme is stored as an empty name, so an empty setting reads as Default.
    const QString current = Config.ThemeCurrent.isEmpty() ? themes.front() : Config.ThemeCurrent;
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, "Choose theme", "Theme:", themes, std::max<qsizetype>(0, themes.indexOf(current)),
                              false, &ok);
    // Cancelling, or picking the theme already current, changes nothing and shows no message.
    if (!ok || chosen == current)
        return;
    // The choice goes into the configuration at once rather than through Apply, it does not set
    // the restart flag, and it is written back empty when it is Default.
    Config.ThemeCurrent = chosen == themes.front() ? QString() : chosen;
    QMessageBox::information(this, "Message", ThemeChangedMessage);
}

bool RunSetup(QWidget* frame, bool* restartNeeded)
{
    SetupDialog sheet(frame);
    // Runs modally; Applied and RestartNeeded are read after exec returns, while the sheet still
    // exists.
    sheet.exec();
    const bool applied = sheet.Applied();
    // Only stored changes can need a restart.
    const bool restart = applied && sheet.RestartNeeded();
    if (restart)
        QMessageBox::information(frame, "Message", LoadString(RestartNeededString));
    // The caller may pass null when it does not need the flag.
    if (restartNeeded)
        *restartNeeded = restart;
    return applied;
}
