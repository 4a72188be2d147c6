/*
 * Serves images to QML from three hash tables that native code fills, possibly from other threads.
 * Writers go through whileAlive(), and requestImage() makes the same test, so the tables are
 * touched only with m_mutex held and the provider alive. s_instanceMutex guards the static pointer
 * alone. The destructor holds both mutexes, m_mutex first; code that needs both must keep that
 * order to avoid a deadlock.
 */
#include "images/OrvaneImageProvider.h"

#include <QMutexLocker>

OrvaneImageProvider *OrvaneImageProvider::s_instance = nullptr;
QMutex OrvaneImageProvider::s_instanceMutex;

OrvaneImageProvider::OrvaneImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
    QMutexLocker locker(&s_instanceMutex);
    s_instance = this;
}

OrvaneImageProvider::~OrvaneImageProvider()
{
    // Lowered before the mutex is taken: a thread waiting for m_mutex sees 0 once it gets in and
    // leaves the tables alone. Taking m_mutex then waits for a change or request already under
    // way.
    m_alive.storeRelease(0);
    QMutexLocker own(&m_mutex);
    QMutexLocker global(&s_instanceMutex);
    // A later provider may have replaced this one; it stays the live one.
    if (s_instance == this)
        s_instance = nullptr;
}

OrvaneImageProvider *OrvaneImageProvider::instance()
{
    QMutexLocker locker(&s_instanceMutex);
    // The flag is tested as well because the destructor lowers it before it resets s_instance; in
    // between, the pointer is still set.
    return s_instance && s_instance->m_alive.loadAcquire() ? s_instance : nullptr;
}

// The first test spares a dying provider's mutex; the second one decides, since the flag may have
// dropped during the wait for the lock.
template<typename F>
void OrvaneImageProvider::whileAlive(F change)
{
    if (!m_alive.loadAcquire())
        return;
    QMutexLocker locker(&m_mutex);
    if (m_alive.loadAcquire())
        change();
}

OrvaneImageProvider::ParseResult OrvaneImageProvider::parseId(const QString &id)
{
    ParseResult result;
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    // Rejects an id without a slash (-1) or without a kind (0). Only the first slash splits:
    // "icon/42" gives key 42, "icon/42/1" is Invalid as "42/1" is no number, and "process/a/b"
    // gives the text key "a/b".
    if (slash <= 0)
        return result;
    const QStringView kind = QStringView(id).left(slash);
    const QString rest = id.mid(slash + 1);
    if (kind == QLatin1String("thumbnail") || kind == QLatin1String("icon")) {
        bool ok = false;
        const qint64 key = rest.toLongLong(&ok, 10);
        if (!ok)
            return result;
        result.kind = kind == QLatin1String("thumbnail") ? Thumbnail : Icon;
        result.key = key;
    } else if (kind == QLatin1String("process")) {
        result.kind = Process;
        result.textKey = rest;
    }
    return result;
}

QImage OrvaneImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Set first, so that each early return reports an empty size.
    if (size)
        *size = QSize(0, 0);
    if (!m_alive.loadAcquire())
        return {};
    QMutexLocker locker(&m_mutex);
    if (!m_alive.loadAcquire())
        return {};
    const ParseResult parsed = parseId(id);
    QImage image;
    switch (parsed.kind) {
    case Thumbnail:
        image = m_thumbnails.value(parsed.key);
        break;
    case Icon:
        image = m_icons.value(parsed.key);
        break;
    case Process:
        image = m_processIcons.value(parsed.textKey);
        break;
    case Invalid:
        break;
    }
    // An unknown key yields a null image from value() and leaves here just as an invalid id does.
    if (image.isNull())
        return {};
    // The size before scaling, which is what Qt expects from a provider.
    if (size)
        *size = image.size();
    // Needs both sides; with only one given, the image goes out unscaled. 1920x1080 requested as
    // 320x320 becomes 320x180.
    if (requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        return image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void OrvaneImageProvider::updateThumbnail(qint64 key, const QImage &image)
{
    whileAlive([&] { m_thumbnails.insert(key, image); });
}

void OrvaneImageProvider::removeThumbnail(qint64 key)
{
    whileAlive([&] { m_thumbnails.remove(key); });
}

void OrvaneImageProvider::clearThumbnails()
{
    whileAlive([&] { m_thumbnails.clear(); });
}

void OrvaneImageProvider::updateIcon(qint64 key, const QImage &image)
{
    whileAlive([&] { m_icons.insert(key, image); });
}

void OrvaneImageProvider::removeIcon(qint64 key)
{
    whileAlive([&] { m_icons.remove(key); });
}

void OrvaneImageProvider::clearIcons()
{
    whileAlive([&] { m_icons.clear(); });
}

void OrvaneImageProvider::updateProcessIcon(const QString &key, const QImage &image)
{
    whileAlive([&] { m_processIcons.insert(key, image); });
}

void OrvaneImageProvider::removeProcessIcon(const QString &key)
{
    whileAlive([&] { m_processIcons.remove(key); });
}

void OrvaneImageProvider::clearProcessIcons()
{
    whileAlive([&] { m_processIcons.clear(); });
}

// One lock for all three tables, so no request can find them partly cleared.
void OrvaneImageProvider::clear()
{
    whileAlive([&] {
        m_thumbnails.clear();
        m_icons.clear();
        m_processIcons.clear();
    });
}
