// Deleting the engine while it records, as the recorder does when it quits mid-recording:
// the recording is finished like a stop (zoom event closed, mouse tracks saved and listed,
// history entry written, hidden panel shown again).
#include "TestWindows.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A file that cannot be opened or parsed gives an empty object, which the emptiness checks in the
// test then report.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Reads standard output until a line equals the wanted one, ignoring surrounding white space.
// Lines before it are consumed and lost, so calls must follow the order in which the helper
// prints: "recording", then "zoom".
bool waitForLine(QProcess &process, const QByteArray &line, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    if (!process.waitForStarted(timeoutMs))
        return false;
    while (timer.elapsed() < timeoutMs) {
        // Buffered lines are drained before the state check below, so a line printed just before
        // the process ended is still found. An incomplete line stays in the buffer.
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
        if (process.state() != QProcess::Running)
            return false;
        // Waits in short slices so that the time limit and the process state are looked at again.
        process.waitForReadyRead(100);
    }
    return false;
}

// False also when the tool cannot be started or takes over ten seconds, so the caller needs one
// check.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}
} // namespace

class TestEngineExit : public QObject
{
    Q_OBJECT

private slots:
    void deletingTheEngineFinishesTheRecording();
};

void TestEngineExit::deletingTheEngineFinishesTheRecording()
{
    // The same names as in the helper: AppDataLocation is built from them, and with others the
    // history file would be looked for in the wrong folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    TestWindows shell;
    QVERIFY(shell.ready());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestWindows::Spec panel;
    // QRect::bottom() is the last row inside the rectangle. On a screen 1080 high starting at 0 it
    // is 1079, so the panel starts at 1040 and covers rows 1040 to 1079.
    panel.rect = QRect(screen.x(), screen.bottom() - 39, screen.width(), 40);
    panel.types = {shell.ewmh()._NET_WM_WINDOW_TYPE_DOCK};
    const xcb_window_t dock = shell.create(panel);
    // The panel must be visible before the helper starts; otherwise its absence later would not
    // show that the recording hid it.
    QVERIFY(shell.waitViewable(dock, 20000));

    QTemporaryDir output;
    QProcess helper;
    // Only the error output is passed on to the test's log; standard output stays readable for
    // waitForLine().
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/engine_exit_helper"), {output.path()});
    QVERIFY2(waitForLine(helper, "recording"), "the helper starts recording");
    QTRY_VERIFY_WITH_TIMEOUT(!shell.viewable(dock), 10000);

    // With --sync the tool waits for the pointer to arrive before it clicks.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("400"),
                     QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("1")}));
    // Quitting earlier could miss the case under test, a zoom event still open when the engine is
    // deleted.
    QVERIFY2(waitForLine(helper, "zoom"), "the click opened a zoom event");
    helper.write("quit\n");
    QVERIFY(helper.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash. The helper uses 2, 3, 4 and
    // 64 for failed setup.
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);

    const QStringList projects = QDir(output.path()).entryList({QStringLiteral("*.kwtp")}, QDir::Files);
    QCOMPARE(projects.size(), 1);
    const QString projectPath = QDir(output.path()).filePath(projects.first());
    const QJsonObject project = readJson(projectPath);
    const QString assets = QDir(output.path()).filePath(QStringLiteral("assets/") + project.value("sessionId").toString());

    const QJsonArray zooms = project.value("zoomEvents").toArray();
    // Without this an empty list would skip the loop and pass.
    QVERIFY(!zooms.isEmpty());
    for (const QJsonValue &zoom : zooms) {
        const qint64 start = zoom.toObject().value("startTime").toInteger();
        const qint64 end = zoom.toObject().value("endTime").toInteger();
        // A missing time reads as 0, so an event with neither time fails as well: 0 > 0 is false.
        QVERIFY2(end > start, qPrintable(QStringLiteral("zoom event %1..%2").arg(start).arg(end)));
    }

    const QJsonObject tracks = project.value("mouseTrackPaths").toObject();
    QVERIFY(!tracks.isEmpty());
    for (const QJsonValue &track : tracks) {
        const QString path = QDir(assets).filePath(track.toString());
        // QFileInfo gives size 0 for a file that does not exist, so this covers missing and empty
        // tracks.
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
    }

    const QString history =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("history.json"));
    QFile historyFile(history);
    QVERIFY2(historyFile.open(QIODevice::ReadOnly), qPrintable(history));
    // Searches the raw bytes for the file name, so the test does not depend on how the history is
    // structured.
    QVERIFY(historyFile.readAll().contains(QFileInfo(projectPath).fileName().toUtf8()));

    QTRY_VERIFY(shell.viewable(dock));
}

QTEST_MAIN(TestEngineExit)

#include "tst_engine_exit.moc"
