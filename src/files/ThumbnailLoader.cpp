#include "files/ThumbnailLoader.h"

#include <QCoreApplication>


ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent)
{
    // One file at a time: the user waits for none of them, and the disk is not thrashed.
    pool_.setMaxThreadCount(1);
}

ThumbnailLoader::~ThumbnailLoader()
{
    pool_.clear();
    pool_.waitForDone();
}

void ThumbnailLoader::Request(const QString& key, Maker maker)
{
    if (pending_.contains(key))
        return;
    pending_.insert(key);
    pool_.start([this, key, maker = std::move(maker)] {
        QList<QImage> images = maker();
        // Delivered only while this object lives: its events go with it.
        QMetaObject::invokeMethod(
            this,
            [this, key, images = std::move(images)] {
                pending_.remove(key);
                emit Ready(key, images);
            },
            Qt::QueuedConnection);
    });
}

void ThumbnailLoader::WaitForDone()
{
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
