/*
 * Adds the scrapbook and favourites commands to the frame and provides their windows.
 * InstallCollectionCommands registers the task and frame handlers and wraps the Shadows handler so
 * that Shift toggles the picture's pin. It also keeps the Pin and Unpin actions in step with the
 * current task. The scrapbook window lists scrap files with thumbnails for choosing, deleting,
 * renaming and rethumbnailing, and PasteFromScrapbook reads the chosen file into the task. The
 * favourites window shows one gallery of a FavoritesStore with pin-coloured thumbnails, read on a
 * worker into a cache that all such windows share. It saves the store when it closes unless told
 * not to, and opens the gallery dialog to create, delete and choose galleries.
 */
#include "collections/CollectionWindows.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/HelpWindow.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "collections/Scrapbook.h"
#include "dialogs/ColourChooser.h"
#include "document/TaskWindow.h"
#include "exchange/Clipboard.h"
#include "files/ImageFiles.h"
#include "files/ThumbnailLoader.h"
#include "tools/Selection.h"
#include "tools/SelectionTools.h"
#include "tools/ToolBox.h"
#include "tools/ToolFramework.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <map>

namespace {

// Pin-colour menu commands are numbered from 700, one per pin, so 700 is the first colour and 706
// the seventh.
constexpr int PinCommandFirst = 700;
// Item data roles: a scrap's name without folder or extension, a favourite's full path, and its
// pin index.
constexpr int NameRole = Qt::UserRole;
constexpr int PathRole = Qt::UserRole + 1;
constexpr int PinRole = Qt::UserRole + 2;

// The box is modal, and only the Yes button gives true, so closing it counts as No.
bool AskYesNo(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, "Message", text, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

QIcon ThumbnailIcon(const ImageBuffer& thumbnail)
{
    return QIcon(QPixmap::fromImage(ImageBufferToQImage(thumbnail)));
}

// The grid cell leaves 32 px across and 36 px down beyond the thumbnail for the wrapped name.
// Context menus are left to the caller through customContextMenuRequested.
QListWidget* NewThumbnailList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
    list->setGridSize(QSize(ThumbnailSide + 32, ThumbnailSide + 36));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setUniformItemSizes(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// A stored size is used only when it is at least 200 by 150, and each side is capped at 4000. So
// 5000 by 300 gives 4000 by 300, while 150 by 500 falls back to the default size entirely.
void RestoreSize(QDialog* dialog, std::uint32_t wide, std::uint32_t deep, QSize fallback)
{
    dialog->resize(wide >= 200 && deep >= 150 ? QSize(int(std::min(wide, 4000u)), int(std::min(deep, 4000u))) : fallback);
}

void AddToScrapbookCommand(TamskPaintTask* task)
{
    // Without a floating fragment the command does nothing and shows nothing.
    if (!FloatingFragment(task))
        return;
    if (!AddToScrapbook(task))
        ShowMessageText(task, ScrapbookErrorText);
}

void PasteFromScrapbook(TamskPaintTask* task)
{
    // Pasting works with the rectangle selector.
    ChooseTool(task, ToolRectSelect);
    // Holding Shift when the command runs makes the window remove every scrap's thumbnail file
    // before listing it.
    const bool rebuild = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    ScrapbookWindow window(task, rebuild);
    if (window.exec() != QDialog::Accepted || window.Chosen().isEmpty())
        return;
    const QString extension = ScrapbookExtension();
    // The file path is the folder, the chosen name and the extension joined as they stand. A read
    // failure shows the scrapbook error and leaves both the picture and undo untouched.
    const ImageBuffer picture = ReadImageFile(ScrapbookFolder() + window.Chosen() + extension);
    if (!picture) {
        ShowMessageText(task, ScrapbookErrorText);
        return;
    }
    // Undo is pushed only once the file has been read, just before the paste changes the picture.
    task->PushUndo();
    if (!PastePicture(task, picture))
        ShowMessage(task, StrBlockAccessError);
}

// A picture never saved has no file to pin.
bool PinnablePath(const TamskPaintTask* task, QString* path)
{
    // Only a picture that has a name and a non-empty file name qualifies, and path is written only
    // when the result is true.
    const TaskData& t = task->Task();
    if (!t.named || t.fileName.isEmpty())
        return false;
    *path = t.fileName;
    return true;
}

void Pin(TamskPaintTask* task)
{
    QString path;
    if (!PinnablePath(task, &path)) {
        ShowMessageText(task, "Save the picture before pinning it to your favourites.");
        return;
    }
    FavoritesStore& store = Favorites();
    // The length is checked before anything is added, so a path that is too long never reaches the
    // store.
    if (path.size() > FavoritePathMaximum) {
        ShowMessageText(task, QStringLiteral("The file name is longer than %1 characters.").arg(FavoritePathMaximum));
        return;
    }
    // Any result other than 1 stops here without a message or a save. The new pin takes the
    // default colour, which Shift sets in the favourites menu.
    if (FavoritesOperation(store, path, FavAdd, int(Config.FavoritesDefaultPin)) != 1)
        return;
    if (!FavoritesOperation(store, {}, FavSave)) {
        // What is shown pinned is what the gallery file holds.
        FavoritesOperation(store, path, FavRemove);
        ShowMessage(task, StrErrorWritingFile);
    }
}

void Unpin(TamskPaintTask* task)
{
    QString path;
    if (!PinnablePath(task, &path))
        return;
    FavoritesStore& store = Favorites();
    // The store is written only when the removal reported a change.
    if (FavoritesOperation(store, path, FavRemove) && !FavoritesOperation(store, {}, FavSave))
        ShowMessage(task, StrErrorWritingFile);
}

// Shift+Shadows: pins the picture, or unpins it when it is pinned already.
void TogglePin(TamskPaintTask* task)
{
    QString path;
    // A FavLookup result above 0 counts as pinned. An unnamed picture goes to Pin, which shows the
    // save-first message.
    if (PinnablePath(task, &path) && FavoritesOperation(Favorites(), path, FavLookup) > 0)
        Unpin(task);
    else
        Pin(task);
}

// The Shadows command as the shadows layer registered it, with Shift taken for the pin.
struct ShadowsOrPin {
    // The handler that was registered before wrapping; it runs whenever Shift is up.
    std::function<void(TamskPaintTask*)> openShadows;
    void operator()(TamskPaintTask* task) const
    {
        // Shift is read when the command runs, not when the menu opened.
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
            TogglePin(task);
        else
            openShadows(task);
    }
};

void UpdatePinCommands(TamskPaint* frame, TamskPaintTask* task)
{
    QString path;
    // With no task, or with an unnamed picture, both actions are disabled. Otherwise exactly one
    // of them is enabled.
    const bool named = task && PinnablePath(task, &path);
    const bool pinned = named && FavoritesOperation(Favorites(), path, FavLookup) > 0;
    if (QAction* a = frame->Action(CmdPin))
        a->setEnabled(named && !pinned);
    if (QAction* a = frame->Action(CmdUnpin))
        a->setEnabled(pinned);
}

void OpenFavorites(TamskPaint* frame)
{
    QStringList paths;
    {
        // The window lives only in this block, so it is closed and destroyed, with done saving its
        // session, before any file opens.
        FavoritesWindow window(frame, Favorites());
        window.exec();
        paths = window.PathsToOpen();
    }
    // Each path is passed by address as the message's last argument. paths stays alive through the
    // whole loop.
    for (const QString& path : paths)
        SendWindowMessage(frame, MsgStart, 1, reinterpret_cast<std::intptr_t>(&path));
    // Posted once, after every path has been sent.
    PostWindowMessage(frame->statusBar(), MsgStart);
}

QString ScrapTitle(const TaskData& t)
{
    // completeBaseName drops the folder and only the last suffix, so "trip.day1.png" is titled
    // "trip.day1".
    return t.named && !t.fileName.isEmpty() ? QFileInfo(t.fileName).completeBaseName() : QStringLiteral("Untitled");
}

} // namespace

// Returns 1 when the scrap was saved. It returns 0 when there is no fragment, no scrapbook folder
// or extension, a failed expansion or a failed save.
int AddToScrapbook(TamskPaintTask* task)
{
    const Fragment* fragment = FloatingFragment(task);
    const QString folder = ScrapbookFolder();
    const QString extension = ScrapbookExtension();
    if (!fragment || folder.isEmpty() || extension.isEmpty())
        return 0;
    const TaskData& t = task->Task();
    // A lasso or wand fragment of a palette, grey or mono picture goes to true colour first,
    // so that its outline survives as alpha or over the paper colour like any other.
    Fragment expanded;
    if (fragment->selectionMask && ImageDepth(fragment->pixels.Data()) < 24) {
        expanded.kind = fragment->kind;
        expanded.rect = fragment->rect;
        expanded.pixels = ExpandToTrueColour(fragment->pixels);
        expanded.selectionMask = DuplicateBlock(fragment->selectionMask);
        // Both copies must succeed. expanded owns them and lives to the end of this function, so
        // fragment may point at it.
        if (!expanded.pixels || !expanded.selectionMask)
            return 0;
        fragment = &expanded;
    }
    // The format decides between the mask as alpha and the paper colour behind it.
    const ImageBuffer picture = FragmentForFile(*fragment, "scrap" + extension, TaskColourValue(t, t.paperColour));
    // An empty string from SaveScrap counts as failure.
    return SaveScrap(folder, ScrapTitle(t), extension, picture, Config.ScrapbookThumbnailMatt).isEmpty() ? 0 : 1;
}

void InstallCollectionCommands(TamskPaint* frame)
{
    // These assignments overwrite the entries, so a second install replaces the same handlers.
    TamskPaint::TaskCommandHandlers[CmdScrapbookAdd] = AddToScrapbookCommand;
    TamskPaint::TaskCommandHandlers[CmdScrapbookPaste] = PasteFromScrapbook;
    TamskPaint::TaskCommandHandlers[CmdPin] = Pin;
    TamskPaint::TaskCommandHandlers[CmdUnpin] = Unpin;
    TamskPaint::FrameCommandHandlers[CmdFavorites] = OpenFavorites;
    // Shadows is wrapped only if the shadows layer registered it before this runs, and only once.
    // A handler that is already a ShadowsOrPin is left alone, so the Shift check never nests.
    if (const auto shadows = TamskPaint::TaskCommandHandlers.find(CmdShadows);
        shadows != TamskPaint::TaskCommandHandlers.end() && !shadows->second.target<ShadowsOrPin>())
        shadows->second = ShadowsOrPin{shadows->second};
    // The pin actions are recomputed whenever the frame reports its document commands updated. The
    // direct call sets them for the task that is current now.
    QObject::connect(frame, &TamskPaint::DocumentCommandsUpdated, frame,
                     [frame](TamskPaintTask* task) { UpdatePinCommands(frame, task); });
    frame->UpdateDocumentCommands();
}

// ---------------------------------------------------------------------------------------
// Scrapbook window

ScrapbookWindow::ScrapbookWindow(QWidget* parent, bool rebuild)
    : QDialog(parent), folder_(ScrapbookFolder()), extension_(ScrapbookExtension())
{
    setObjectName("ScrapbookBox");
    setWindowTitle("Scrapbook");
    list_ = NewThumbnailList(this);
    // Only one scrap can be chosen at a time.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "SCRAPBOOK"); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(list_, &QListWidget::itemChanged, this, &ScrapbookWindow::OnItemChanged);
    connect(list_, &QListWidget::customContextMenuRequested, this, &ScrapbookWindow::ShowContextMenu);
    // OK follows the selection, so the window never accepts with nothing chosen by button.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { ok_->setEnabled(!list_->selectedItems().isEmpty()); });
    RestoreSize(this, Config.ScrapbookDialogWide, Config.ScrapbookDialogDeep, QSize(560, 420));
    // With rebuild, every thumbnail file is removed before the list is built.
    Fill(rebuild);
}

void ScrapbookWindow::Fill(bool rebuild)
{
    // filling_ makes OnItemChanged ignore the itemChanged signals raised while items are built.
    filling_ = true;
    list_->clear();
    for (const QString& name : ScrapNames(folder_, extension_)) {
        const QString path = folder_ + name + extension_;
        // Each scrap's thumbnail file is removed before ScrapThumbnail is called for it.
        if (rebuild)
            QFile::remove(ThumbnailPath(path));
        const ImageBuffer thumbnail = ScrapThumbnail(path, Config.ScrapbookThumbnailMatt);
        // A scrap without a thumbnail still gets an item, with an empty icon.
        auto* item = new QListWidgetItem(thumbnail ? ThumbnailIcon(thumbnail) : QIcon(), name, list_);
        item->setData(NameRole, name);
        item->setToolTip(path);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The name remembered from the last accepted choice is reselected. If it is gone, the
        // first row is selected instead. An empty folder leaves OK disabled.
        if (name == Config.ScrapbookSelection)
            list_->setCurrentItem(item);
    }
    if (!list_->currentItem() && list_->count() > 0)
        list_->setCurrentRow(0);
    ok_->setEnabled(list_->currentItem() != nullptr);
    filling_ = false;
}

QString ScrapbookWindow::Chosen() const
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Empty when nothing is selected. The list allows one selection, so the first selected item is
    // the only one.
    return selected.isEmpty() ? QString() : selected.front()->data(NameRole).toString();
}

void ScrapbookWindow::done(int result)
{
    // The choice is remembered only on OK, while the size is kept however the window closes.
    if (result == Accepted && !Chosen().isEmpty())
        Config.ScrapbookSelection = Chosen();
    Config.ScrapbookDialogWide = std::uint32_t(width());
    Config.ScrapbookDialogDeep = std::uint32_t(height());
    QDialog::done(result);
}

void ScrapbookWindow::ShowContextMenu(const QPoint& at)
{
    QListWidgetItem* item = list_->itemAt(at);
    // Nothing is offered over empty space. Otherwise the item under the pointer becomes current
    // before the menu opens.
    if (!item)
        return;
    list_->setCurrentItem(item);
    QMenu menu(this);
    menu.addAction("Delete", this, [this, item] { DeleteScrapItem(item); });
    menu.addAction("Rename", this, [this, item] { RenameScrapItem(item); });
    menu.addSeparator();
    menu.addAction("Thumbnail matt color...", this, &ScrapbookWindow::ChooseMatt);
    menu.addSeparator();
    menu.addAction("Ok", this, &QDialog::accept);
    menu.addAction("Cancel", this, &QDialog::reject);
    menu.exec(list_->viewport()->mapToGlobal(at));
}

void ScrapbookWindow::DeleteScrapItem(QListWidgetItem* item)
{
    const QString name = item->data(NameRole).toString();
    // The name is passed to %s as UTF-8 bytes.
    if (!AskYesNo(this, QString::asprintf("Do you really want to delete %s?", name.toUtf8().constData())))
        return;
    // On a failed delete the item stays in the list.
    if (!DeleteScrap(folder_, name, extension_)) {
        ShowMessageText(this, ScrapbookErrorText);
        return;
    }
    // The row is read before the item is taken out. Deleting row 0 of three leaves row 0 current;
    // deleting row 2 makes row 1 current.
    const int row = list_->row(item);
    delete list_->takeItem(row);
    // The selection moves to the entry before the deleted one.
    if (list_->count() > 0)
        list_->setCurrentRow(std::max(row - 1, 0));
    ok_->setEnabled(list_->currentItem() != nullptr);
}

void ScrapbookWindow::RenameScrapItem(QListWidgetItem* item)
{
    // Starts the inline editor; the typed name arrives through OnItemChanged.
    list_->editItem(item);
}

void ScrapbookWindow::OnItemChanged(QListWidgetItem* item)
{
    // Skips the changes made by Fill and by this handler's own setText calls.
    if (filling_)
        return;
    const QString oldName = item->data(NameRole).toString();
    const QString typed = item->text();
    // An edit that leaves the text as it was does nothing.
    if (typed == oldName)
        return;
    // RenameScrap returns an empty string on success, and otherwise the text to show.
    const QString problem = RenameScrap(folder_, oldName, typed, extension_);
    filling_ = true;
    if (problem.isEmpty()) {
        // The stored name, the text and the tool tip all take the trimmed name, so "  cat "
        // becomes "cat".
        item->setData(NameRole, typed.trimmed());
        item->setText(typed.trimmed());
        item->setToolTip(folder_ + typed.trimmed() + extension_);
    } else {
        // A refused name is put back in the item.
        item->setText(oldName);
    }
    filling_ = false;
    // The message comes after filling_ is cleared, when the item already shows its old name.
    if (!problem.isEmpty())
        ShowMessageText(this, problem);
}

void ScrapbookWindow::ChooseMatt()
{
    std::uint32_t matt = Config.ScrapbookThumbnailMatt;
    // A cancelled chooser, or the same colour chosen again, changes nothing.
    if (!ChooseColour(this, &matt) || matt == Config.ScrapbookThumbnailMatt)
        return;
    // Only the low 24 bits are kept: blue, green and red.
    Config.ScrapbookThumbnailMatt = matt & 0xFFFFFF;
    // The thumbnails on the old matt are made again on the new one.
    const QString current = Chosen();
    // Fill selects the remembered scrap. The loop then reselects the scrap that was chosen before
    // the refill, if it is still listed.
    Fill(true);
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(NameRole).toString() == current)
            list_->setCurrentRow(i);
}

// ---------------------------------------------------------------------------------------
// Favorites window

QColor FavoritesWindow::PinColour(int pin)
{
    // Kept in the same order as PinName's names, pin for pin.
    static const QColor colours[PinColourCount] = {
        QColor(220, 40, 40), QColor(245, 140, 20), QColor(240, 210, 30), QColor(40, 170, 60),
        QColor(40, 100, 220), QColor(150, 60, 190), QColor(235, 235, 235),
    };
    return colours[ClampPin(pin)];
}

QString FavoritesWindow::PinName(int pin)
{
    static const char* const names[PinColourCount] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "White"};
    return QString::fromLatin1(names[ClampPin(pin)]);
}

namespace {

// Thumbnails of pinned files already made, by path, with what they were made from; an
// empty image for a file that could not be read.
struct CachedFavorite {
    QDateTime changed;
    std::uint32_t matt = 0;
    QImage thumbnail;
    bool made = false;  // false while the worker reads it, or when its window went first
};
// Shared by every favourites window for the life of the program, so reopening the window reuses
// thumbnails already read.
std::map<QString, CachedFavorite> favoriteThumbnails;

// The cached thumbnail of a file when it still shows the file as it is now.
const CachedFavorite* FreshFavorite(const QString& path)
{
    const auto it = favoriteThumbnails.find(path);
    // An entry is stale when the file's modification time differs from the one stamped at request,
    // when the matt has changed since, or while the worker has not delivered. After ChooseMatt,
    // every cached thumbnail is stale.
    if (it == favoriteThumbnails.end() || !it->second.made || it->second.changed != QFileInfo(path).lastModified() ||
        it->second.matt != Config.ScrapbookThumbnailMatt)
        return nullptr;
    return &it->second;
}

// The thumbnail with its pin; the matt alone while the picture is being read or cannot be.
QPixmap PinnedThumbnail(const QImage& thumbnail, int pin)
{
    // A null thumbnail is replaced by a ThumbnailSide square filled with the matt, decoded from
    // 0x00BBGGRR.
    QImage image = !thumbnail.isNull() ? thumbnail.convertToFormat(QImage::Format_RGB32)
                                       : QImage(ThumbnailSide, ThumbnailSide, QImage::Format_RGB32);
    if (thumbnail.isNull())
        image.fill(QColor(Config.ScrapbookThumbnailMatt & 0xFF, (Config.ScrapbookThumbnailMatt >> 8) & 0xFF,
                          (Config.ScrapbookThumbnailMatt >> 16) & 0xFF));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pin in the upper right corner: a needle and a round head.
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    // The pin sits at fixed coordinates. The head is centred at (84, 10) with radius 7, spanning x
    // 77 to 91 and y 3 to 17. It is drawn after the needle, so it covers the needle's upper end.
    painter.drawLine(QPointF(80, 14), QPointF(72, 24));
    painter.setBrush(FavoritesWindow::PinColour(pin));
    painter.setPen(QPen(QColor(30, 30, 30), 1));
    painter.drawEllipse(QPointF(84, 10), 7, 7);
    return QPixmap::fromImage(image);
}

QIcon PinSwatch(int pin)
{
    // A flat 14 by 14 square of the pin colour, used in the menu.
    QPixmap swatch(14, 14);
    swatch.fill(FavoritesWindow::PinColour(pin));
    return QIcon(swatch);
}

} // namespace

FavoritesWindow::FavoritesWindow(QWidget* parent, FavoritesStore& store) : QDialog(parent), store_(store)
{
    setObjectName("FavoritesBox");
    setWindowTitle("Favorites");
    galleries_ = new QComboBox(this);
    galleries_->setObjectName("GalleryList");
    galleries_->setMinimumContentsLength(16);
    auto* manage = new QPushButton("&Galleries...", this);
    manage->setToolTip("Creates, deletes and chooses favorites galleries.");
    list_ = NewThumbnailList(this);
    // Several favourites can be selected and opened together.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Gallery:", this));
    top->addWidget(galleries_, 1);
    top->addWidget(manage);
    auto* buttons = new QHBoxLayout;
    // None of these buttons becomes the default button on focus, so Enter does not press them.
    const auto button = [this, buttons](const char* text, const char* tip, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setToolTip(QString::fromUtf8(tip));
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* open = button("&Open", "Opens all the selected documents.", "OpenButton");
    QPushButton* all = button("Select &all", "Selects all the items in this window.", "SelectAllButton");
    QPushButton* none = button("Select &none", "Unselects all the items in this window.", "SelectNoneButton");
    buttons->addStretch(1);
    QPushButton* help = button("&Help", "Accesses help for the Favorites window.", "HelpButton");
    QPushButton* close = button("&Close", "Closes the Favorites window.", "CloseButton");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(open, &QPushButton::clicked, this, &FavoritesWindow::OpenSelected);
    connect(all, &QPushButton::clicked, list_, &QListWidget::selectAll);
    connect(none, &QPushButton::clicked, list_, &QListWidget::clearSelection);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, "FAVORITES"); });
    connect(close, &QPushButton::clicked, this, &FavoritesWindow::CloseSaving);
    connect(manage, &QPushButton::clicked, this, &FavoritesWindow::ManageGalleries);
    // activated comes only from the user, never from refilling the list.
    connect(galleries_, &QComboBox::activated, this, [this](int index) { SwitchTo(galleries_->itemText(index)); });
    connect(list_, &QListWidget::customContextMenuRequested, this, &FavoritesWindow::ShowContextMenu);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Without FavoritesDoubleClickOpen a double-click does nothing. With it, the clicked item
        // alone is opened and any other selection is dropped.
        if (!Config.FavoritesDoubleClickOpen)
            return;
        list_->clearSelection();
        item->setSelected(true);
        OpenSelected();
    });
    RestoreSize(this, Config.FavoritesDialogWide, Config.FavoritesDialogDeep, QSize(640, 480));
    // Pictures of any size are read on a worker; the window is usable meanwhile.
    auto* loader = new ThumbnailLoader(this);
    loader->setObjectName("FavoriteThumbnails");
    // Results for a path not in the cache, or with other than one image, are dropped. An empty
    // image still marks the entry made, so an unreadable file keeps the plain matt until its file
    // or the matt changes.
    connect(loader, &ThumbnailLoader::Ready, this, [this](const QString& path, const QList<QImage>& images) {
        const auto it = favoriteThumbnails.find(path);
        if (it == favoriteThumbnails.end() || images.size() != 1)
            return;
        it->second.thumbnail = images.front();
        it->second.made = true;
        // Every item showing this path is updated, each drawn with its own pin.
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem* item = list_->item(i);
            if (item->data(PathRole).toString() == path)
                item->setIcon(QIcon(PinnedThumbnail(it->second.thumbnail, item->data(PinRole).toInt())));
        }
    });
    Refill();
}

void FavoritesWindow::FillGalleryList()
{
    // Signals are blocked so clearing and refilling the combo emits no index changes.
    const QSignalBlocker block(galleries_);
    galleries_->clear();
    QStringList names = GalleryNames(store_.folder);
    // The current gallery is always listed, at the top if GalleryNames does not return it.
    if (!names.contains(store_.gallery))
        names.prepend(store_.gallery);
    galleries_->addItems(names);
    galleries_->setCurrentText(store_.gallery);
}

void FavoritesWindow::Refill()
{
    FillGalleryList();
    list_->clear();
    for (const FavoriteEntry& entry : store_.entries) {
        // Entries with an empty path are not shown.
        if (entry.path.isEmpty())
            continue;
        const CachedFavorite* cached = FreshFavorite(entry.path);
        auto* item = new QListWidgetItem(QIcon(PinnedThumbnail(cached ? cached->thumbnail : QImage(), entry.pin)),
                                         QFileInfo(entry.path).fileName(), list_);
        item->setData(PathRole, entry.path);
        item->setData(PinRole, entry.pin);
        item->setToolTip(entry.path);
        // Without a fresh cached thumbnail, the item shows the matt and a read is requested. The
        // Ready handler swaps the icon in later.
        if (!cached)
            RequestThumbnail(entry.path);
    }
}

void FavoritesWindow::RequestThumbnail(const QString& path)
{
    auto* loader = findChild<ThumbnailLoader*>("FavoriteThumbnails");
    // A path that is already queued is not requested twice.
    if (!loader || loader->Pending(path))
        return;
    const std::uint32_t matt = Config.ScrapbookThumbnailMatt;
    // The cache entry is stamped now with the file's time and the matt, still unmade. This gives
    // Ready an entry to fill and lets FreshFavorite later tell whether it still matches.
    favoriteThumbnails[path] = CachedFavorite{QFileInfo(path).lastModified(), matt, QImage()};
    // The worker gets copies of the path, matt and codec settings taken here, rather than reading
    // Config itself.
    loader->Request(path, [path, matt, settings = CodecSettingsFromConfig()] {
        const ImageBuffer picture = ReadImageFileForThumbnail(path, ThumbnailSide, settings);
        const ImageBuffer thumbnail = picture ? ThumbnailPicture(picture, matt) : ImageBuffer();
        return QList<QImage>{thumbnail ? ImageBufferToQImage(thumbnail) : QImage()};
    });
}

void FavoritesWindow::ShowContextMenu(const QPoint& at)
{
    // item is null over empty space. The pin menu is still shown, since Shift with it sets the
    // default pin without any item.
    QListWidgetItem* item = list_->itemAt(at);
    QMenu menu(this);
    QMenu* pins = menu.addMenu("Pin color...");
    for (int pin = 0; pin < PinColourCount; ++pin) {
        QAction* a = pins->addAction(PinSwatch(pin), PinName(pin));
        a->setData(PinCommandFirst + pin);
        connect(a, &QAction::triggered, this, [this, item, pin] {
            // Shift is read when the colour is chosen.
            PinColourCommand(PinCommandFirst + pin, item, QGuiApplication::queryKeyboardModifiers());
        });
    }
    menu.addAction("Select all", list_, &QListWidget::selectAll);
    menu.addAction("Select none", list_, &QListWidget::clearSelection);
    menu.addSeparator();
    menu.addAction("Close without saving", this, &FavoritesWindow::CloseWithoutSaving);
    menu.addAction("Close", this, &FavoritesWindow::CloseSaving);
    menu.exec(list_->viewport()->mapToGlobal(at));
}

void FavoritesWindow::PinColourCommand(int id, QListWidgetItem* item, Qt::KeyboardModifiers modifiers)
{
    // The menu id becomes a pin index by subtracting 700, so 703 gives 3, and then goes through
    // ClampPin.
    const int pin = ClampPin(id - PinCommandFirst);
    if (modifiers & Qt::ShiftModifier) {
        // Shift sets the colour that new pins get and changes no item.
        Config.FavoritesDefaultPin = std::uint32_t(pin);
        return;
    }
    if (!item)
        return;
    const QString path = item->data(PathRole).toString();
    // A refused change leaves the item and its icon as they were.
    if (!FavoritesOperation(store_, path, FavSetPin, pin))
        return;
    item->setData(PinRole, pin);
    const CachedFavorite* cached = FreshFavorite(path);
    // The icon is redrawn with the new pin at once. It uses the cached thumbnail when fresh, and
    // otherwise the matt while a new read is requested.
    item->setIcon(QIcon(PinnedThumbnail(cached ? cached->thumbnail : QImage(), pin)));
    if (!cached)
        RequestThumbnail(path);
}

void FavoritesWindow::OpenSelected()
{
    // Paths are collected in list order. With nothing selected, the window stays open.
    toOpen_.clear();
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            toOpen_ << list_->item(i)->data(PathRole).toString();
    if (!toOpen_.isEmpty())
        CloseSaving();
}

bool FavoritesWindow::SaveSession()
{
    // An unmodified store is not written. A failed write is reported and returns false, so callers
    // can stop.
    if (!store_.modified || FavoritesOperation(store_, {}, FavSave))
        return true;
    ShowMessage(this, StrErrorWritingFile);
    return false;
}

void FavoritesWindow::CloseSaving()
{
    accept();
}

void FavoritesWindow::CloseWithoutSaving()
{
    // The question is asked only when there are changes to lose.
    if (store_.modified &&
        !AskYesNo(this, "Are you sure you want to lose any changes you've made during this Favorites session?"))
        return;
    // Set before the reload, so done skips the save.
    closedWithoutSaving_ = true;
    // What is on disk is the gallery again.
    FavoritesOperation(store_, {}, FavLoad);
    reject();
}

void FavoritesWindow::done(int result)
{
    // Every close passes here, whether by button, Escape or the title bar. The session is saved
    // unless it was discarded, and a failed save is reported but does not keep the window open.
    if (!closedWithoutSaving_)
        SaveSession();
    Config.FavoritesDialogWide = std::uint32_t(width());
    Config.FavoritesDialogDeep = std::uint32_t(height());
    QDialog::done(result);
}

void FavoritesWindow::SwitchTo(const QString& gallery)
{
    // Choosing the current gallery again does nothing.
    if (gallery == store_.gallery)
        return;
    if (!SaveSession()) {
        // When the current gallery cannot be saved, the switch is abandoned and the combo is reset
        // to show that gallery.
        FillGalleryList();
        return;
    }
    SwitchGallery(store_, gallery);
    // Only the program's own favourites store updates the remembered gallery.
    if (&store_ == &Favorites())
        Config.FavoritesGalleryCurrent = store_.gallery;
    Refill();
}

void FavoritesWindow::ManageGalleries()
{
    // The session is saved first, as the dialog may switch galleries; the window refills
    // afterwards to show the outcome.
    if (!SaveSession())
        return;
    GalleryDialog dialog(this, store_);
    dialog.exec();
    Refill();
}

// ---------------------------------------------------------------------------------------
// Gallery management

GalleryDialog::GalleryDialog(QWidget* parent, FavoritesStore& store) : QDialog(parent), store_(store)
{
    setObjectName("GalleryBox");
    setWindowTitle("Favorites galleries");
    list_ = new QListWidget(this);
    name_ = new QLineEdit(this);
    name_->setPlaceholderText("Name of a new gallery");
    name_->setMaxLength(FavoritePathMaximum);
    auto* create = new QPushButton("&New", this);
    create->setToolTip("Creates an empty favorites gallery with this name and makes it current.");
    auto* remove = new QPushButton("&Delete", this);
    remove->setToolTip("Removes the selected favorites gallery.");
    auto* use = new QPushButton("&Use", this);
    use->setToolTip("Makes the selected favorites gallery current.");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(create);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(use);
    listButtons->addWidget(remove);
    listButtons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(listButtons);
    layout->addLayout(nameRow);
    layout->addWidget(buttons);
    connect(create, &QPushButton::clicked, this, [this] {
        // The name field is cleared only when a gallery was made.
        if (CreateNamed(name_->text()))
            name_->clear();
    });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteNamed(SelectedName()); });
    connect(use, &QPushButton::clicked, this, [this] { UseNamed(SelectedName()); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { UseNamed(SelectedName()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpTopic(this, "FAVORITES"); });
    resize(360, 320);
    Fill();
}

void GalleryDialog::Fill()
{
    list_->clear();
    for (const QString& name : GalleryNames(store_.folder)) {
        auto* item = new QListWidgetItem(name, list_);
        // The current gallery is shown bold and selected.
        if (name == store_.gallery) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            list_->setCurrentItem(item);
        }
    }
}

QString GalleryDialog::SelectedName() const
{
    // Empty when no row is current, in which case DeleteNamed and UseNamed do nothing.
    return list_->currentItem() ? list_->currentItem()->text() : QString();
}

bool GalleryDialog::CreateNamed(const QString& typed)
{
    // Checks run in order: the file-name check, then the current gallery's name and the default
    // name (both compared without case), then confirmation before overwriting an existing file.
    // Any refusal keeps the typed text in the field.
    if (const QString problem = CheckUserFileName(typed); !problem.isEmpty()) {
        ShowMessageText(this, problem);
        return false;
    }
    // The checked text is trimmed before use, so " Trips " names the gallery "Trips".
    const QString name = typed.trimmed();
    const QByteArray utf8 = name.toUtf8();
    if (name.compare(store_.gallery, Qt::CaseInsensitive) == 0) {
        ShowMessageText(this, QString::asprintf("%s is the current favorites gallery.\n\nPlease choose another name "
                                                "for your new favorites gallery.", utf8.constData()));
        return false;
    }
    if (name.compare(QString::fromLatin1(DefaultGalleryName), Qt::CaseInsensitive) == 0) {
        ShowMessageText(this, QString::asprintf("%s is the default favorites gallery - it cannot be overwritten.\n\n"
                                                "Please choose another name for your new favorites gallery.",
                                                utf8.constData()));
        return false;
    }
    if (QFileInfo::exists(GalleryPath(store_.folder, name)) &&
        !AskYesNo(this, QString::asprintf("The favorites gallery %s exists.\n\nDo you wish to overwrite it and "
                                          "remove all its existing favotites?", utf8.constData())))
        return false;
    if (!CreateGallery(store_.folder, name)) {
        ShowMessage(this, StrErrorWritingFile);
        return false;
    }
    // A new gallery becomes current at once. UseNamed's result is not used, so true means the file
    // was created.
    UseNamed(name);
    return true;
}

bool GalleryDialog::DeleteNamed(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QByteArray utf8 = name.toUtf8();
    if (name.compare(QString::fromLatin1(DefaultGalleryName), Qt::CaseInsensitive) == 0) {
        ShowMessageText(this, QString::asprintf("The %s favorites gallery cannot be deleted.", utf8.constData()));
        return false;
    }
    if (!AskYesNo(this, QString::asprintf("Do you really want to remove the %s Favorites gallery?", utf8.constData())))
        return false;
    if (!RemoveGalleryFile(store_.folder, name, Config.FavoritesRecycleGalleries != 0)) {
        ShowMessageText(this, QStringLiteral("The favorites gallery %1 could not be removed.").arg(name));
        return false;
    }
    // The default gallery takes over, written out at once.
    store_.gallery = QString::fromLatin1(DefaultGalleryName);
    // Whichever gallery was removed, the store ends on the default one, loaded and then saved.
    FavoritesOperation(store_, {}, FavLoad | FavSave);
    if (&store_ == &Favorites())
        Config.FavoritesGalleryCurrent = store_.gallery;
    Fill();
    return true;
}

bool GalleryDialog::UseNamed(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Success is judged by the store's gallery afterwards. A switch that SwitchGallery did not
    // make returns false, though the list is still refreshed.
    SwitchGallery(store_, name);
    if (&store_ == &Favorites())
        Config.FavoritesGalleryCurrent = store_.gallery;
    Fill();
    return store_.gallery == name;
}
