/*
 * Keeps a mutex-guarded set of windows, keyed by object address, and turns it into native window
 * ids on request. Registering ties an entry to the window's lifetime, and both unregistering and
 * destruction end in forget(), which removes every trace of it.
 */
#include "CaptureExclusionRegistry.h"

#include <QCoreApplication>

CaptureExclusionRegistry &CaptureExclusionRegistry::instance()
{
    static CaptureExclusionRegistry registry;
    return registry;
}

bool CaptureExclusionRegistry::switchedOff()
{
    // The first call fixes the answer, so it must come after the application object exists.
    static const bool off = QCoreApplication::arguments().contains(QStringLiteral("--no-exclude-from-capture"));
    return off;
}

void CaptureExclusionRegistry::registerWindow(QWindow *window)
{
    if (!window)
        return;
    QMutexLocker lock(&m_mutex);
    // A repeated registration changes nothing, which keeps the connection single and the
    // shown-before mark as first taken.
    if (m_windows.contains(window))
        return;
    m_windows.insert(window, window);
    if (window->isExposed())
        m_shownBefore.insert(window);
    // The direct connection removes the entry during destruction, before the address can be reused
    // by another window.
    connect(window, &QObject::destroyed, this, &CaptureExclusionRegistry::forget, Qt::DirectConnection);
}

void CaptureExclusionRegistry::unregisterWindow(QWindow *window)
{
    if (!window)
        return;
    disconnect(window, &QObject::destroyed, this, &CaptureExclusionRegistry::forget);
    // forget() takes the mutex itself, and it is not recursive, so it must not be held here.
    forget(window);
}

bool CaptureExclusionRegistry::isRegistered(const QWindow *window) const
{
    QMutexLocker lock(&m_mutex);
    return m_windows.contains(const_cast<QWindow *>(window));
}

QList<quint32> CaptureExclusionRegistry::windowIds(QList<quint32> *shownBefore) const
{
    QMutexLocker lock(&m_mutex);
    QList<quint32> ids;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        const QPointer<QWindow> &window = it.value();
        // winId() would create a native window; only windows that have one can be on screen.
        if (!window || !window->handle())
            continue;
        ids.append(quint32(window->winId()));
        if (shownBefore && m_shownBefore.contains(it.key()))
            shownBefore->append(quint32(window->winId()));
    }
    return ids;
}

// During destruction only the QObject part is left, so the pointer serves purely as a key.
void CaptureExclusionRegistry::forget(QObject *window)
{
    QMutexLocker lock(&m_mutex);
    m_windows.remove(window);
    m_shownBefore.remove(window);
}
