// Session lock and unlock from a fake logind on a private D-Bus daemon started by the test.
#include "LogindSessionWatcher.h"
#include "NativeEventFilter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QtTest>

namespace {
// The one session path the fake hands out. Tests compare against it and send their signals from
// it, while a path ending in _32 plays somebody else's session.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");
}

// Answers GetSession like logind and emits the session's signals on request.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Every id asked for, in call order and across all test functions, so a test looks at the last
    // entry rather than the count.
    QStringList requestedIds;

public slots:
    // Exported as a D-Bus method under this exact name. Any id gets the same session path, so the
    // id sent can only be checked through requestedIds.
    QDBusObjectPath GetSession(const QString &id)
    {
        requestedIds.append(id);
        return QDBusObjectPath(kSessionPath);
    }
};

class TestSessionLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lockAndUnlock();
    void otherSessionsAreIgnored();
    void noLogindNoSignals();

private:
    void emitSessionSignal(const QString &path, const QString &name);

    // With --nofork this process is the bus itself, so killing it in cleanupTestCase really ends
    // the bus.
    QProcess m_daemon;
    QString m_address;
    FakeLogind m_logind;
};

void TestSessionLock::initTestCase()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    m_daemon.start();
    QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon did not start");
    // The address is complete only once its newline has arrived. Reading earlier could yield half
    // an address.
    QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    QVERIFY(!m_address.isEmpty());

    // The connection is registered under this name, which is how emitSessionSignal and
    // cleanupTestCase find it again.
    QDBusConnection fake = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-logind"));
    QVERIFY(fake.isConnected());
    // The object goes up before the service name, so a client that sees the name can already call
    // GetSession.
    QVERIFY(fake.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_logind, QDBusConnection::ExportAllSlots));
    QVERIFY(fake.registerService(QStringLiteral("org.freedesktop.login1")));
}

void TestSessionLock::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    m_daemon.kill();
    m_daemon.waitForFinished();
}

// Sends from the connection that owns the logind name, so the signal comes from the same sender
// that answered GetSession.
void TestSessionLock::emitSessionSignal(const QString &path, const QString &name)
{
    QDBusConnection fake(QStringLiteral("fake-logind"));
    QVERIFY(fake.send(QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.login1.Session"), name)));
}

void TestSessionLock::lockAndUnlock()
{
    // The filter of the programs, pointed at the private bus.
    qputenv(LogindSessionWatcher::kBusAddressEnv, m_address.toUtf8());
    // The variable is set only around this constructor, so the address has to be read during
    // construction.
    NativeEventFilter filter;
    qunsetenv(LogindSessionWatcher::kBusAddressEnv);
    auto *watcher = filter.findChild<LogindSessionWatcher *>();
    QVERIFY(watcher);
    // The spy is attached after construction, so the test relies on the reply being handled later,
    // in the event loop that wait() runs.
    QSignalSpy resolved(watcher, &LogindSessionWatcher::sessionResolved);
    QVERIFY(resolved.wait(10000));
    QCOMPARE(watcher->sessionPath(), kSessionPath);
    QCOMPARE(m_logind.requestedIds.last(), QStringLiteral("auto"));

    // These spies sit on the filter, not the watcher, so they also cover the forwarding between
    // the two.
    QSignalSpy locked(&filter, &NativeEventFilter::systemLockSignal);
    QSignalSpy unlocked(&filter, &NativeEventFilter::systemUnlockSignal);
    emitSessionSignal(kSessionPath, QStringLiteral("Lock"));
    QVERIFY(locked.wait(10000));
    QCOMPARE(unlocked.size(), 0);
    emitSessionSignal(kSessionPath, QStringLiteral("Unlock"));
    QVERIFY(unlocked.wait(10000));
    // Still one after the unlock: Unlock must not be reported as a second lock.
    QCOMPARE(locked.size(), 1);
}

void TestSessionLock::otherSessionsAreIgnored()
{
    LogindSessionWatcher watcher(QDBusConnection::connectToBus(m_address, QStringLiteral("watcher")));
    QSignalSpy resolved(&watcher, &LogindSessionWatcher::sessionResolved);
    QVERIFY(resolved.wait(10000));
    QSignalSpy locked(&watcher, &LogindSessionWatcher::locked);
    QSignalSpy unlocked(&watcher, &LogindSessionWatcher::unlocked);
    emitSessionSignal(QStringLiteral("/org/freedesktop/login1/session/_32"), QStringLiteral("Lock"));
    emitSessionSignal(kSessionPath, QStringLiteral("Unlock"));
    // Signals on one connection arrive in order: once the unlock is here, the other lock is past.
    QVERIFY(unlocked.wait(10000));
    QCOMPARE(locked.size(), 0);
}

void TestSessionLock::noLogindNoSignals()
{
    // A bus without logind: the watcher gives up quietly.
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
    QVERIFY(daemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 10000);
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());
    {
        LogindSessionWatcher watcher(QDBusConnection::connectToBus(address, QStringLiteral("empty-bus")));
        QSignalSpy resolved(&watcher, &LogindSessionWatcher::sessionResolved);
        // This wait is meant to time out, so the test always spends the full second here.
        QVERIFY(!resolved.wait(1000));
        QVERIFY(watcher.sessionPath().isEmpty());
    }
    // The inner block has destroyed the watcher by now, so its connection is closed only after its
    // last user is gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("empty-bus"));
    daemon.kill();
    daemon.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSessionLock)
#include "tst_session_lock.moc"
