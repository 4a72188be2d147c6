#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWindow>

// The process-wide list of our own windows that must not appear in screen captures. The
// ExcludeFromCapture element registers its window; every screen back-end leaves the registered
// windows out of its frames and shows what lies beneath them. A window leaves the list when it is unregistered or
// destroyed, so a later window that happens to get the same X id is not hidden by mistake.
class VELRECORDER_CORE_EXPORT CaptureExclusionRegistry : public QObject
{
    Q_OBJECT
public:
    static CaptureExclusionRegistry &instance();

    // Whether the process was started with "--no-exclude-from-capture" (read once).
    static bool switchedOff();

    void registerWindow(QWindow *window);
    void unregisterWindow(QWindow *window);
    bool isRegistered(const QWindow *window) const;
    // The X ids of the registered windows that have a native window; safe from any thread.
    // `shownBefore` gets those that were already on screen when they were registered: earlier
    // frames show them, so those frames must not stand in for what lies beneath them.
    QList<quint32> windowIds(QList<quint32> *shownBefore = nullptr) const;

private:
    CaptureExclusionRegistry() = default;
    void forget(QObject *window);

    mutable QMutex m_mutex;
    QMap<QObject *, QPointer<QWindow>> m_windows;
    QSet<QObject *> m_shownBefore;
};
