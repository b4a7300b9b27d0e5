// Thumbnails of picture files made on a worker thread, so a menu or a gallery opens at
// once and fills in its pictures as they come.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // Runs on the worker: it must not touch windows or the configuration.
    using Maker = std::function<QList<QImage>()>;

    explicit ThumbnailLoader(QObject* parent = nullptr);
    // Forgets what has not started and waits for the one being made.
    ~ThumbnailLoader() override;

    // Makes the images of a key one after another, in the order asked; Ready follows
    // on this object's thread. A key still waiting is not asked for twice.
    void Request(const QString& key, Maker maker);
    bool Pending(const QString& key) const { return pending_.contains(key); }
    // Waits until every request has been made and its Ready delivered.
    void WaitForDone();

signals:
    void Ready(const QString& key, const QList<QImage>& images);

private:
    QThreadPool pool_;
    QSet<QString> pending_;
};
