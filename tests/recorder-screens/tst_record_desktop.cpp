// The desktop around a recording. With "Hide desktop icons" and "Hide taskbar" on, a desktop
// window and a panel belonging to another program (this test) are hidden while the recorder
// records and come back when the recording is stopped, when it ends on a failure, and when the
// recorder is killed. The recorder runs in a child process (this program with --recorder), so
// that it can be killed; the two talk over the child's standard input and output.
#include "RecorderScreensTest.h"

#include "../engine/TestWindows.h"
#include "NativeEventFilter.h"
#include "recording/RecordController.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>

#include <unistd.h>

using namespace RecorderScreens;

namespace {

// The next line the test sends on standard input; empty at its end.
QByteArray nextCommand()
{
    static QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    static QByteArray buffer;
    while (!buffer.contains('\n')) {
        QSignalSpy readable(&notifier, &QSocketNotifier::activated);
        if (!readable.wait(300000))
            return {};
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0)
            return {};
        buffer.append(chunk, qsizetype(got));
    }
    const qsizetype end = buffer.indexOf('\n');
    const QByteArray line = buffer.left(end).trimmed();
    buffer.remove(0, end + 1);
    return line;
}

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

// The recorder's side: records a region with both options on, says "recording", then ends the
// recording as told ("stop": the bar's stop; "lowdisk": the disk-space stop) and says "ended",
// and stays until "quit". Killed before, it ends at once; terminated, it leaves its event loops
// and ends as the program does on SIGTERM.
class RecorderSide : public QObject
{
    Q_OBJECT
public:
    explicit RecorderSide(const QString &) {}

private slots:
    void recordAndEndAsTold()
    {
        QVERIFY(root());
        // As the program's main() does: SIGTERM ends the event loop, not the process.
        qApp->installNativeEventFilter(new NativeEventFilter(qApp));
        NaroSettings *settings = NaroSettings::instance();
        settings->setRecordingCountdown(0);
        settings->setHideDesktopIcons(true);
        settings->setHideTaskbar(true);
        evaluate(QStringLiteral("selectRecordType('Custom')"));
        evaluate(QStringLiteral("pickingHolderManager.destructionHolder()"));
        evaluate(QStringLiteral("pickingHolderManager.pickingAreaFinished(0, Qt.rect(100, 100, 640, 360))"));
        QTRY_COMPARE_WITH_TIMEOUT(engine()->recordStatus(), OrvaneEngine::RecordStatus_Recording, 30000);
        say("recording");

        const QByteArray ending = nextCommand();
        if (ending.isEmpty())
            return; // terminated
        if (ending == "stop") {
            evaluate(QStringLiteral("stopRecording()"));
        } else if (ending == "lowdisk") {
            engine()->recordController()->setFreeSpaceSource([](const QString &) { return qint64(10) * 1024 * 1024; });
        } else {
            QFAIL(ending.constData());
        }
        QTRY_COMPARE_WITH_TIMEOUT(engine()->recordStatus(), OrvaneEngine::RecordStatus_Idle, 30000);
        say("ended");
        QCOMPARE(nextCommand(), QByteArray("quit"));
    }
};

class TestRecordDesktop : public QObject
{
    Q_OBJECT

private:
    static bool listed(TestWindows &windows, xcb_window_t window)
    {
        return listedByWindowManager(windows.ewmh(), window);
    }

    static bool waitForLine(QProcess &process, const QByteArray &line)
    {
        while (process.state() == QProcess::Running) {
            while (process.canReadLine()) {
                if (process.readLine().trimmed() == line)
                    return true;
            }
            if (!process.waitForReadyRead(60000))
                return false;
        }
        return false;
    }

private slots:
    void desktopComesBack_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("stopped") << QStringLiteral("stop");
        QTest::newRow("stopped for lack of disk space") << QStringLiteral("lowdisk");
        QTest::newRow("recorder killed") << QStringLiteral("kill");
        QTest::newRow("recorder terminated") << QStringLiteral("terminate");
    }

    void desktopComesBack()
    {
        QFETCH(QString, ending);
        TestWindows windows;
        QVERIFY(windows.ready());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        TestWindows::Spec desktopSpec;
        desktopSpec.rect = screen;
        desktopSpec.title = QStringLiteral("Desktop");
        desktopSpec.color = QColor("#2e3440");
        desktopSpec.types = {windows.ewmh()._NET_WM_WINDOW_TYPE_DESKTOP};
        const xcb_window_t desktop = windows.create(desktopSpec);
        TestWindows::Spec panelSpec;
        panelSpec.rect = QRect(screen.x(), screen.bottom() - 39, screen.width(), 40);
        panelSpec.title = QStringLiteral("Panel");
        panelSpec.color = QColor("#4c566a");
        panelSpec.types = {windows.ewmh()._NET_WM_WINDOW_TYPE_DOCK};
        const xcb_window_t panel = windows.create(panelSpec);
        QTRY_VERIFY(windows.viewable(desktop) && windows.viewable(panel));
        QTRY_VERIFY(listed(windows, desktop) && listed(windows, panel));

        QProcess recorder;
        recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        recorder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--recorder")});
        QVERIFY(recorder.waitForStarted());
        QVERIFY2(waitForLine(recorder, "recording"), "the recorder did not start recording");
        QTRY_VERIFY(!windows.viewable(desktop) && !windows.viewable(panel));

        if (ending == QLatin1String("kill") || ending == QLatin1String("terminate")) {
            if (ending == QLatin1String("kill")) {
                recorder.kill();
                QVERIFY(recorder.waitForFinished(30000));
                QCOMPARE(recorder.exitStatus(), QProcess::CrashExit);
            } else {
                recorder.terminate();
                QVERIFY(recorder.waitForFinished(60000));
            }
        } else {
            recorder.write(ending.toUtf8() + '\n');
            QVERIFY2(waitForLine(recorder, "ended"), "the recording did not end");
            // Back while the recorder still runs: the stop restored them, not the program's end.
            QTRY_VERIFY(windows.viewable(desktop) && windows.viewable(panel));
            recorder.write("quit\n");
            QVERIFY(recorder.waitForFinished(60000));
            QCOMPARE(recorder.exitCode(), 0);
        }
        QTRY_VERIFY(windows.viewable(desktop) && windows.viewable(panel));
        // Managed again, as the shell left them.
        QTRY_VERIFY(listed(windows, desktop) && listed(windows, panel));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--recorder") == 0) {
        QList<char *> rest {argv[0]};
        for (int i = 2; i < argc; ++i)
            rest << argv[i];
        rest << nullptr;
        return RecorderScreens::run<RecorderSide>(int(rest.size() - 1), rest.data());
    }
    QGuiApplication app(argc, argv);
    TestRecordDesktop tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_record_desktop.moc"
