// The editor program as a process on a private display: exit codes, one editor per project
// however its path is spelled, the open-error dialog and its usage event, a generated project
// opening to its first composed frame, and closing cleanly after edits in the right panel.
#include "EditorProcess.h"
#include "RecordServiceAddress.h"
#include "RecordServiceProcess.h"
#include "ProjectFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace VelRecTest;

namespace {
// Visible top-level windows of a process, as the window manager maps them. A search that ends on
// an X error (a window destroyed while it looks) is asked again: its empty answer means nothing.
QStringList visibleWindows(qint64 pid)
{
    for (int attempt = 0;; ++attempt) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--pid", QString::number(pid) });
        const bool finished = xdotool.waitForFinished(10000);
        const QStringList found = QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // No match ends with 1 and says nothing.
        const bool answered = finished && xdotool.exitStatus() == QProcess::NormalExit
            && (xdotool.exitCode() == 0 || xdotool.readAllStandardError().trimmed().isEmpty());
        if (answered || attempt == 4)
            return found;
    }
}

// The first of `windows` to which the window manager has applied the maximised state, or "".
QString maximisedWindow(const QStringList &windows)
{
    for (const QString &window : windows) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), { "-id", window, "_NET_WM_STATE" });
        xprop.waitForFinished(10000);
        if (xprop.readAllStandardOutput().contains("_NET_WM_STATE_MAXIMIZED_VERT"))
            return window;
    }
    return {};
}

// Names and window-manager states of `windows`, for failure messages.
QString describeWindows(const QStringList &windows)
{
    QStringList described;
    for (const QString &window : windows) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), { "-id", window, "WM_NAME", "_NET_WM_STATE", "WM_TRANSIENT_FOR" });
        xprop.waitForFinished(10000);
        described << window + QStringLiteral(" (") + QString::fromUtf8(xprop.readAllStandardOutput()).simplified()
                + QLatin1Char(')');
    }
    return described.join(QStringLiteral("; "));
}

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

QJsonObject projectJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

// The pixel rows of the first horizontal bar of `colour`, at least `minLength` long, inside
// `area` of the screen, from `fromY` down: {start x, first row, last row}, or an empty rect.
QRect firstBar(const QImage &shot, const QRect &area, int fromY, const QColor &colour, int minLength)
{
    for (int y = qMax(fromY, area.top()); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!near(shot.pixelColor(x, y), colour))
                continue;
            int end = x;
            while (end + 1 <= area.right() && near(shot.pixelColor(end + 1, y), colour))
                ++end;
            if (end - x + 1 < minLength) {
                x = end;
                continue;
            }
            int last = y;
            while (last + 1 <= area.bottom() && near(shot.pixelColor(x + 4, last + 1), colour))
                ++last;
            return QRect(QPoint(x, y), QPoint(end, last));
        }
    }
    return {};
}

// Presses the handle of the slider whose unfilled track is `track` (the handle sits just
// left of it) and drags it `dx` pixels in steps.
void dragSliderHandle(const QRect &track, int dx)
{
    const QPoint grab(track.left() - 7, track.center().y());
    xdotool({ "mousemove", "--sync", QString::number(grab.x()), QString::number(grab.y()) });
    xdotool({ "mousedown", "1" });
    for (int step = 1; step <= 10; ++step)
        xdotool({ "mousemove", "--sync", QString::number(grab.x() + dx * step / 10), QString::number(grab.y()) });
    xdotool({ "mouseup", "1" });
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
} // namespace

class TestEditorProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void secondEditorUnderAnotherSpellingRaisesTheFirst();
    void brokenProjectShowsErrorAndReportsIt();
    void generatedProjectOpensToFirstFrame();
    void registersWithTheRecorderAndLeavesOnExit();
    void closesCleanlyAfterPanelEdits();

private:
    QTemporaryDir m_dir;
    QString m_broken;
    QString m_senderFolder;
};

void TestEditorProgram::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QDir().mkpath(m_dir.filePath("p"));
    m_broken = m_dir.filePath("p/broken.kwtp");
    QVERIFY(writeFile(m_broken, "{ \"version\": \"1.0\", \"sessionId\": "));

    // The usage-event sender is a script that leaves each argument list in a file.
    m_senderFolder = m_dir.filePath("sender");
    QDir().mkpath(m_senderFolder);
    const QString sender = m_dir.filePath("sender.sh");
    QVERIFY(writeFile(sender, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1/event.$$\"\n")
                                  .arg(m_senderFolder).toUtf8()));
    QFile::setPermissions(sender, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    QSettings settings(config + QStringLiteral("/OrvaneSettings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Analytics/senderPath"), sender);
}

void TestEditorProgram::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    const QString missing = m_dir.filePath("p/missing.kwtp");
    QTest::newRow("no project") << QStringList() << 2;
    QTest::newRow("positional without .kwtp") << QStringList({ m_broken + ".txt" }) << 2;
    QTest::newRow("missing file") << QStringList({ "--project", missing }) << 3;
    QTest::newRow("a folder") << QStringList({ "--project", m_dir.filePath("p") }) << 3;
    QTest::newRow("--project beats a positional path") << QStringList({ "--project", missing, m_broken }) << 3;
    QTest::newRow("unknown option") << QStringList({ "--no-such-option", m_broken }) << 1;
    QTest::newRow("option without value") << QStringList({ "--project" }) << 1;
    QTest::newRow("help") << QStringList({ "--help" }) << 0;
}

void TestEditorProgram::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    EditorProcess editor;
    editor.start(arguments);
    QCOMPARE(editor.finish(), code);
    QVERIFY2(visibleWindows(editor.pid()).isEmpty(), "nothing was shown");
}

void TestEditorProgram::secondEditorUnderAnotherSpellingRaisesTheFirst()
{
    EditorProcess first;
    first.start({ "--project", m_broken });
    // The main window and its dialog, once the main window is maximised: a maximise applied after
    // the minimise below would show the window again.
    QStringList windows;
    QString mainWindow;
    QVERIFY(QTest::qWaitFor([&] {
        windows = visibleWindows(first.pid());
        mainWindow = maximisedWindow(windows);
        return windows.size() >= 2 && !mainWindow.isEmpty();
    }, 60000));
    // The error dialog belongs to the main window: minimising that one hides both. (xdotool's
    // "--sync" does not wait for the unmap, and the window manager takes its time under load.)
    xdotool({ "windowminimize", mainWindow });
    QStringList stillShown;
    QVERIFY2(QTest::qWaitFor([&] {
        stillShown = visibleWindows(first.pid());
        return stillShown.isEmpty();
    }, 30000), qPrintable(QStringLiteral("minimised %1 of %2, still shown: %3")
                              .arg(mainWindow, windows.join(' '), describeWindows(stillShown))));

    QVERIFY(QFile::link(m_dir.filePath("p"), m_dir.filePath("link")));
    struct Spelling { QString path; QString folder; };
    const QList<Spelling> spellings { { "../p/broken.kwtp", m_dir.filePath("link") },
                                      { m_dir.filePath("link/../p/./broken.kwtp"), QString() },
                                      { "link/broken.kwtp", m_dir.path() } };
    for (const Spelling &spelling : spellings) {
        EditorProcess second;
        second.start({ "--project", spelling.path }, spelling.folder);
        QCOMPARE(second.finish(), 1);
        QVERIFY(second.newLog().contains("Another instance is already running for project:"));
    }
    // The running editor comes forward, its dialog with it.
    QVERIFY(QTest::qWaitFor([&] { return visibleWindows(first.pid()).size() >= 2; }, 30000));
}

void TestEditorProgram::brokenProjectShowsErrorAndReportsIt()
{
    QDir(m_senderFolder).removeRecursively();
    QDir().mkpath(m_senderFolder);
    EditorProcess editor;
    editor.start({ m_broken });
    // The main window and the dialog above it.
    QVERIFY(QTest::qWaitFor([&] { return visibleWindows(editor.pid()).size() >= 2; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return !QDir(m_senderFolder).isEmpty(QDir::Files); }, 30000));
    const QString eventFile = QDir(m_senderFolder).entryInfoList(QDir::Files).first().filePath();
    QFile event(eventFile);
    QVERIFY(QTest::qWaitFor([&] { return event.size() > 0; }, 10000));
    QVERIFY(event.open(QIODevice::ReadOnly));
    const QString arguments = QString::fromUtf8(event.readAll());
    QVERIFY2(arguments.contains("Error_OpenFile") && arguments.contains("Info_FailedOpen"), qPrintable(arguments));

    QScreen *screen = QGuiApplication::primaryScreen();
    const QString output = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/editor-shell");
    QDir().mkpath(output);
    screen->grabWindow(0).save(output + QStringLiteral("/editor_open_error_light.png"));

    // Return answers the dialog, which ends the program normally.
    QVERIFY(QTest::qWaitFor([&] {
        xdotool({ "key", "Return" });
        return editor.process().waitForFinished(500);
    }, 30000));
    QCOMPARE(editor.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.process().exitCode(), 0);
}

void TestEditorProgram::generatedProjectOpensToFirstFrame()
{
    ProjectFixtureOptions options;
    options.durationMs = 2000;
    const GeneratedProject project = generateProject(m_dir.filePath("generated"), options);
    QVERIFY2(project.ok, qPrintable(project.error));

    EditorProcess editor;
    editor.start({ "--project", project.projectFile });
    if (!editor.waitForLog("[EditorMain] First composed frame shown")) {
        qWarning().noquote() << editor.newLog();
        QFAIL("no first frame");
    }
    QVERIFY(editor.newLog().contains("[RecordServiceClient] Not connected yet, will register when initialized"));

    // The window is shown maximised (the window manager may apply that after the first frame):
    // then it covers the screen and the header's background is at the top left.
    const QString output = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/editor-shell");
    QDir().mkpath(output);
    QImage shot;
    QVERIFY(QTest::qWaitFor([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return shot.pixelColor(5, 5) == QColor("#FFFFFF") && shot.pixelColor(5, shot.height() - 5) == QColor("#FFFFFF");
    }, 30000));
    shot.save(output + QStringLiteral("/editor_main_program_light.png"));

    editor.process().terminate();
    QCOMPARE(editor.finish(), 143);
}

void TestEditorProgram::registersWithTheRecorderAndLeavesOnExit()
{
    // Without "--server" the editor looks for the service where the recorder hosts it.
    const QString address = RecordServiceAddress::url();
    QVERIFY(address.startsWith(QStringLiteral("local:") + qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/')));
    EditorProcess editor;
    editor.start({ "--project", m_broken });
    QVERIFY(QTest::qWaitFor([&] { return visibleWindows(editor.pid()).size() >= 2; }, 60000));

    // The recorder comes up after the editor: the editor registers then.
    RecordServiceProcess service;
    QVERIFY(service.start(address));
    QVERIFY(service.waitFor(QStringLiteral("registered 1 "), 30000));
    QVERIFY(service.hasLine(QStringLiteral("registered 1 ")) && service.lines.join('\n').contains(m_broken));

    editor.process().terminate();
    QCOMPARE(editor.finish(), 143);
    QVERIFY(service.waitFor(QStringLiteral("unregistered 1")));
    QCOMPARE(service.lines.last(), QStringLiteral("count 0"));
    QVERIFY(editor.newLog().contains("[RecordServiceClient] Destroyed"));
}

// Two slider drags and an undo in the right panel, a zoom event opened in its editor, then the
// window closed as the window manager closes it: the program ends with 0, the edits saved.
void TestEditorProgram::closesCleanlyAfterPanelEdits()
{
    ProjectFixtureOptions options;
    options.durationMs = 6000;
    options.zooms = { { 1000, 3000, 2.0 } };
    const GeneratedProject project = generateProject(m_dir.filePath("panel-edits"), options);
    QVERIFY2(project.ok, qPrintable(project.error));
    const int padding = projectJson(project.projectFile).value("canvasPadding").toInt();

    EditorProcess editor;
    editor.start({ "--project", project.projectFile });
    QVERIFY2(editor.waitForLog("[EditorMain] First composed frame shown"), qPrintable(editor.newLog()));

    // The background page's two slider tracks, in the right panel at the right of the screen.
    const QColor trackColour("#2B3443");
    QRect paddingTrack, cornerTrack;
    QVERIFY2(QTest::qWaitFor([&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect panelArea(shot.width() - 420, 100, 420, shot.height() / 2);
        paddingTrack = firstBar(shot, panelArea, 0, trackColour, 120);
        cornerTrack = paddingTrack.isValid()
            ? firstBar(shot, panelArea, paddingTrack.bottom() + 20, trackColour, 120) : QRect();
        return paddingTrack.isValid() && cornerTrack.isValid();
    }, 60000), "the background page's sliders never showed");

    dragSliderHandle(paddingTrack, 60);
    QJsonObject afterPadding;
    QVERIFY2(QTest::qWaitFor([&] {
        afterPadding = projectJson(project.projectFile);
        return afterPadding.value("canvasPadding").toInt() > padding;
    }, 30000), "the padding drag was not saved");

    dragSliderHandle(cornerTrack, 60);
    QVERIFY2(QTest::qWaitFor([&] { return projectJson(project.projectFile) != afterPadding; }, 30000),
             "the corner drag was not saved");
    QCOMPARE(projectJson(project.projectFile).value("canvasPadding"), afterPadding.value("canvasPadding"));
    xdotool({ "key", "ctrl+z" });
    QVERIFY2(QTest::qWaitFor([&] { return projectJson(project.projectFile) == afterPadding; }, 30000),
             "undo of the corner drag was not saved");

    // The zoom event opened in its editor: the panel holds the timeline's element at the close.
    const QColor zoomColour("#00979F");
    QRect zoomBlock;
    QVERIFY(QTest::qWaitFor([&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // The timeline's lanes fill the bottom quarter of the maximised window.
        zoomBlock = firstBar(shot, QRect(0, shot.height() * 3 / 4, shot.width(), shot.height() / 4), 0,
                             zoomColour, 40);
        return zoomBlock.height() > 10;
    }, 30000));
    xdotool({ "mousemove", "--sync", QString::number(zoomBlock.center().x()),
              QString::number(zoomBlock.center().y()) });
    xdotool({ "click", "1" });
    // The click's usage event: the timeline took it and handed the element to the panel.
    QVERIFY2(QTest::qWaitFor([&] {
        for (const QFileInfo &event : QDir(m_senderFolder).entryInfoList(QDir::Files)) {
            QFile file(event.filePath());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Click_ZoomTrack"))
                return true;
        }
        return false;
    }, 30000), "the zoom event was not clicked");

    const QStringList windows = visibleWindows(editor.pid());
    QVERIFY(!windows.isEmpty());
    for (const QString &window : windows)
        QProcess::execute(QStringLiteral("wmctrl"), { "-i", "-c", window });
    QCOMPARE(editor.finish(), 0);
    QVERIFY(editor.newLog().contains("RecorderEditUI exited with code: 0"));
    QCOMPARE(projectJson(project.projectFile), afterPadding);
}

QTEST_MAIN(TestEditorProgram)
#include "tst_editor_program.moc"
