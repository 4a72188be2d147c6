// One running instance per key, across real processes: a second start ends with 1 and wakes
// the first, a killed instance's stale lock and socket are recovered, keys are independent,
// SIGTERM ends the loop with 143 after announcing the shutdown, and lock and socket lie in the
// user's private runtime folder (without one, every start runs on its own).
#include "COrvaneApplication.h"
#include "../support/ScopedEnv.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kStartTimeoutMs = 20000;

// Uses lstat, so a symbolic link is reported as a link and not as its target. A failed call gives
// 0, which is neither a regular file nor a socket, so the S_ISREG and S_ISSOCK checks fail for a
// missing path.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// $XDG_RUNTIME_DIR unset and the fallback folder in TMPDIR planted open to others, as another
// user of the machine could have made it.
struct RefusedRuntimeFolder
{
    // Removed with its contents when the struct goes, so it must outlive the probes that use it as
    // TMPDIR.
    QTemporaryDir scratch{QStringLiteral("/tmp/vsi-XXXXXX")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // Builds the folder and points the copied environment at it. The test process's own variables
    // stay as they are, so only probes started with this environment are affected.
    bool plant()
    {
        // The name ends in the effective user id: for user 1000 it is velrec-runtime-1000 below
        // the scratch folder.
        const QString planted = scratch.filePath(QStringLiteral("velrec-runtime-%1").arg(::geteuid()));
        // The mode is set explicitly because mkpath leaves it to the umask. 0755 lets group and
        // others read and enter, which is what makes the folder count as not private.
        if (!scratch.isValid() || !QDir().mkpath(planted) || ::chmod(QFile::encodeName(planted).constData(), 0755) != 0)
            return false;
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), scratch.path());
        return true;
    }
};

// One run of the helper program with all its output so far. Text is only ever appended to output,
// so repeated waitFor calls also match what arrived earlier.
struct Probe
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;

    bool start(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        process->setProcessEnvironment(environment);
        // Warnings go to stderr and the status words may not, so both channels are merged and one
        // buffer can be searched for either.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(SINGLE_INSTANCE_PROBE), arguments);
        return process->waitForStarted(kStartTimeoutMs);
    }
    // Waits until the output holds the text.
    bool waitFor(const QByteArray &text, int timeoutMs = kStartTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output.contains(text) && timer.elapsed() < timeoutMs) {
            // Waits in slices of 100 ms so that the text, the timeout and the end of the process
            // are all looked at regularly. No event loop is needed.
            process->waitForReadyRead(100);
            output += process->readAllStandardOutput();
            if (process->state() == QProcess::NotRunning) {
                // The process may have written its last words between the read above and the state
                // check, so the rest is collected before leaving the loop.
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
        // A process killed by a signal gives -1, which keeps it apart from one that ends itself
        // with a code such as 1 or 143.
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    // Instances keep running until they are told to stop. Killing them here also covers a failed
    // check that returns early, so no probe keeps its key locked for a later test.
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
    void sigtermEndsWith143_data();
    void sigtermEndsWith143();
    void lockAndSocketLieInThePrivateFolder();
    void withoutPrivateFolderEveryStartRuns();
};

void TestSingleInstance::lockPaths_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fileName");
    // An empty key and one of blanks only both fall back to the same default file name.
    QTest::newRow("empty") << QString() << QStringLiteral("Tarvoli.Recorder.Lock");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Tarvoli.Recorder.Lock");
    // Only the last part of a relative key counts: sub/x.lock becomes x.lock directly in the
    // runtime folder.
    QTest::newRow("relative with folder") << QStringLiteral("sub/x.lock") << QStringLiteral("x.lock");
    QTest::newRow("md5 key") << QStringLiteral("0cc175b9c0f1b6a831c399e269772661")
                             << QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
}

void TestSingleInstance::lockPaths()
{
    QFETCH(QString, key);
    QFETCH(QString, fileName);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString path = COrvaneApplication::lockPathForKey(key);
    QCOMPARE(QFileInfo(path).fileName(), fileName);
    QCOMPARE(QFileInfo(path).absolutePath(), runtime);

    // An absolute key is taken unchanged, even outside the runtime folder.
    const QString absolute = QDir::temp().filePath(QStringLiteral("abs.lock"));
    QCOMPARE(COrvaneApplication::lockPathForKey(absolute), absolute);

    // A full socket path, never a bare name that would land in the shared temporary folder.
    const QString name = COrvaneApplication::serverNameForLockPath(path);
    QCOMPARE(QFileInfo(name).absolutePath(), runtime);
    // The socket's file name is a fixed prefix and 16 lower-case hex digits, so its length doesn't
    // depend on the key.
    QVERIFY(QRegularExpression(QStringLiteral("^Tarvoli_Recorder_[0-9a-f]{16}$")).match(QFileInfo(name).fileName()).hasMatch());
    QCOMPARE(COrvaneApplication::serverNameForLockPath(path + QStringLiteral("/.")), name);  // cleaned path
    // Different lock paths must give different sockets, or a start with one key would wake the
    // instance of another.
    QVERIFY(COrvaneApplication::serverNameForLockPath(absolute) != name);
}

void TestSingleInstance::secondStartEndsAndWakesTheFirst()
{
    Probe first;
    QVERIFY(first.start({QStringLiteral("wake.lock")}));
    // The second start must wait for this, otherwise either process could win the lock.
    QVERIFY2(first.waitFor("running"), first.output.constData());

    Probe second;
    QVERIFY(second.start({QStringLiteral("wake.lock")}));
    QCOMPARE(second.finish(), 1);
    QVERIFY(second.output.contains("another"));

    // The running instance is brought forward about a second after the connection.
    QVERIFY2(first.waitFor("woken", 10000), first.output.constData());
}

void TestSingleInstance::killedInstanceIsRecovered()
{
    Probe first;
    QVERIFY(first.start({QStringLiteral("stale.lock")}));
    QVERIFY(first.waitFor("running"));
    ::kill(pid_t(first.process->processId()), SIGKILL);
    // Waits until the process is really gone, so the next start meets leftovers and not a living
    // owner. SIGKILL can't be caught, so the instance had no chance to tidy up.
    first.process->waitForFinished();

    // Lock file and socket are left behind; a new start takes both over.
    Probe next;
    QVERIFY(next.start({QStringLiteral("stale.lock")}));
    QVERIFY2(next.waitFor("running"), next.output.constData());
    // Shows that the recovered instance holds a working lock: a further start is turned away with
    // 1 again.
    Probe third;
    QVERIFY(third.start({QStringLiteral("stale.lock")}));
    QCOMPARE(third.finish(), 1);
}

void TestSingleInstance::differentKeysCoexist()
{
    Probe a;
    Probe b;
    QVERIFY(a.start({QStringLiteral("a.lock")}));
    QVERIFY(b.start({QStringLiteral("b.lock")}));
    // Both probes live until the function ends, so the two instances do overlap.
    QVERIFY(a.waitFor("running"));
    QVERIFY(b.waitFor("running"));
}

void TestSingleInstance::sigtermEndsWith143_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("in the event loop") << QString();
    // Seen while the start-up handles events of its own: the exit waits for the loop.
    QTest::newRow("before the event loop") << QStringLiteral("busy-start");
}

void TestSingleInstance::sigtermEndsWith143()
{
    QFETCH(QString, start);
    Probe probe;
    // In the first row start is empty, and the probe then receives an empty second argument.
    QVERIFY(probe.start({QStringLiteral("term.lock"), start}));
    QVERIFY(probe.waitFor("running"));
    probe.process->terminate();
    // 143 is 128 plus 15, the number of SIGTERM. It has to be a normal exit code, since death by
    // the signal itself would come back from finish() as -1.
    QCOMPARE(probe.finish(), 143);
    QVERIFY(probe.output.contains("shutdown"));
}

void TestSingleInstance::lockAndSocketLieInThePrivateFolder()
{
    Probe probe;
    QVERIFY(probe.start({QStringLiteral("private.lock")}));
    QVERIFY2(probe.waitFor("running "), probe.output.constData());
    // Eight is the length of "running " with its space, so at marks the start of the lock path. If
    // the text is found at 0, the path starts at 8.
    const qsizetype at = probe.output.indexOf("running ") + 8;
    // The wait above ends at the word itself, and the rest of the line may come in a later chunk.
    // Reading goes on until the newline, so neither path is cut short.
    QVERIFY(QTest::qWaitFor([&] {
        probe.process->waitForReadyRead(50);
        probe.output += probe.process->readAllStandardOutput();
        return probe.output.indexOf('\n', at) >= 0;
    }, kStartTimeoutMs));
    const QByteArray line = probe.output.mid(at);
    // The line holds the lock path, a tab and the socket path.
    const QList<QByteArray> names = line.left(line.indexOf('\n')).split('\t');
    QCOMPARE(names.size(), 2);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QCOMPARE(QString::fromLocal8Bit(names.at(0)), runtime + QStringLiteral("/private.lock"));
    QVERIFY(S_ISREG(modeOf(QString::fromLocal8Bit(names.at(0)))));
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(names.at(1))).absolutePath(), runtime);
    QVERIFY2(S_ISSOCK(modeOf(QString::fromLocal8Bit(names.at(1)))), names.at(1).constData());
    // The mask drops the file type bits and leaves the permissions: access for the owner alone.
    QCOMPARE(modeOf(runtime) & 0777, mode_t(0700));
}

void TestSingleInstance::withoutPrivateFolderEveryStartRuns()
{
    RefusedRuntimeFolder refused;
    QVERIFY(refused.plant());
    {
        // These settings are for the direct calls in this block. The probes further down get their
        // environment passed in.
        ScopedEnv runtime("XDG_RUNTIME_DIR", {});
        ScopedEnv temp("TMPDIR", QFile::encodeName(refused.scratch.path()));
        const QRegularExpression refusal(QStringLiteral("^\\[RuntimeFolder\\] runtime folder is not private"));
        // Each call covers one message, and an expected message that never comes fails the test.
        // Two calls therefore demand two warnings from this block.
        QTest::ignoreMessage(QtWarningMsg, refusal);
        QTest::ignoreMessage(QtWarningMsg, refusal);
        QCOMPARE(COrvaneApplication::lockPathForKey(QString()), QString());
        // Even a lock path given from outside gets no socket name when there is no private folder
        // to put the socket in.
        QCOMPARE(COrvaneApplication::serverNameForLockPath(QStringLiteral("/x/y.lock")), QString());
    }

    // No lock, no server: both run, each saying why, and nothing lands in the temporary folder.
    Probe first;
    Probe second;
    QVERIFY(first.start({QStringLiteral("refused.lock")}, refused.environment));
    QVERIFY(second.start({QStringLiteral("refused.lock")}, refused.environment));
    // Both probes were started before either is checked, and both are still alive here, so the
    // same key did not stop the second one.
    for (Probe *probe : {&first, &second}) {
        QVERIFY2(probe->waitFor("running"), probe->output.constData());
        QVERIFY2(probe->output.contains("[RuntimeFolder] runtime folder is not private"), probe->output.constData());
        QVERIFY2(probe->output.contains("[COrvaneApplication] no private runtime folder: running without the single-instance check"),
                 probe->output.constData());
    }
    // System is needed because sockets are not listed without it, and Hidden brings in dot files.
    // The search also goes down into the planted folder.
    QDirIterator files(refused.scratch.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // next() moves the iterator on, and filePath() below then names that same entry in the
        // failure message.
        const QString name = QFileInfo(files.next()).fileName();
        QVERIFY2(!name.startsWith(QLatin1String("refused.lock")) && !name.startsWith(QLatin1String("Tarvoli_Recorder_")),
                 qPrintable(files.filePath()));
    }
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
