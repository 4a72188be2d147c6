/*
 * Asks logind for the path of the session, then subscribes to the Lock and Unlock signals of that
 * path and passes them on as Qt signals. The request starts in the constructor, but its answer
 * arrives through the event loop, so nothing is reported until that loop runs. A failure at any
 * step is logged and not retried.
 */
#include "LogindSessionWatcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
} // namespace

LogindSessionWatcher::LogindSessionWatcher(QObject *parent)
    : LogindSessionWatcher(defaultBus(), parent)
{
}

LogindSessionWatcher::LogindSessionWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    watch();
}

QDBusConnection LogindSessionWatcher::defaultBus()
{
    // An unset and an empty variable both select the system bus.
    const QString address = qEnvironmentVariable(kBusAddressEnv);
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("velrec-logind"));
}

void LogindSessionWatcher::watch()
{
    if (!m_bus.isConnected()) {
        qDebug() << "[Session] no system bus, lock and unlock are not reported";
        return;
    }
    // Asynchronous: the start-up must not wait for logind.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    // The parent frees the watcher if this object goes away before the reply comes.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &LogindSessionWatcher::onSessionReply);
}

void LogindSessionWatcher::onSessionReply(QDBusPendingCallWatcher *call)
{
    // This runs inside the watcher's own signal and still reads the reply from it, so it must
    // outlive the handler.
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        qDebug() << "[Session] logind gave no session:" << reply.error().message();
        return;
    }
    m_sessionPath = reply.value().path();
    // The slots are named by text, so renaming one breaks the subscription at run time, not at
    // compile time.
    const bool lock = m_bus.connect(kService, m_sessionPath, kSessionInterface, QStringLiteral("Lock"), this, SLOT(onLock()));
    const bool unlock =
        m_bus.connect(kService, m_sessionPath, kSessionInterface, QStringLiteral("Unlock"), this, SLOT(onUnlock()));
    if (!lock || !unlock)
        qDebug() << "[Session] cannot watch" << m_sessionPath << m_bus.lastError().message();
    // Sent even if a subscription failed; sessionPath() already returns the new path here.
    emit sessionResolved(m_sessionPath);
}

void LogindSessionWatcher::onLock()
{
    emit locked();
}

void LogindSessionWatcher::onUnlock()
{
    emit unlocked();
}
