// The record service between the recorder and its editors, over a real remote-objects node:
// the service is hosted as the recorder hosts it and replicas connect as editors do.
#include "TestEditor.h"
#include "service/RecordServiceSourceImpl.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QString kUrl = QStringLiteral("local:recordservice");
constexpr int kWaitMs = TestEditor::kWaitMs;

QList<int> ints(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.at(0).toInt();
    return values;
}
} // namespace

class TestRecordService : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        service = std::make_unique<RecordServiceSourceImpl>();
        QVERIFY(service->initHost(kUrl));
    }
    void cleanup() { service.reset(); }

    void handlesAreNeverReused()
    {
        QSignalSpy counts(service.get(), &RecordServiceSourceImpl::clientCountChanged);
        QSignalSpy registered(service.get(), &RecordServiceSourceImpl::clientRegistered);
        TestEditor first, second;
        QVERIFY(first.connectTo(kUrl));
        QVERIFY(second.connectTo(kUrl));

        QCOMPARE(first.registerClient(QStringLiteral("editor-a"), QStringLiteral("/p/a.kwtp")), 1);
        QCOMPARE(second.registerClient(QStringLiteral("editor-b"), QStringLiteral("/p/b.kwtp")), 2);
        QCOMPARE(service->getClientProjectPath(2), QStringLiteral("/p/b.kwtp"));
        QTRY_COMPARE_WITH_TIMEOUT(first.clientCount(), 2, kWaitMs);

        QSignalSpy unregistered(service.get(), &RecordServiceSourceImpl::clientUnregistered);
        first.unregisterClient(1);
        QTRY_COMPARE_WITH_TIMEOUT(service->clientCount(), 1, kWaitMs);
        second.unregisterClient(2);
        QTRY_COMPARE_WITH_TIMEOUT(service->clientCount(), 0, kWaitMs);
        QCOMPARE(service->getClientProjectPath(2), QString());
        QCOMPARE(first.registerClient(QStringLiteral("editor-a"), QStringLiteral("/p/a.kwtp")), 3);

        QCOMPARE(ints(counts), (QList<int>{1, 2, 1, 0, 1}));
        QCOMPARE(ints(unregistered), (QList<int>{1, 2}));
        QCOMPARE(registered.size(), 3);
        QCOMPARE(registered.at(1), (QList<QVariant>{2, QStringLiteral("editor-b"), QStringLiteral("/p/b.kwtp")}));
        QTRY_COMPARE_WITH_TIMEOUT(second.clientCount(), 1, kWaitMs);
    }

    void unknownHandleIsIgnored()
    {
        TestEditor editor;
        QVERIFY(editor.connectTo(kUrl));
        QCOMPARE(editor.registerClient(QStringLiteral("e"), QStringLiteral("/p")), 1);
        QSignalSpy counts(service.get(), &RecordServiceSourceImpl::clientCountChanged);
        QSignalSpy unregistered(service.get(), &RecordServiceSourceImpl::clientUnregistered);
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Client not found: 7");
        service->unregisterClient(7);
        QCOMPARE(service->clientCount(), 1);
        QCOMPARE(counts.size(), 0);
        QCOMPARE(unregistered.size(), 0);
    }

    void configIsStoredAndBroadcastOnlyOnRequest()
    {
        TestEditor first, second;
        QVERIFY(first.connectTo(kUrl));
        QVERIFY(second.connectTo(kUrl));
        QSignalSpy firstUpdates(&first, &TestEditor::configUpdated);
        QSignalSpy secondUpdates(&second, &TestEditor::configUpdated);

        QCOMPARE(first.getConfig(QStringLiteral("theme")), QString());
        first.setConfig(QStringLiteral("theme"), QStringLiteral("Dark"));
        QCOMPARE(second.getConfig(QStringLiteral("theme")), QStringLiteral("Dark"));

        service->broadcastConfig(QStringLiteral("lang"), QStringLiteral("fr_FR"));
        // The editors' lines may arrive while another call waits: count, do not wait for a new one.
        QTRY_COMPARE_WITH_TIMEOUT(secondUpdates.size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(firstUpdates.size(), 1, kWaitMs);
        QCOMPARE(firstUpdates.at(0), (QList<QVariant>{QStringLiteral("lang"), QStringLiteral("fr_FR")}));
        QCOMPARE(first.getConfig(QStringLiteral("lang")), QStringLiteral("fr_FR"));
    }

    void recordingSlotsFollowTheirStates()
    {
        TestEditor editor;
        QVERIFY(editor.connectTo(kUrl));
        QSignalSpy stopped(&editor, &TestEditor::recordingStopped);

        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Cannot pause");
        QCOMPARE(editor.recordingSlot(QStringLiteral("pauseRecording")), false);
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Not recording");
        QCOMPARE(editor.recordingSlot(QStringLiteral("stopRecording")), false);
        QCOMPARE(editor.recordingSlot(QStringLiteral("startRecording")), true);
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Already recording");
        QCOMPARE(editor.recordingSlot(QStringLiteral("startRecording")), false);
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Cannot resume");
        QCOMPARE(editor.recordingSlot(QStringLiteral("resumeRecording")), false);
        QCOMPARE(editor.recordingSlot(QStringLiteral("pauseRecording")), true);
        QTRY_VERIFY_WITH_TIMEOUT(editor.isPaused(), kWaitMs);
        QCOMPARE(editor.recordingSlot(QStringLiteral("resumeRecording")), true);
        QCOMPARE(editor.recordingSlot(QStringLiteral("pauseRecording")), true);
        QCOMPARE(editor.recordingSlot(QStringLiteral("stopRecording")), true);

        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
        QCOMPARE(stopped.at(0).at(0).toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!editor.isRecording(), kWaitMs);
        QVERIFY(!service->isPaused());
        QCOMPARE(service->recordDuration(), 0);
    }

    void historyChangeReachesEveryone()
    {
        TestEditor first, second;
        QVERIFY(first.connectTo(kUrl));
        QVERIFY(second.connectTo(kUrl));
        QSignalSpy local(service.get(), &RecordServiceSourceImpl::historyListChanged);
        QSignalSpy atFirst(&first, &TestEditor::historyListChanged);
        QSignalSpy atSecond(&second, &TestEditor::historyListChanged);

        first.notifyHistoryListChanged();
        // The editors' lines may arrive while the call waits: count, do not wait for a new one.
        QTRY_COMPARE_WITH_TIMEOUT(atSecond.size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(atFirst.size(), 1, kWaitMs);
        QCOMPARE(local.size(), 1);

        // The recorder's own screens call the slot directly; editors hear it too.
        service->notifyHistoryListChanged();
        QTRY_COMPARE_WITH_TIMEOUT(atSecond.size(), 2, kWaitMs);
        QCOMPARE(local.size(), 2);
    }

    void replicaReconnectsAfterTheHostRestarts()
    {
        TestEditor editor;
        QVERIFY(editor.connectTo(kUrl));
        QCOMPARE(editor.registerClient(QStringLiteral("e"), QStringLiteral("/p")), 1);

        service.reset();
        QTRY_VERIFY_WITH_TIMEOUT(editor.isSuspect(), kWaitMs);

        service = std::make_unique<RecordServiceSourceImpl>();
        QVERIFY(service->initHost(kUrl));
        QTRY_VERIFY_WITH_TIMEOUT(editor.isValid(), 30000);
        // A new recorder knows nobody: the editor registers again and starts at handle 1.
        QCOMPARE(editor.registerClient(QStringLiteral("e"), QStringLiteral("/p")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(editor.clientCount(), 1, kWaitMs);
    }

    void hostSetUpFailures()
    {
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Host already initialized");
        QVERIFY(service->initHost(kUrl));

        RecordServiceSourceImpl other;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[RecordServiceSourceImpl\\] Failed to set host URL:")));
        QVERIFY(!other.initHost(QStringLiteral("nosuchscheme:recordservice")));
        QVERIFY(!other.hasHost());
        // Without a host the object still serves the recorder's own screens.
        QCOMPARE(other.registerClient(QStringLiteral("local"), QStringLiteral("/p")), 1);
        QVERIFY(other.startRecording());
    }

private:
    std::unique_ptr<RecordServiceSourceImpl> service;
};

QTEST_GUILESS_MAIN(TestRecordService)
#include "tst_record_service.moc"
