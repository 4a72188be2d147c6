#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// Reports when logind locks or unlocks the user's session. Watches the session that logind
// calls "auto" (this process's session, else the user's graphical one); without a bus or
// without logind it reports nothing.
class LogindSessionWatcher : public QObject
{
    Q_OBJECT
public:
    // Points the watcher at another bus than the system bus (tests run a fake logind there).
    static constexpr const char *kBusAddressEnv = "VELREC_LOGIND_BUS_ADDRESS";

    explicit LogindSessionWatcher(QObject *parent = nullptr);
    LogindSessionWatcher(const QDBusConnection &bus, QObject *parent = nullptr);

    QString sessionPath() const { return m_sessionPath; }

signals:
    void locked();
    void unlocked();
    void sessionResolved(const QString &path);

private slots:
    void onLock();
    void onUnlock();

private:
    static QDBusConnection defaultBus();
    void watch();
    void onSessionReply(QDBusPendingCallWatcher *call);

    QDBusConnection m_bus;
    QString m_sessionPath;
};
