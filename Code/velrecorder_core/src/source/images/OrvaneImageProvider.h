#pragma once

#include "velrecorder_core_global.h"

#include <QAtomicInteger>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>

// Images that exist only in memory (window snapshots and icons, process icons), served to QML
// as image://orvane/<kind>/<key>. The QML engine owns the provider; native code reaches it
// through instance() and may call it from any thread.
class VELRECORDER_CORE_EXPORT OrvaneImageProvider : public QQuickImageProvider
{
public:
    OrvaneImageProvider();
    ~OrvaneImageProvider() override;

    // The live provider, or null when there is none or it is being destroyed.
    static OrvaneImageProvider *instance();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    void updateThumbnail(qint64 key, const QImage &image);
    void removeThumbnail(qint64 key);
    void clearThumbnails();
    void updateIcon(qint64 key, const QImage &image);
    void removeIcon(qint64 key);
    void clearIcons();
    void updateProcessIcon(const QString &key, const QImage &image);
    void removeProcessIcon(const QString &key);
    void clearProcessIcons();
    void clear();

private:
    enum Kind { Thumbnail = 0, Icon = 1, Process = 2, Invalid = 3 };
    struct ParseResult
    {
        Kind kind = Invalid;
        qint64 key = 0;
        QString textKey;
    };
    static ParseResult parseId(const QString &id);

    // Runs `change` under the mutex unless the provider is being destroyed.
    template<typename F>
    void whileAlive(F change);

    QHash<qint64, QImage> m_thumbnails;
    QHash<qint64, QImage> m_icons;
    QHash<QString, QImage> m_processIcons;
    QMutex m_mutex;
    QAtomicInteger<int> m_alive{1};

    static OrvaneImageProvider *s_instance;
    static QMutex s_instanceMutex;
};
