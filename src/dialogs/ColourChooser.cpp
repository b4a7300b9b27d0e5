/*
 * A colour chooser built from an embedded QColorDialog beside a list of named colours read from a
 * database file. ChooseColour is the entry point: with Shift held and the program's own table
 * non-empty it first offers a QuickColourList popup, and otherwise, or if Shift is let go during
 * the popup, it opens ColourChooserDialog. The dialog keeps list_ and the rows of namedList_ in
 * the same order, so a row number indexes list_ directly. Add and Delete edit list_, save it at
 * once and refill the widget. A restartable timer delays the name lookup until the colour settles.
 * OpenTable and ToggleGlobal change which database is in use and then reload it.
 */
#include "dialogs/ColourChooser.h"

#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Identifiers passed to LoadString for the questions this dialog asks.
enum ColourStrings : int {
    StrColourExists = 10200,
    StrDeleteColour = 10201,
    StrRemoveGlobalDatabase = 10202,
    StrMakeGlobalDatabase = 10203,
};

// Each colour change restarts the timer, so ten changes made within 100 ms while dragging give a
// single lookup.
constexpr int NameLookupDelay = 100;  // ms after the last change of red, green or blue

QColor ToQColor(std::uint32_t colour)
{
    // Colours are packed with red in the low byte, green in bits 8-15 and blue in bits 16-23, so
    // 0x0080FF gives red 255, green 128, blue 0; bits above 23 are ignored.
    return QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

std::uint32_t FromQColor(const QColor& colour)
{
    // The inverse of ToQColor: alpha is dropped and the top byte is always 0.
    return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue()) << 16;
}

bool AskYesNo(QWidget* owner, const QString& question)
{
    QMessageBox box(QMessageBox::NoIcon, "Message", question, QMessageBox::Yes | QMessageBox::No, owner);
    // No is the default, so a plain Enter never confirms a deletion or a database change.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool ShiftHeld()
{
    // This reads the live keyboard state rather than an event's, so it also works when
    // ChooseColour is called outside key handling and can be asked again after the popup closes.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// The same swatch when selected: the style's tint would show another colour.
QIcon SwatchIcon(std::uint32_t colour)
{
    QIcon icon;
    const QPixmap swatch = ColourSwatch(colour, 24, 14);
    icon.addPixmap(swatch, QIcon::Normal);
    icon.addPixmap(swatch, QIcon::Selected);
    return icon;
}

QString EntryName(const NamedColour& entry)
{
    // Names are held as UTF-8 bytes; AddColourDialog::Name encodes them the same way.
    return QString::fromUtf8(entry.name);
}

} // namespace

QPixmap ColourSwatch(std::uint32_t colour, int width, int height)
{
    QPixmap swatch(width, height);
    swatch.fill(ToQColor(colour));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    // With a one-pixel pen, a rectangle of width-1 by height-1 covers exactly the outer ring of
    // pixels, so the border stays inside the pixmap.
    painter.drawRect(0, 0, width - 1, height - 1);
    return swatch;
}

bool ChooseColour(QWidget* owner, std::uint32_t* colour)
{
    // A null target shows nothing and reports no choice.
    if (!colour)
        return false;
    // Only the 24 colour bits are kept, so the value compares equal to the database entries.
    std::uint32_t value = *colour & 0xFFFFFF;

    if (ShiftHeld()) {
        // The quick list offers the program's own table only.
        NamedColourList own;
        LoadColourDatabase(own, OwnColourTablePath());
        if (!own.empty()) {
            QuickColourList quick(own, owner);
            const bool picked = quick.Pick(QCursor::pos(), &value);
            // Shift is tested again after the popup closes: if it is still held, the full dialog
            // opens, starting from the picked colour when there is one.
            if (!ShiftHeld()) {
                if (picked)
                    *colour = value;
                return picked;
            }
        }
    }

    ColourChooserDialog dialog(value, owner);
    // The caller's colour changes only when the dialog is accepted.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *colour = dialog.Colour();
    return true;
}

// ---------------------------------------------------------------------------------------------

ColourChooserDialog::ColourChooserDialog(std::uint32_t colour, QWidget* parent) : QDialog(parent)
{
    setObjectName("COMMONColourSelectBox");
    setWindowTitle("Color");

    colourDialog_ = new QColorDialog(this);
    colourDialog_->setObjectName("colourDialog");
    // Qt::Widget makes the colour dialog a child inside this dialog instead of a window of its
    // own. NoButtons is set because this dialog supplies OK and Cancel.
    colourDialog_->setWindowFlags(Qt::Widget);
    colourDialog_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    colourDialog_->setCurrentColor(ToQColor(colour));

    namedList_ = new QListWidget(this);
    namedList_->setObjectName("namedColourList");
    namedList_->setIconSize(QSize(24, 14));
    namedList_->setMinimumWidth(200);

    hexField_ = new QLineEdit(this);
    hexField_->setObjectName("hexField");
    hexField_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    hexField_->setMaxLength(7);
    nameField_ = new QLineEdit(this);
    nameField_->setObjectName("nameField");
    // Only LookUpName writes the name field.
    nameField_->setReadOnly(true);

    addButton_ = new QPushButton("&Add", this);
    addButton_->setObjectName("addButton");
    deleteButton_ = new QPushButton("&Delete", this);
    deleteButton_->setObjectName("deleteButton");
    openButton_ = new QPushButton("&Open", this);
    openButton_->setObjectName("openButton");
    globalBox_ = new QCheckBox("Global da&tabase", this);
    globalBox_->setObjectName("globalBox");
    globalBox_->setToolTip("One color database for all your Tamsk software");
    for (QPushButton* button : {addButton_, deleteButton_, openButton_})
        button->setAutoDefault(false);

    auto* fields = new QFormLayout;
    fields->addRow("Hex:", hexField_);
    fields->addRow("Name:", nameField_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(deleteButton_);
    buttons->addWidget(openButton_);
    auto* named = new QVBoxLayout;
    auto* listLabel = new QLabel("&Named colors:", this);
    listLabel->setBuddy(namedList_);
    named->addWidget(listLabel);
    named->addWidget(namedList_, 1);
    named->addLayout(fields);
    named->addLayout(buttons);
    named->addWidget(globalBox_);

    auto* okCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(okCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(colourDialog_);
    top->addLayout(named);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(okCancel);

    nameTimer_ = new QTimer(this);
    // Single-shot, so each start() moves the lookup a full interval later.
    nameTimer_->setSingleShot(true);
    nameTimer_->setInterval(NameLookupDelay);

    // Key presses in the embedded dialog go through eventFilter below.
    colourDialog_->installEventFilter(this);
    connect(colourDialog_, &QColorDialog::currentColorChanged, this, &ColourChooserDialog::ColourChanged);
    connect(nameTimer_, &QTimer::timeout, this, &ColourChooserDialog::LookUpName);
    connect(namedList_, &QListWidget::itemSelectionChanged, this, &ColourChooserDialog::EntrySelected);
    connect(hexField_, &QLineEdit::textEdited, this, &ColourChooserDialog::HexEdited);
    connect(addButton_, &QPushButton::clicked, this, &ColourChooserDialog::AddColour);
    connect(deleteButton_, &QPushButton::clicked, this, &ColourChooserDialog::DeleteColour);
    connect(openButton_, &QPushButton::clicked, this, &ColourChooserDialog::OpenTable);
    connect(globalBox_, &QCheckBox::clicked, this, &ColourChooserDialog::ToggleGlobal);

    // The database must be loaded before LookUpName searches it. The colour was set before
    // currentColorChanged was connected, so the timer never started, and the name is filled by
    // this direct call.
    LoadDatabase();
    hexField_->setText(HexColourText(colour));
    LookUpName();
}

std::uint32_t ColourChooserDialog::Colour() const
{
    // The embedded dialog holds the one current colour; the hex field and the name field only
    // mirror it.
    return FromQColor(colourDialog_->currentColor());
}

void ColourChooserDialog::SetColour(std::uint32_t colour)
{
    // If the colour differs, currentColorChanged restarts the name timer.
    colourDialog_->setCurrentColor(ToQColor(colour));
}

bool ColourChooserDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The embedded colour dialog is a dialog of its own and swallows Enter and Escape; they are
    // meant for this one.
    if (watched == colourDialog_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is allowed so that the keypad's Enter also accepts.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (plain && key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ColourChooserDialog::done(int result)
{
    // Add and Delete save at once; this catches a save that failed then.
    if (changed_)
        SaveDatabase();
    QDialog::done(result);
}

void ColourChooserDialog::LoadDatabase()
{
    // changed_ is cleared because list_ now matches the file; callers save pending edits before
    // they call this.
    databasePath_ = ColourDatabaseInUse();
    LoadColourDatabase(list_, databasePath_);
    changed_ = false;
    FillList();
    const bool global = GlobalColourDatabaseExists();
    globalBox_->setChecked(global);
    // Open is offered only when no global database exists, the same test OpenTable makes.
    openButton_->setEnabled(!global);
    UpdateButtons();
}

bool ColourChooserDialog::SaveDatabase()
{
    // On failure changed_ stays set, so done() tries again.
    if (!SaveColourDatabase(list_, databasePath_)) {
        ShowMessage(this, StrErrorWritingFile);
        return false;
    }
    changed_ = false;
    return true;
}

void ColourChooserDialog::FillList()
{
    // Blocking signals keeps EntrySelected from running for each row as it is cleared and added.
    const QSignalBlocker blocker(namedList_);
    namedList_->clear();
    for (const NamedColour& entry : list_)
        namedList_->addItem(new QListWidgetItem(SwatchIcon(entry.colour), EntryName(entry)));
}

void ColourChooserDialog::UpdateButtons()
{
    deleteButton_->setEnabled(!namedList_->selectedItems().isEmpty());
}

void ColourChooserDialog::EntrySelected()
{
    UpdateButtons();
    const int row = namedList_->currentRow();
    // A current row can exist while nothing is selected, so both tests are needed before the
    // colour is taken from the entry.
    if (row < 0 || row >= static_cast<int>(list_.size()) || namedList_->selectedItems().isEmpty())
        return;
    const std::uint32_t colour = list_[row].colour;
    hexField_->setText(HexColourText(colour));
    colourDialog_->setCurrentColor(ToQColor(colour));
    // An entry of the colour already shown changes no field, yet its name is the one to show.
    nameTimer_->start();
}

void ColourChooserDialog::ColourChanged()
{
    nameTimer_->start();
}

void ColourChooserDialog::LookUpName()
{
    const std::uint32_t colour = Colour();
    // The selected entry first, so of two names for one colour the one the user chose shows.
    int index = -1;
    const int row = namedList_->currentRow();
    if (row >= 0 && row < static_cast<int>(list_.size()) && !namedList_->selectedItems().isEmpty() &&
        list_[row].colour == colour)
        index = row;
    else
        index = FindNamedColour(list_, colour);
    nameField_->setText(index >= 0 ? EntryName(list_[index]) : QString());
    // The hex field is left alone while the user types in it, so a half-typed value is not
    // overwritten.
    if (!hexField_->hasFocus())
        hexField_->setText(HexColourText(colour));
}

void ColourChooserDialog::HexEdited(const QString& text)
{
    std::uint32_t colour = 0;
    // Text that does not parse leaves the colour as it was. Valid text moves the dialog, which
    // restarts the timer, and LookUpName then skips the focused hex field.
    if (ParseHexColour(text, &colour))
        colourDialog_->setCurrentColor(ToQColor(colour));
}

void ColourChooserDialog::AddColour()
{
    const std::uint32_t colour = Colour();
    // A duplicate colour is allowed once the user confirms it; %s in the question is replaced by
    // the existing entry's name.
    const int existing = FindNamedColour(list_, colour);
    if (existing >= 0) {
        QString question = LoadString(StrColourExists);
        question.replace("%s", EntryName(list_[existing]));
        if (!AskYesNo(this, question))
            return;
    }
    AddColourDialog ask(colour, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    // The new entry goes last, so its row is the last one. Selecting it fires EntrySelected, since
    // the list's signals are no longer blocked, and that shows the new name.
    list_.push_back({ask.Name(), colour});
    changed_ = true;
    // The result is not checked here: on failure changed_ stays set and done() retries the save.
    SaveDatabase();
    FillList();
    namedList_->setCurrentRow(static_cast<int>(list_.size()) - 1);
}

void ColourChooserDialog::DeleteColour()
{
    const int row = namedList_->currentRow();
    if (row < 0 || row >= static_cast<int>(list_.size()) || namedList_->selectedItems().isEmpty())
        return;
    if (!AskYesNo(this, LoadString(StrDeleteColour)))
        return;
    // Erasing by row is valid because namedList_ rows and list_ share one order.
    list_.erase(list_.begin() + row);
    changed_ = true;
    SaveDatabase();
    FillList();
    // After the refill nothing is selected, so Delete turns off, and the name is looked up again
    // because the deleted entry may have been the one shown.
    UpdateButtons();
    LookUpName();
}

void ColourChooserDialog::OpenTable()
{
    if (GlobalColourDatabaseExists())
        return;
    // The table in use is preselected by its file name.
    ColourTableDialog ask(ColourTableFiles(), QFileInfo(databasePath_).fileName(), this);
    if (ask.exec() != QDialog::Accepted || ask.File().isEmpty())
        return;
    // Unsaved edits are written to the old path before the path changes.
    if (changed_)
        SaveDatabase();
    Config.ColorTableFile = ask.File();
    // The database in use is worked out afresh after the configured table changes.
    LoadDatabase();
    LookUpName();
}

void ColourChooserDialog::ToggleGlobal()
{
    // Pending edits are saved before the database in use can move or disappear.
    if (changed_)
        SaveDatabase();
    if (GlobalColourDatabaseExists()) {
        // An error appears only when the user agreed and the operation failed.
        if (AskYesNo(this, LoadString(StrRemoveGlobalDatabase)) && !RemoveGlobalColourDatabase())
            ShowMessage(this, StrErrorWritingFile);
    } else {
        if (AskYesNo(this, LoadString(StrMakeGlobalDatabase)) && !MakeGlobalColourDatabase())
            ShowMessage(this, StrErrorWritingFile);
    }
    // Whatever the answer, the box and the list show the database now in use.
    LoadDatabase();
    LookUpName();
}

// ---------------------------------------------------------------------------------------------

AddColourDialog::AddColourDialog(std::uint32_t colour, QWidget* parent) : QDialog(parent)
{
    setObjectName("COMMONAddColourBox");
    setWindowTitle("Add Color");

    nameField_ = new QLineEdit(this);
    nameField_->setObjectName("newNameField");
    // The entered name is limited to ColourNameMaximum characters.
    nameField_->setMaxLength(ColourNameMaximum);

    auto* swatch = new QLabel(this);
    swatch->setPixmap(ColourSwatch(colour, 48, 48));
    auto* values = new QFormLayout;
    // The channels are unpacked with the same byte layout as ToQColor.
    values->addRow("Red:", new QLabel(QString::number(colour & 0xFF), this));
    values->addRow("Green:", new QLabel(QString::number(colour >> 8 & 0xFF), this));
    values->addRow("Blue:", new QLabel(QString::number(colour >> 16 & 0xFF), this));
    auto* shown = new QHBoxLayout;
    shown->addWidget(swatch);
    shown->addLayout(values);
    shown->addStretch();

    auto* okCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = okCancel->button(QDialogButtonBox::Ok);
    // The field starts empty, so OK stays off until a usable name is typed.
    ok->setEnabled(false);
    connect(okCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // "=" ends the name in the file, so a name holding one would not read back.
    connect(nameField_, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(!text.isEmpty() && !text.contains('=')); });

    auto* label = new QLabel("New color name:", this);
    label->setBuddy(nameField_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(nameField_);
    layout->addLayout(shown);
    layout->addWidget(okCancel);
}

QByteArray AddColourDialog::Name() const
{
    return nameField_->text().toUtf8();
}

// ---------------------------------------------------------------------------------------------

ColourTableDialog::ColourTableDialog(const QStringList& files, const QString& current, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("ColorTable");
    setWindowTitle("Color Table");

    list_ = new QListWidget(this);
    list_->setObjectName("tableList");
    list_->addItems(files);
    // The current table is selected only if its name matches an entry exactly.
    const QList<QListWidgetItem*> found = list_->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty())
        list_->setCurrentItem(found.first());

    auto* okCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = okCancel->button(QDialogButtonBox::Ok);
    // OK is enabled only while an entry is current, here and after each change.
    ok->setEnabled(list_->currentItem() != nullptr);
    connect(list_, &QListWidget::currentItemChanged, ok,
            [ok](QListWidgetItem* item) { ok->setEnabled(item != nullptr); });
    // A double-click accepts at once.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(okCancel);
}

QString ColourTableDialog::File() const
{
    const QListWidgetItem* item = list_->currentItem();
    // Empty when nothing is current; OpenTable treats that like Cancel.
    return item ? item->text() : QString();
}

// ---------------------------------------------------------------------------------------------

TamskCommonFileTipClass::TamskCommonFileTipClass(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName("TamskCommonFileTipClass");
    // The tip never takes focus from the popup list, and mouse events pass through it, so hovering
    // keeps reaching the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TamskCommonFileTipClass::ShowTip(const QPoint& globalPosition, const QString& text, const QPixmap& picture)
{
    text_ = text;
    picture_ = picture;
    const QFontMetrics metrics(font());
    const int gap = 4;
    const int pictureWidth = picture_.isNull() ? 0 : picture_.width() + gap;
    // Example with gap 4: a text advance of 60 and no picture gives 4+60+4 = 68; with a 16-pixel
    // picture it gives 4+20+60+4 = 88.
    const int width = gap + pictureWidth + metrics.horizontalAdvance(text_) + gap;
    const int height = gap + std::max(picture_.isNull() ? 0 : picture_.height(), metrics.height()) + gap;
    QRect area(globalPosition, QSize(width, height));
    if (const QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
        const QRect bounds = screen->availableGeometry();
        // A tip that would cross the right edge is pushed left to end at it.
        if (area.right() > bounds.right())
            area.moveRight(bounds.right());
        if (area.bottom() > bounds.bottom())
            area.moveBottom(globalPosition.y() - 24);
    }
    setGeometry(area);
    show();
    update();
}

void TamskCommonFileTipClass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().toolTipBase());
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    int x = 4;
    if (!picture_.isNull()) {
        // The picture is centred vertically, and x advances by the same width plus gap that
        // ShowTip measured.
        painter.drawPixmap(x, (height() - picture_.height()) / 2, picture_);
        x += picture_.width() + 4;
    }
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

// ---------------------------------------------------------------------------------------------

QuickColourList::QuickColourList(const NamedColourList& list, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), colours_(list)
{
    setObjectName("QuickColourList");
    setFrameStyle(QFrame::Box | QFrame::Plain);

    list_ = new QListWidget(this);
    list_->setObjectName("quickList");
    list_->setFrameStyle(QFrame::NoFrame);
    list_->setIconSize(QSize(24, 14));
    // Mouse tracking lets itemEntered fire while no button is held, which drives the hover tips.
    list_->setMouseTracking(true);
    int widest = 0;
    const QFontMetrics metrics(list_->font());
    for (const NamedColour& entry : colours_) {
        list_->addItem(new QListWidgetItem(SwatchIcon(entry.colour), EntryName(entry)));
        widest = std::max(widest, metrics.horizontalAdvance(EntryName(entry)));
    }
    tip_ = new TamskCommonFileTipClass(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list_);
    // At most 20 rows are shown, and longer lists scroll. Each row is at least 16 pixels high. The
    // width is the widest name plus 24 for the icon and 40 for padding, capped at 400, so a widest
    // name of 120 gives 184.
    const int rows = std::min<int>(static_cast<int>(colours_.size()), 20);
    const int rowHeight = std::max(list_->sizeHintForRow(0), 16);
    resize(std::min(widest + 24 + 40, 400), rows * rowHeight + 6);

    connect(list_, &QListWidget::itemClicked, this, &QuickColourList::Choose);
    // itemActivated covers Enter and double-click; itemClicked covers a single click.
    connect(list_, &QListWidget::itemActivated, this, &QuickColourList::Choose);
    connect(list_, &QListWidget::itemEntered, this, &QuickColourList::ShowEntryTip);
}

bool QuickColourList::Pick(const QPoint& globalPosition, std::uint32_t* colour)
{
    // Reset first, so closing without a choice reports false.
    picked_ = -1;
    QRect area(globalPosition, size());
    if (const QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
        const QRect bounds = screen->availableGeometry();
        // The popup is shifted left or up just enough to end inside the screen.
        area.moveRight(std::min(area.right(), bounds.right()));
        area.moveBottom(std::min(area.bottom(), bounds.bottom()));
    }
    move(area.topLeft());
    // The local loop holds Pick until the popup hides, and hideEvent quits it. A Qt::Popup also
    // hides on a click outside it. exec() is skipped if show() left the popup hidden, since
    // nothing would then quit the loop.
    QEventLoop loop;
    loop_ = &loop;
    show();
    list_->setFocus();
    if (isVisible())
        loop.exec();
    // Cleared so a later hide does not reach the loop, which lives only in this call.
    loop_ = nullptr;
    tip_->hide();
    if (picked_ < 0)
        return false;
    *colour = colours_[picked_].colour;
    return true;
}

void QuickColourList::hideEvent(QHideEvent* event)
{
    tip_->hide();
    if (loop_)
        loop_->quit();
    QFrame::hideEvent(event);
}

void QuickColourList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape closes without a choice, so picked_ stays -1.
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

void QuickColourList::Choose(QListWidgetItem* item)
{
    if (!item)
        return;
    // The row is stored before hiding, because the hide ends Pick's loop and Pick reads picked_ at
    // once.
    picked_ = list_->row(item);
    hide();
}

void QuickColourList::ShowEntryTip(QListWidgetItem* item)
{
    if (!item)
        return;
    const NamedColour& entry = colours_[list_->row(item)];
    // The tip sits 16 pixels right of and below the cursor and shows the name, two spaces, and the
    // hex value.
    tip_->ShowTip(QCursor::pos() + QPoint(16, 16), EntryName(entry) + "  " + HexColourText(entry.colour),
                  ColourSwatch(entry.colour, 16, 16));
}
