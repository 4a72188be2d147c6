// One running instance per key, across real processes: a second start ends with 1 and wakes
// the first, a killed instance's stale lock and socket are recovered, keys are independent,
// and SIGTERM ends the loop with 143 after announcing the shutdown.
#include "COrvaneApplication.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {
constexpr int kStartTimeoutMs = 20000;

struct Probe
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;

    bool start(const QString &key)
    {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(SINGLE_INSTANCE_PROBE), {key});
        return process->waitForStarted(kStartTimeoutMs);
    }
    // Waits until the output holds the text.
    bool waitFor(const QByteArray &text, int timeoutMs = kStartTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output.contains(text) && timer.elapsed() < timeoutMs) {
            process->waitForReadyRead(100);
            output += process->readAllStandardOutput();
            if (process->state() == QProcess::NotRunning) {
                output += process->readAllStandardOutput();
                break;
            }
        }
        return output.contains(text);
    }
    int finish()
    {
        process->waitForFinished(kStartTimeoutMs);
        output += process->readAllStandardOutput();
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    ~Probe()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
};
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void lockPaths_data();
    void lockPaths();
    void secondStartEndsAndWakesTheFirst();
    void killedInstanceIsRecovered();
    void differentKeysCoexist();
    void sigtermEndsWith143();
};

void TestSingleInstance::lockPaths_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("empty") << QString() << QStringLiteral("Tarvoli.Recorder.Lock");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Tarvoli.Recorder.Lock");
    QTest::newRow("relative with folder") << QStringLiteral("sub/x.lock") << QStringLiteral("x.lock");
    QTest::newRow("md5 key") << QStringLiteral("0cc175b9c0f1b6a831c399e269772661")
                             << QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
}

void TestSingleInstance::lockPaths()
{
    QFETCH(QString, key);
    QFETCH(QString, fileName);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    const QString path = COrvaneApplication::lockPathForKey(key);
    QCOMPARE(QFileInfo(path).fileName(), fileName);
    QCOMPARE(QFileInfo(path).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());

    const QString absolute = QDir::temp().filePath(QStringLiteral("abs.lock"));
    QCOMPARE(COrvaneApplication::lockPathForKey(absolute), absolute);

    const QString name = COrvaneApplication::serverNameForLockPath(path);
    QVERIFY(QRegularExpression(QStringLiteral("^Tarvoli_Recorder_[0-9a-f]{16}$")).match(name).hasMatch());
    QCOMPARE(COrvaneApplication::serverNameForLockPath(path + QStringLiteral("/.")), name);  // cleaned path
}

void TestSingleInstance::secondStartEndsAndWakesTheFirst()
{
    Probe first;
    QVERIFY(first.start(QStringLiteral("wake.lock")));
    QVERIFY2(first.waitFor("running"), first.output.constData());

    Probe second;
    QVERIFY(second.start(QStringLiteral("wake.lock")));
    QCOMPARE(second.finish(), 1);
    QVERIFY(second.output.contains("another"));

    // The running instance is brought forward about a second after the connection.
    QVERIFY2(first.waitFor("woken", 10000), first.output.constData());
}

void TestSingleInstance::killedInstanceIsRecovered()
{
    Probe first;
    QVERIFY(first.start(QStringLiteral("stale.lock")));
    QVERIFY(first.waitFor("running"));
    ::kill(pid_t(first.process->processId()), SIGKILL);
    first.process->waitForFinished();

    // Lock file and socket are left behind; a new start takes both over.
    Probe next;
    QVERIFY(next.start(QStringLiteral("stale.lock")));
    QVERIFY2(next.waitFor("running"), next.output.constData());
    Probe third;
    QVERIFY(third.start(QStringLiteral("stale.lock")));
    QCOMPARE(third.finish(), 1);
}

void TestSingleInstance::differentKeysCoexist()
{
    Probe a;
    Probe b;
    QVERIFY(a.start(QStringLiteral("a.lock")));
    QVERIFY(b.start(QStringLiteral("b.lock")));
    QVERIFY(a.waitFor("running"));
    QVERIFY(b.waitFor("running"));
}

void TestSingleInstance::sigtermEndsWith143()
{
    Probe probe;
    QVERIFY(probe.start(QStringLiteral("term.lock")));
    QVERIFY(probe.waitFor("running"));
    probe.process->terminate();
    QCOMPARE(probe.finish(), 143);
    QVERIFY(probe.output.contains("shutdown"));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
