// The record service between the recorder and its editors, over a real remote-objects node:
// the service is hosted as the recorder hosts it and replicas connect as editors do.
#include "RecordServiceAddress.h"
#include "TestEditor.h"
#include "../support/ScopedEnv.h"
#include "service/RecordServiceSourceImpl.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Worked out once, before the tests run, from the environment the program was started with.
// addressFolder() sets up other values and therefore calls url() again.
const QString kUrl = RecordServiceAddress::url();
constexpr int kWaitMs = TestEditor::kWaitMs;

// Takes the first argument of each recorded emission, which is the count or the handle in the
// signals used here.
QList<int> ints(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.at(0).toInt();
    return values;
}
mode_t modeOf(const QString &path)
{
    struct stat info {};
    // lstat() does not follow links, so a link to a folder fails S_ISDIR. A path that cannot be
    // examined gives 0, which has no type bits and fails every type check.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}
} // namespace

class TestRecordService : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A new object for each test, so handles start at 1 again. cleanup() has destroyed the one
        // before, which leaves the shared address free for this host.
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

        // The two editors are separate processes, yet they get 1 and 2: the service numbers its
        // clients in one sequence, not one for each connection.
        QCOMPARE(first.registerClient(QStringLiteral("editor-a"), QStringLiteral("/p/a.kwtp")), 1);
        QCOMPARE(second.registerClient(QStringLiteral("editor-b"), QStringLiteral("/p/b.kwtp")), 2);
        QCOMPARE(service->getClientProjectPath(2), QStringLiteral("/p/b.kwtp"));
        // The count travels to the replica as a property change, apart from the reply to register,
        // so it has to be polled.
        QTRY_COMPARE_WITH_TIMEOUT(first.clientCount(), 2, kWaitMs);

        QSignalSpy unregistered(service.get(), &RecordServiceSourceImpl::clientUnregistered);
        first.unregisterClient(1);
        // The editor answers "sent" without waiting for the service, so the service's own count is
        // polled as well before the next step.
        QTRY_COMPARE_WITH_TIMEOUT(service->clientCount(), 1, kWaitMs);
        second.unregisterClient(2);
        QTRY_COMPARE_WITH_TIMEOUT(service->clientCount(), 0, kWaitMs);
        QCOMPARE(service->getClientProjectPath(2), QString());
        // Nobody is registered any more, and the same id and path come back, but the handle is 3
        // and not 1: an old handle can never point to a new client.
        QCOMPARE(first.registerClient(QStringLiteral("editor-a"), QStringLiteral("/p/a.kwtp")), 3);

        // 1 and 2 from the two registrations, 1 and 0 from the two removals, then 1 from the third
        // registration.
        QCOMPARE(ints(counts), (QList<int>{1, 2, 1, 0, 1}));
        QCOMPARE(ints(unregistered), (QList<int>{1, 2}));
        QCOMPARE(registered.size(), 3);
        QCOMPARE(registered.at(1), (QList<QVariant>{2, QStringLiteral("editor-b"), QStringLiteral("/p/b.kwtp")}));
        // The second editor has given up its handle but its replica is still connected, so it
        // keeps receiving the count.
        QTRY_COMPARE_WITH_TIMEOUT(second.clientCount(), 1, kWaitMs);
    }

    void unknownHandleIsIgnored()
    {
        TestEditor editor;
        QVERIFY(editor.connectTo(kUrl));
        QCOMPARE(editor.registerClient(QStringLiteral("e"), QStringLiteral("/p")), 1);
        QSignalSpy counts(service.get(), &RecordServiceSourceImpl::clientCountChanged);
        QSignalSpy unregistered(service.get(), &RecordServiceSourceImpl::clientUnregistered);
        // Has to be set before the call that warns. The test also fails if the expected message
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Client not found: 7");
        // Called on the object itself and not through an editor, so the effect is immediate and
        // the spies can be read without waiting.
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

        // A key that was never set reads as an empty string, not as an error.
        QCOMPARE(first.getConfig(QStringLiteral("theme")), QString());
        first.setConfig(QStringLiteral("theme"), QStringLiteral("Dark"));
        // The other editor reads the value, so the settings are one store in the service and not
        // kept for each client.
        QCOMPARE(second.getConfig(QStringLiteral("theme")), QStringLiteral("Dark"));

        service->broadcastConfig(QStringLiteral("lang"), QStringLiteral("fr_FR"));
        // The editors' lines may arrive while another call waits: count, do not wait for a new one.
        QTRY_COMPARE_WITH_TIMEOUT(secondUpdates.size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(firstUpdates.size(), 1, kWaitMs);
        // One update each, and it is "lang": setting "theme" above stored the value without
        // telling anyone.
        QCOMPARE(firstUpdates.at(0), (QList<QVariant>{QStringLiteral("lang"), QStringLiteral("fr_FR")}));
        // broadcastConfig() stores the value as well as sending it, so an editor that asks later
        // gets it too.
        QCOMPARE(first.getConfig(QStringLiteral("lang")), QStringLiteral("fr_FR"));
    }

    void recordingSlotsFollowTheirStates()
    {
        TestEditor editor;
        QVERIFY(editor.connectTo(kUrl));
        QSignalSpy stopped(&editor, &TestEditor::recordingStopped);

        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Cannot pause");
        // Each refused slot warns and answers false. The walk is: idle refuses pause and stop,
        // recording refuses start and resume, and paused accepts both resume and stop.
        QCOMPARE(editor.recordingSlot(QStringLiteral("pauseRecording")), false);
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Not recording");
        QCOMPARE(editor.recordingSlot(QStringLiteral("stopRecording")), false);
        QCOMPARE(editor.recordingSlot(QStringLiteral("startRecording")), true);
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Already recording");
        QCOMPARE(editor.recordingSlot(QStringLiteral("startRecording")), false);
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Cannot resume");
        QCOMPARE(editor.recordingSlot(QStringLiteral("resumeRecording")), false);
        QCOMPARE(editor.recordingSlot(QStringLiteral("pauseRecording")), true);
        // The reply to pauseRecording and the changed property reach the replica separately, so
        // the property is polled.
        QTRY_VERIFY_WITH_TIMEOUT(editor.isPaused(), kWaitMs);
        QCOMPARE(editor.recordingSlot(QStringLiteral("resumeRecording")), true);
        // Paused a second time so that the stop below comes from the paused state; isPaused() must
        // then be false without a resume in between.
        QCOMPARE(editor.recordingSlot(QStringLiteral("pauseRecording")), true);
        QCOMPARE(editor.recordingSlot(QStringLiteral("stopRecording")), true);

        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
        // The signal is sent even though no file was recorded here; its path is then empty.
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

        // The request comes from one editor, and the signal goes back to that editor too, not just
        // to the others.
        first.notifyHistoryListChanged();
        // The editors' lines may arrive while the call waits: count, do not wait for a new one.
        QTRY_COMPARE_WITH_TIMEOUT(atSecond.size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(atFirst.size(), 1, kWaitMs);
        // One request makes one local signal; the copies to the two editors do not add to it.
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

        // Destroying the service takes its host down. The editor process stays alive, and its
        // replica goes from valid to suspect.
        service.reset();
        QTRY_VERIFY_WITH_TIMEOUT(editor.isSuspect(), kWaitMs);

        service = std::make_unique<RecordServiceSourceImpl>();
        // The same address as before, since the replica looks for the service where it was first
        // connected.
        QVERIFY(service->initHost(kUrl));
        // The test sends no command for this: the replica reconnects by itself, and it is given 30
        // seconds instead of the usual 10.
        QTRY_VERIFY_WITH_TIMEOUT(editor.isValid(), 30000);
        // A new recorder knows nobody: the editor registers again and starts at handle 1.
        QCOMPARE(editor.registerClient(QStringLiteral("e"), QStringLiteral("/p")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(editor.clientCount(), 1, kWaitMs);
    }

    void serviceLivesInTheUsersRuntimeFolder()
    {
        // Needs the test to be started with this variable naming an existing private folder;
        // otherwise the address would lie in the fallback folder and the comparison would fail.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QCOMPARE(kUrl, QStringLiteral("local:") + runtime + QStringLiteral("/recordservice"));
        // init() is already hosting, so the socket must exist at this point.
        const mode_t socket = modeOf(runtime + QStringLiteral("/recordservice"));
        QVERIFY2(S_ISSOCK(socket), "the hosted service has no socket in the runtime folder");
        const mode_t folder = modeOf(runtime);
        QVERIFY(S_ISDIR(folder));
        // The mask leaves just the permission bits: the owner may do everything, group and others
        // nothing.
        QCOMPARE(folder & 0777, mode_t(0700));
    }

    // Where the address points for each state of $XDG_RUNTIME_DIR and of the fallback folder
    // in the temporary folder; "" is no address at all.
    void addressFolder_data()
    {
        QTest::addColumn<QString>("runtime");  // "private", "open", "relative", "missing", "unset"
        QTest::addColumn<QString>("fallback"); // "none", "private", "open", "link"
        QTest::addColumn<QString>("expected"); // "runtime", "fallback", ""
        QTest::newRow("private runtime folder") << "private" << "none" << "runtime";
        QTest::newRow("unset: own folder made") << "unset" << "none" << "fallback";
        QTest::newRow("unset: own folder reused") << "unset" << "private" << "fallback";
        QTest::newRow("runtime folder open to others") << "open" << "none" << "fallback";
        QTest::newRow("relative runtime folder") << "relative" << "none" << "fallback";
        QTest::newRow("missing runtime folder") << "missing" << "none" << "fallback";
        // With no runtime folder, the fallback path is already taken by a folder of mode 0755. The
        // expected result is no address, not a repaired folder.
        QTest::newRow("planted folder open to others") << "unset" << "open" << "";
        QTest::newRow("planted link to a private folder") << "unset" << "link" << "";
    }
    void addressFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        // Short, for the socket path's limit of 107 bytes.
        QTemporaryDir scratch(QStringLiteral("/tmp/vrs-XXXXXX"));
        QVERIFY(scratch.isValid());
        const QString runtimeDir = scratch.filePath(QStringLiteral("r"));
        const QString tempDir = scratch.filePath(QStringLiteral("t"));
        // The name carries the effective user id. For user 1000 the socket path is
        // /tmp/vrs-XXXXXX/t/velrec-runtime-1000/recordservice, 51 bytes, well under the limit.
        const QString ownDir = tempDir + QStringLiteral("/velrec-runtime-%1").arg(::geteuid());
        QVERIFY(QDir().mkpath(tempDir));

        // In the "missing" case this value stays as it is and the folder is never created.
        QByteArray runtimeValue = QFile::encodeName(runtimeDir);
        if (runtime == QLatin1String("private") || runtime == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(runtimeDir));
            // The mode is set explicitly because the one mkpath() gives depends on the umask.
            QVERIFY(::chmod(QFile::encodeName(runtimeDir).constData(), runtime == QLatin1String("open") ? 0755 : 0700) == 0);
        } else if (runtime == QLatin1String("relative")) {
            // Without a leading slash this would be resolved against the working directory, so the
            // fallback is expected.
            runtimeValue = "r";
        } else if (runtime == QLatin1String("unset")) {
            runtimeValue = QByteArray();
        }
        if (fallback == QLatin1String("private") || fallback == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(ownDir));
            QVERIFY(::chmod(QFile::encodeName(ownDir).constData(), fallback == QLatin1String("open") ? 0755 : 0700) == 0);
        } else if (fallback == QLatin1String("link")) {
            // The target is a real folder of mode 0700, so the link itself is the sole reason left
            // for refusing it.
            const QString target = scratch.filePath(QStringLiteral("elsewhere"));
            QVERIFY(QDir().mkpath(target));
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(QFile::link(target, ownDir));
        }

        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtimeValue);
        // On Unix Qt takes its temporary folder from TMPDIR, which puts the fallback inside the
        // scratch folder. Both variables must be set before url() is called.
        ScopedEnv tempEnv("TMPDIR", QFile::encodeName(tempDir));
        // The warning is expected in the refused rows alone, and the expectation has to stand
        // before url() runs.
        if (expected.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[RuntimeFolder\\] runtime folder is not private")));
        const QString url = RecordServiceAddress::url();
        if (expected.isEmpty()) {
            QCOMPARE(url, QString());
            // Without an address there is nothing to host or connect to.
            return;
        }
        const QString folder = expected == QLatin1String("runtime") ? runtimeDir : ownDir;
        QCOMPARE(url, QStringLiteral("local:") + folder + QStringLiteral("/recordservice"));
        // For the rows where the fallback did not exist, this also checks that it was created with
        // mode 0700.
        const mode_t mode = modeOf(folder);
        QVERIFY(S_ISDIR(mode));
        QCOMPARE(mode & 0777, mode_t(0700));

        // Both ends meet there.
        RecordServiceSourceImpl host;
        // Runs beside the service from init(), at a different address, so the two do not collide.
        QVERIFY(host.initHost(url));
        QVERIFY(S_ISSOCK(modeOf(folder + QStringLiteral("/recordservice"))));
        TestEditor editor;
        QVERIFY(editor.connectTo(url));
        // Handle 1 again, because each service object counts for itself.
        QCOMPARE(editor.registerClient(QStringLiteral("e"), QStringLiteral("/p")), 1);
    }

    void hostSetUpFailures()
    {
        QTest::ignoreMessage(QtWarningMsg, "[RecordServiceSourceImpl] Host already initialized");
        // A second call on an object that already has its host warns but still returns true, so
        // callers may repeat it.
        QVERIFY(service->initHost(kUrl));

        RecordServiceSourceImpl other;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[RecordServiceSourceImpl\\] Failed to set host URL:")));
        // The scheme is unknown, so the host cannot be set up: the call returns false and
        // hasHost() stays false.
        QVERIFY(!other.initHost(QStringLiteral("nosuchscheme:recordservice")));
        QVERIFY(!other.hasHost());
        // Without a host the object still serves the recorder's own screens.
        QCOMPARE(other.registerClient(QStringLiteral("local"), QStringLiteral("/p")), 1);
        // Recording too depends on the object's own state and not on a host being there.
        QVERIFY(other.startRecording());
    }

private:
    // Replaced by init() for each test, and once more in the middle of the restart test; a spy or
    // pointer tied to the old object is of no use after that.
    std::unique_ptr<RecordServiceSourceImpl> service;
};

// No window is needed, so the tests run on a QCoreApplication, whose event loop serves both the
// hosted service and the editors' pipes.
QTEST_GUILESS_MAIN(TestRecordService)
#include "tst_record_service.moc"
