// Device lists share one connection to the sound server; when that server goes away and another
// takes its place, the next list comes from the new one. Runs its own PulseAudio daemon on a
// socket of its own, started twice.
#include "platform/pulse/PulseAudioEnumeration.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
QStringList sinkNames()
{
    QStringList names;
    for (const PulseAudioEnumeration::Endpoint &endpoint : PulseAudioEnumeration::endpoints(false))
        names << endpoint.name;
    return names;
}
} // namespace

class TestDeviceQueriesServerRestart : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/vrp-XXXXXX")}; // short: the socket path has a limit
    QProcess m_server;

    QString socket() const { return m_dir.filePath(QStringLiteral("native")); }

    // Starts a daemon with one null sink described as `description` and waits until it answers.
    bool startServer(const QString &description)
    {
        m_server.setProgram(QStringLiteral("pulseaudio"));
        m_server.setArguments({ "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket(),
                                "--load=module-null-sink sink_name=restart_sink sink_properties=device.description="
                                    + description });
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([&] { return sinkNames().contains(description); }, 20000);
    }
    void stopServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(runtime));
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + socket()));
    }
    void cleanupTestCase() { stopServer(); }

    void listsFollowARestartedServer()
    {
        QVERIFY(startServer(QStringLiteral("First-Sink")));
        QCOMPARE(sinkNames(), QStringList{ QStringLiteral("First-Sink") });
        QCOMPARE(sinkNames(), QStringList{ QStringLiteral("First-Sink") }); // the connection kept

        stopServer();
        QVERIFY(sinkNames().isEmpty()); // no server: an empty list, not a stale one
        QVERIFY(startServer(QStringLiteral("Second-Sink")));
        QCOMPARE(sinkNames(), QStringList{ QStringLiteral("Second-Sink") });
    }
};

QTEST_GUILESS_MAIN(TestDeviceQueriesServerRestart)
#include "tst_device_queries_server_restart.moc"
