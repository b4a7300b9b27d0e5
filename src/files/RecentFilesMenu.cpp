/*
 * Owns the program's recent-files list and mirrors it as actions at the end of the frame's
 * "FileMenu", each carrying command id CmdFirstRecentFile + k. When thumbnails are enabled, the
 * menu gets a style that sizes item icons to the thumbnail size. Each time the menu is about to
 * show, FillThumbnails asks its ThumbnailLoader child for thumbnails that are missing or stale.
 * ThumbnailMade caches the answers by path and sets the icons as they arrive. Adding, removing or
 * loading entries rebuilds the menu whenever the list itself changes.
 */
#include "files/RecentFilesMenu.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "commands/Scaling.h"
#include "files/ImageFiles.h"
#include "files/ThumbnailLoader.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <algorithm>
#include <map>

namespace {

RecentFileList theList;

// Thumbnails already made, by path, with the file's time of change they show. A file
// that cannot be read keeps its empty icon until it changes.
struct CachedThumbnail {
    // The file's modification time that the cached icon was made from.
    QDateTime changed;
    // The thumbnail size the icon was made at; 0 means not yet requested.
    int size = 0;
    QIcon icon;
    QString request;  // what the worker was asked for; empty once it answered
};
// The cache is shared by every menu and keyed by path.
std::map<QString, CachedThumbnail> thumbnails;

int Capacity()
{
    // The configured count is capped at 20; 0 switches the list off.
    return int(std::min<std::uint32_t>(Config.RememberFileHistoryCount, RecentFileMaximumCount));
}

int ThumbnailSize()
{
    return int(std::clamp<std::uint32_t>(Config.RememberFileHistorySize, 16, 256));
}

// Menu icons at the thumbnail size.
class ThumbnailMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Only the small icon size is changed, and menus use it for their item icons.
        if (metric == QStyle::PM_SmallIconSize)
            return ThumbnailSize();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QMenu* FileMenu(TamskPaint* frame)
{
    return frame ? frame->findChild<QMenu*>("FileMenu") : nullptr;
}

bool IsRecentFileAction(const QAction* action)
{
    bool ok = false;
    const int id = action->data().toInt(&ok);
    // The range starts at CmdRecentFiles, so it includes the separator tagged with that id, and
    // ends 20 ids past the first file.
    return ok && id >= CmdRecentFiles && id < CmdFirstRecentFile + RecentFileMaximumCount;
}

std::uint32_t ColourValue(const QColor& colour)
{
    return std::uint32_t(colour.red()) | std::uint32_t(colour.green()) << 8 | std::uint32_t(colour.blue()) << 16;
}

// The path of a recent-file item, or empty.
QString ItemPath(const QAction* action)
{
    if (!IsRecentFileAction(action) || action->isSeparator())
        return {};
    // k counts from CmdFirstRecentFile; the separator and ids past the list give an empty path.
    const int k = action->data().toInt() - CmdFirstRecentFile;
    return k >= 0 && k < int(theList.size()) ? theList[std::size_t(k)].path : QString();
}

// The items show their thumbnails as the worker makes them.
void ThumbnailMade(QMenu* menu, const QString& request, const QList<QImage>& images)
{
    // Answers are matched by request string. An answer to a request that has since been replaced
    // matches nothing and is dropped.
    for (auto& [path, cached] : thumbnails) {
        if (cached.request != request)
            continue;
        cached.request.clear();
        cached.icon = QIcon();
        // A usable answer is a normal image and a highlighted image. Anything else leaves an empty
        // icon, which stays until the file changes.
        if (images.size() == 2 && !images[0].isNull()) {
            cached.icon.addPixmap(QPixmap::fromImage(images[0]), QIcon::Normal);
            cached.icon.addPixmap(QPixmap::fromImage(images[1]), QIcon::Active);
        }
        for (QAction* action : menu->actions())
            if (ItemPath(action) == path)
                action->setIcon(cached.icon);
    }
}

ThumbnailLoader* MenuLoader(QMenu* menu)
{
    // One loader per menu is found by object name, so Ready is connected only once.
    if (auto* loader = menu->findChild<ThumbnailLoader*>("RecentFileThumbnails"))
        return loader;
    auto* loader = new ThumbnailLoader(menu);
    loader->setObjectName("RecentFileThumbnails");
    QObject::connect(loader, &ThumbnailLoader::Ready, menu,
                     [menu](const QString& request, const QList<QImage>& images) { ThumbnailMade(menu, request, images); });
    return loader;
}

// Asks for the thumbnails of the items when the menu is about to show them; the menu
// opens at once and the pictures arrive as the worker reads them.
void FillThumbnails(QMenu* menu)
{
    if (!Config.RememberFileHistoryEnable)
        return;
    const int size = ThumbnailSize();
    // Transparent parts are flattened onto the menu's normal and highlight colours, packed as
    // 0x00BBGGRR.
    const std::uint32_t normal = ColourValue(menu->palette().color(QPalette::Window));
    const std::uint32_t selected = ColourValue(menu->palette().color(QPalette::Highlight));
    const CodecSettings settings = CodecSettingsFromConfig();
    for (QAction* action : menu->actions()) {
        const QString path = ItemPath(action);
        if (path.isEmpty())
            continue;
        const QDateTime changed = QFileInfo(path).lastModified();
        // operator[] creates a new entry with size 0, so a path seen for the first time always
        // fails the size test and is requested.
        CachedThumbnail& cached = thumbnails[path];
        // Asked again when the file changed, or when the menu that asked went first.
        if (cached.size != size || cached.changed != changed ||
            (!cached.request.isEmpty() && !MenuLoader(menu)->Pending(cached.request))) {
            cached.changed = changed;
            cached.size = size;
            cached.icon = QIcon();
            // The key joins path, size and modification time in milliseconds, so each version of a
            // file gets its own request.
            cached.request = QStringLiteral("%1\n%2\n%3").arg(path).arg(size).arg(changed.toMSecsSinceEpoch());
            // The job captures copies of the path, size, colours and settings, and touches neither
            // the menu nor Config.
            MenuLoader(menu)->Request(cached.request, [path, size, normal, selected, settings] {
                const ImageBuffer picture = ReadImageFileForThumbnail(path, size, settings);
                return QList<QImage>{MenuThumbnail(picture, size, normal), MenuThumbnail(picture, size, selected)};
            });
        }
        // While a request is pending, the item shows the cached icon, which is empty.
        action->setIcon(cached.icon);
    }
}

} // namespace

RecentFileList& RecentFiles()
{
    return theList;
}

QString RecentFileListPath()
{
    return DataPath("FileMenuHistory.txt");
}

QImage RecentFileThumbnail(const QString& path, int size, std::uint32_t background)
{
    return MenuThumbnail(ReadImageFileForThumbnail(path, size, CodecSettingsFromConfig()), size, background);
}

QImage MenuThumbnail(const ImageBuffer& read, int size, std::uint32_t background)
{
    int depth = 0;
    std::int32_t width = 0, height = 0;
    if (size < 1 || !GetImageBufferInfo(read, &width, &height, &depth, nullptr) || width < 1 || height < 1)
        return {};
    const ImageBuffer picture = depth == 32 ? FlattenAlpha(read, background) : ExpandToTrueColour(read);
    if (!picture)
        return {};
    // For example, size 64 and a 640-by-320 picture give 10 percent, so w 64 and h 32, drawn at
    // (0, 16).
    const double percent = std::min(100.0 * size / width, 100.0 * size / height);
    const int w = std::clamp(int(width * percent / 100.0 + 0.5), 1, size);
    const int h = std::clamp(int(height * percent / 100.0 + 0.5), 1, size);
    const ImageBuffer scaled = ResamplePicture(picture, w, h);
    if (!scaled)
        return {};
    // The square starts transparent, so a picture that is not square is centred with empty edges.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QPoint at((size - w) / 2, (size - h) / 2);
    painter.drawImage(at, ImageBufferToQImage(scaled));
    // A thin frame, so a white picture still shows on a light menu.
    if (w > 2 && h > 2) {
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(QRect(at, QSize(w - 1, h - 1)));
    }
    return image;
}

void RebuildRecentFilesMenu(TamskPaint* frame)
{
    QMenu* menu = FileMenu(frame);
    if (!menu)
        return;
    // Every recent item and the tagged separator are removed. deleteLater is used because a
    // rebuild can run from the triggered signal of one of these actions.
    for (QAction* action : menu->actions()) {
        if (IsRecentFileAction(action)) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    // An empty list leaves no separator behind.
    if (theList.empty())
        return;
    // The property makes the style and the aboutToShow connection go on a menu only once.
    if (Config.RememberFileHistoryEnable && !menu->property("recentThumbnails").toBool()) {
        menu->setProperty("recentThumbnails", true);
        auto* style = new ThumbnailMenuStyle;
        // The style lives as long as the program; the menu only borrows it.
        style->setParent(qApp);
        menu->setStyle(style);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { FillThumbnails(menu); });
    }
    QAction* separator = menu->addSeparator();
    // Tagging the separator with CmdRecentFiles lets the next rebuild remove it as well.
    separator->setData(int(CmdRecentFiles));
    for (std::size_t k = 0; k < theList.size(); ++k) {
        const int id = CmdFirstRecentFile + int(k);
        QString text = theList[k].path;
        // '&' is doubled so it shows in the path rather than marking a shortcut key.
        QAction* action = menu->addAction(text.replace('&', "&&"));
        action->setData(id);
        action->setObjectName(QStringLiteral("RecentFile%1").arg(id));
        QObject::connect(action, &QAction::triggered, frame, [frame, id] { frame->Command(id); });
    }
}

void LoadRecentFiles(TamskPaint* frame)
{
    // The whole list is replaced by the file's contents, and the menu follows.
    theList = LoadRecentFileList(RecentFileListPath(), Capacity());
    RebuildRecentFilesMenu(frame);
}

bool SaveRecentFiles()
{
    return SaveRecentFileList(RecentFileListPath(), theList);
}

void AddRecentFile(const QString& path, std::int64_t time)
{
    const RecentFileChange change =
        AddRecentFileEntry(theList, Capacity(), path, time, QDateTime::currentSecsSinceEpoch());
    // A refreshed entry does not rebuild the menu; its new place shows after the next rebuild.
    if (change == RecentFileChange::Added)
        RebuildRecentFilesMenu(TheFrame());
}

void SelectRecentFile(TamskPaint* frame, int k)
{
    if (!frame || k < 0 || k >= int(theList.size()))
        return;
    // Choosing an item with Shift held removes it from the list instead of opening it.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        RemoveRecentFileEntry(theList, k);
        RebuildRecentFilesMenu(frame);
        return;
    }
    // The path is handed to the frame before the Open command, which is expected to use it.
    frame->SetPendingOpenPath(theList[std::size_t(k)].path);
    frame->Command(CmdOpen);
}
