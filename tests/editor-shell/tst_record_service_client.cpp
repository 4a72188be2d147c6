/*
 * Runs a client through connecting, registering, losing the service and unregistering, with the
 * service in another process. Each test gets an address of its own from init() and starts client
 * and service on it, in either order. Answers cross a process boundary, so the tests wait for a
 * property or signal before they compare. The lines reported by the service show what reached the
 * other side.
 */
#include "RecordServiceClient.h"
#include "RecordServiceProcess.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

// The client against a stand-in recorder service running in a process of its own.
class TestRecordServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void registersOnceTheServiceAppears();
    void registersAgainAfterHostRestart();
    void historyNoticeComesBack();
    void configAndCommands();
    void activationOnlyForOwnPath();
    void unregistersOnDestruction();
    void withoutServiceNothingIsSent();
    void refusedAddressAndSecondConnect();

private:
    QString m_address;
};

// Runs before every test. Process id and counter keep parallel runs and successive tests apart:
// the second test of process 4321 uses "local:edshell_record_4321_2".
void TestRecordServiceClient::init()
{
    static int counter = 0;
    m_address = QStringLiteral("local:edshell_record_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

void TestRecordServiceClient::registersOnceTheServiceAppears()
{
    RecordServiceClient client;
    QVERIFY(client.connectToServer(m_address));
    QSignalSpy handles(&client, &RecordServiceClient::clientHandleChanged);
    // Registering before a service exists is allowed. The request is kept, and the handle stays -1
    // until a service appears and answers.
    client.registerAsClient(QStringLiteral("id-1"), QStringLiteral("/p/demo.kwtp"));
    QCOMPARE(client.clientHandle(), -1);
    QVERIFY(!client.isConnected());

    RecordServiceProcess service;
    QVERIFY(service.start(m_address));
    QTRY_COMPARE_WITH_TIMEOUT(client.clientHandle(), 1, 30000);
    QVERIFY(client.isConnected());
    // The spy has watched since before the registration, so the handle went from -1 to 1 in one
    // step.
    QCOMPARE(handles.count(), 1);
    QVERIFY(service.hasLine(QStringLiteral("registered 1 id-1 /p/demo.kwtp")));
    QVERIFY(service.hasLine(QStringLiteral("count 1")));
}

// registerAsClient() is called only once. After the restart the client has to repeat the
// registration by itself, with the same id and path.
void TestRecordServiceClient::registersAgainAfterHostRestart()
{
    RecordServiceProcess service;
    QVERIFY(service.start(m_address));
    RecordServiceClient client;
    QVERIFY(client.connectToServer(m_address));
    client.registerAsClient(QStringLiteral("id-2"), QStringLiteral("/p/b.kwtp"));
    QTRY_COMPARE_WITH_TIMEOUT(client.clientHandle(), 1, 30000);

    service.stop();
    // The client must have noticed the loss before the service starts again; otherwise the checks
    // below could pass on the old connection.
    QTRY_VERIFY_WITH_TIMEOUT(!client.isConnected(), 30000);
    QCOMPARE(client.clientHandle(), 1); // kept while the service is away

    // The restarted service hands out other handles, so the new registration shows.
    QVERIFY(service.start(m_address, 7));
    QTRY_COMPARE_WITH_TIMEOUT(client.clientHandle(), 7, 30000);
    QVERIFY(client.isConnected());
    QVERIFY(service.hasLine(QStringLiteral("registered 7 id-2 /p/b.kwtp")));
}

// The notice travels to the service and returns to the client that sent it; no registration is
// needed for this.
void TestRecordServiceClient::historyNoticeComesBack()
{
    RecordServiceProcess service;
    QVERIFY(service.start(m_address));
    RecordServiceClient client;
    QVERIFY(client.connectToServer(m_address));
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 30000);
    QSignalSpy history(&client, &RecordServiceClient::historyListChanged);
    client.notifyHistoryListChanged();
    QVERIFY(history.wait(10000));
    QCOMPARE(history.count(), 1);
}

void TestRecordServiceClient::configAndCommands()
{
    RecordServiceProcess service;
    QVERIFY(service.start(m_address));
    RecordServiceClient client;
    QVERIFY(client.connectToServer(m_address));
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 30000);
    client.setConfig(QStringLiteral("theme"), QStringLiteral("dark"));
    // getConfig() returns the answer itself, so the value just set must already be readable. A key
    // that was never set gives an empty string.
    QCOMPARE(client.getConfig(QStringLiteral("theme")), QStringLiteral("dark"));
    QCOMPARE(client.getConfig(QStringLiteral("never-set")), QString());

    QSignalSpy started(&client, &RecordServiceClient::recordingStarted);
    QSignalSpy recording(&client, &RecordServiceClient::isRecordingChanged);
    client.startRecording();
    QVERIFY(started.wait(10000));
    QTRY_VERIFY(client.isRecording());
    QVERIFY(recording.count() >= 1);
}

// The path must match exactly. The first request differs in case and the second in its separators,
// so only the third may raise the signal.
void TestRecordServiceClient::activationOnlyForOwnPath()
{
    RecordServiceProcess service;
    QVERIFY(service.start(m_address));
    RecordServiceClient client;
    QVERIFY(client.connectToServer(m_address));
    client.registerAsClient(QStringLiteral("id-3"), QStringLiteral("/p/Demo.kwtp"));
    QTRY_VERIFY_WITH_TIMEOUT(client.clientHandle() > 0, 30000);
    QSignalSpy activations(&client, &RecordServiceClient::activateWindowRequested);
    QSignalSpy history(&client, &RecordServiceClient::historyListChanged);
    service.send(QStringLiteral("activate /p/demo.kwtp"));
    service.send(QStringLiteral("activate \\p\\Demo.kwtp"));
    service.send(QStringLiteral("activate /p/Demo.kwtp"));
    QVERIFY(activations.wait(10000));
    // Signals arrive in order: a notice sent after the three requests marks that all arrived.
    client.notifyHistoryListChanged();
    QVERIFY(history.wait(10000));
    QCOMPARE(activations.count(), 1);
}

void TestRecordServiceClient::unregistersOnDestruction()
{
    RecordServiceProcess service;
    QVERIFY(service.start(m_address));
    {
        // The inner block ends the client's life while the service is still running to report the
        // unregistration.
        RecordServiceClient client;
        QVERIFY(client.connectToServer(m_address));
        client.registerAsClient(QStringLiteral("id-4"), QStringLiteral("/p/c.kwtp"));
        QTRY_COMPARE_WITH_TIMEOUT(client.clientHandle(), 1, 30000);
    }
    QVERIFY(service.waitFor(QStringLiteral("unregistered 1")));
    QCOMPARE(service.lines.last(), QStringLiteral("count 0"));
}

void TestRecordServiceClient::withoutServiceNothingIsSent()
{
    RecordServiceClient client;
    QSignalSpy connected(&client, &RecordServiceClient::connectedChanged);
    client.disconnectFromServer();
    QCOMPARE(connected.count(), 0);
    // Succeeds with nobody listening: the result says that the address was accepted, not that a
    // service is there. isConnected() tells the latter.
    QVERIFY(client.connectToServer(m_address));
    QElapsedTimer answered;
    // The empty answer has to come promptly; the limit of ten seconds separates it from a call
    // that waits for a service.
    answered.start();
    QCOMPARE(client.getConfig(QStringLiteral("any")), QString());
    QVERIFY2(answered.elapsed() < 10000, "without a service getConfig does not wait");
    client.unregisterClient();
    QCOMPARE(client.clientHandle(), -1);
    QVERIFY(!client.isRecording());
    QCOMPARE(client.recordDuration(), 0);
}

// A refused address leaves the client usable, so the next connect succeeds. The third also returns
// true but does not move the client, which is why a service started on m_address is the one it
// finds.
void TestRecordServiceClient::refusedAddressAndSecondConnect()
{
    RecordServiceClient client;
    QVERIFY(!client.connectToServer(QStringLiteral("nosuchscheme:address")));
    QVERIFY(client.connectToServer(m_address));
    QVERIFY(client.connectToServer(QStringLiteral("local:another"))); // the first node stays

    RecordServiceProcess service;
    QVERIFY(service.start(m_address));
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 30000);
}

QTEST_GUILESS_MAIN(TestRecordServiceClient)
#include "tst_record_service_client.moc"
