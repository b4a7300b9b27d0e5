#include "files/RecentFilesMenu.h"

#include "app/Commands.h"
#include "app/Configuration.h"
#include "app/Folders.h"
#include "app/Frame.h"
#include "commands/Scaling.h"
#include "files/ImageFiles.h"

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

// Thumbnails already made, by path, with the file's time of change they show.
struct CachedThumbnail {
    QDateTime changed;
    int size = 0;
    QIcon icon;
};
std::map<QString, CachedThumbnail> thumbnails;

int Capacity()
{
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
    return ok && id >= CmdRecentFiles && id < CmdFirstRecentFile + RecentFileMaximumCount;
}

std::uint32_t ColourValue(const QColor& colour)
{
    return std::uint32_t(colour.red()) | std::uint32_t(colour.green()) << 8 | std::uint32_t(colour.blue()) << 16;
}

QImage Placeholder(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(224, 224, 224));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, size - 1, size - 1);
    painter.drawLine(0, 0, size - 1, size - 1);
    painter.drawLine(0, size - 1, size - 1, 0);
    return image;
}

// Builds the thumbnails of the items when the menu is about to show them.
void FillThumbnails(QMenu* menu)
{
    if (!Config.RememberFileHistoryEnable)
        return;
    const int size = ThumbnailSize();
    const std::uint32_t normal = ColourValue(menu->palette().color(QPalette::Window));
    const std::uint32_t selected = ColourValue(menu->palette().color(QPalette::Highlight));
    for (QAction* action : menu->actions()) {
        if (!IsRecentFileAction(action) || action->isSeparator())
            continue;
        const int k = action->data().toInt() - CmdFirstRecentFile;
        if (k < 0 || k >= int(theList.size()))
            continue;
        const QString& path = theList[std::size_t(k)].path;
        const QDateTime changed = QFileInfo(path).lastModified();
        CachedThumbnail& cached = thumbnails[path];
        if (cached.icon.isNull() || cached.changed != changed || cached.size != size) {
            cached.changed = changed;
            cached.size = size;
            cached.icon = QIcon();
            const QImage plain = RecentFileThumbnail(path, size, normal);
            if (!plain.isNull()) {
                cached.icon.addPixmap(QPixmap::fromImage(plain), QIcon::Normal);
                cached.icon.addPixmap(QPixmap::fromImage(RecentFileThumbnail(path, size, selected)), QIcon::Active);
            }
        }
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
    if (Config.MaximumPreviewDimension != 0) {
        const ImageBuffer info = ReadImageFileInformation(path);
        std::int32_t width = 0, height = 0;
        if (info && GetImageBufferInfo(info, &width, &height, nullptr, nullptr) &&
            (std::uint32_t(std::max(width, 0)) > Config.MaximumPreviewDimension ||
             std::uint32_t(std::max(height, 0)) > Config.MaximumPreviewDimension))
            return Placeholder(size);
    }
    ImageBuffer picture = ReadImageFile(path);
    if (!picture)
        return {};
    int depth = 0;
    std::int32_t width = 0, height = 0;
    GetImageBufferInfo(picture, &width, &height, &depth, nullptr);
    picture = depth == 32 ? FlattenAlpha(picture, background) : ExpandToTrueColour(picture);
    if (!picture || width < 1 || height < 1)
        return {};
    const double percent = std::min(100.0 * size / width, 100.0 * size / height);
    const int w = std::clamp(int(width * percent / 100.0 + 0.5), 1, size);
    const int h = std::clamp(int(height * percent / 100.0 + 0.5), 1, size);
    const ImageBuffer scaled = ResamplePicture(picture, w, h);
    if (!scaled)
        return {};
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
    for (QAction* action : menu->actions()) {
        if (IsRecentFileAction(action)) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    if (theList.empty())
        return;
    if (Config.RememberFileHistoryEnable && !menu->property("recentThumbnails").toBool()) {
        menu->setProperty("recentThumbnails", true);
        auto* style = new ThumbnailMenuStyle;
        // The style lives as long as the program; the menu only borrows it.
        style->setParent(qApp);
        menu->setStyle(style);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { FillThumbnails(menu); });
    }
    QAction* separator = menu->addSeparator();
    separator->setData(int(CmdRecentFiles));
    for (std::size_t k = 0; k < theList.size(); ++k) {
        const int id = CmdFirstRecentFile + int(k);
        QString text = theList[k].path;
        QAction* action = menu->addAction(text.replace('&', "&&"));
        action->setData(id);
        action->setObjectName(QStringLiteral("RecentFile%1").arg(id));
        QObject::connect(action, &QAction::triggered, frame, [frame, id] { frame->Command(id); });
    }
}

void LoadRecentFiles(TamskPaint* frame)
{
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
    if (change == RecentFileChange::Added)
        RebuildRecentFilesMenu(TheFrame());
}

void SelectRecentFile(TamskPaint* frame, int k)
{
    if (!frame || k < 0 || k >= int(theList.size()))
        return;
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        RemoveRecentFileEntry(theList, k);
        RebuildRecentFilesMenu(frame);
        return;
    }
    frame->SetPendingOpenPath(theList[std::size_t(k)].path);
    frame->Command(CmdOpen);
}
