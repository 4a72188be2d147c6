// The editor's preview against mpv on the same files in the same window size: a generated 60 s
// 1080p30 project (one screen layer, GOP 30, no padding, system audio).
//   (a) 50 paused seeks to the same random times: ours from seekToFrameByMs until that frame has
//       been drawn by the preview item; mpv from "seek T absolute+exact" to "playback-restart".
//   (b) 30 s of playback with sound: CPU seconds per second and dropped frames.
// Last line: the CPU ratio ours/mpv. Run inside scripts/test-env.sh; for the 2-core figure run
// it as `LP_NUM_THREADS=2 taskset -c 0,1 bench_preview` (mpv inherits both).
#include "PlaybackView.h"
#include "ProcessCpu.h"
#include "ProjectFixture.h"

#include "editing/OrvaneEditor.h"
#include "frames/FrameData.h"
#include "preview/Preview.h"
#include "preview/PreviewOutput.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kSeeks = 50;
constexpr int kPlaySeconds = 30;
const QSize kWindow(1280, 720);

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

// mpv's JSON IPC: one command per line, events and replies as lines.
class MpvClient
{
public:
    bool connectTo(const QString &path)
    {
        for (int i = 0; i < 200; ++i) {
            m_socket.connectToServer(path);
            if (m_socket.waitForConnected(100))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    void send(const QJsonArray &command)
    {
        m_socket.write(QJsonDocument(QJsonObject { { "command", command } }).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
    }
    // Waits for a line whose "event" (or reply field) matches; returns it.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            while (m_socket.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_socket.readLine()).object();
                if (match(line))
                    return line;
            }
            m_socket.waitForReadyRead(50);
        }
        return {};
    }
    QJsonValue property(const QString &name)
    {
        send({ "get_property", name });
        return waitFor([](const QJsonObject &o) { return o.contains("error") && !o.contains("event"); })
            .value("data");
    }

private:
    QLocalSocket m_socket;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    VelRecTest::ProjectFixtureOptions options;
    options.durationMs = 60000;
    options.screenSize = QSize(1920, 1080);
    options.fps = 30;
    options.gop = 30;
    options.canvasPadding = 0;
    options.camera = false;
    options.microphone = false;
    options.mouseTrack = false;
    options.noZooms = true;
    const VelRecTest::GeneratedProject project = VelRecTest::generateProject(dir.path(), options);
    if (!project.ok) {
        std::fprintf(stderr, "fixture failed: %s\n", qPrintable(project.error));
        return 1;
    }
    std::mt19937 random(23);
    std::vector<int64_t> times;
    for (int i = 0; i < kSeeks; ++i)
        times.push_back(std::uniform_int_distribution<int64_t>(0, 58000)(random) / 33 * 33 + 5);

    // Ours: the facade and one preview item filling the window.
    QQuickView view;
    PreviewOutput *item = showPlaybackView(view, kWindow);
    if (!item)
        return 1;
    OrvaneEditor editor;
    item->setOrvaneEditor(&editor);
    if (!editor.openProject(project.projectFile))
        return 1;
    qint64 shownMs = -1;
    QObject::connect(&editor, &OrvaneEditor::updateFrame, [&](FrameData *f) { shownMs = f->timestampMs(); });
    // The GUI thread runs its own event loop throughout, as the editor's does: QTest's waits
    // sleep between rounds of events and would hold back the window's frames.
    runEventLoopFor(1000);

    std::vector<double> ourSeeks;
    for (int64_t t : times) {
        QElapsedTimer timer;
        timer.start();
        editor.seekToFrameByMs(t);
        // Until the window has swapped after the frame of t reached the item.
        bool arrived = false;
        bool drawn = false;
        QMetaObject::Connection swaps = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            drawn = arrived;
        }, Qt::QueuedConnection);
        QMetaObject::Connection frames = QObject::connect(&editor, &OrvaneEditor::updateFrame, &view, [&] {
            arrived = arrived || shownMs == t;
        });
        const bool ok = runEventLoopUntil(&view, &QQuickWindow::frameSwapped, [&] { return drawn; }, 10000);
        QObject::disconnect(swaps);
        QObject::disconnect(frames);
        if (!ok)
            return 1;
        ourSeeks.push_back(timer.nsecsElapsed() / 1e6);
    }
    editor.seekToFrameByMs(0);
    runEventLoopFor(300);
    Preview *preview = editor.preview();
    const int64_t composedBefore = preview->composedFrames();
    const int64_t overrunsBefore = preview->overrunFrames() + preview->lateWakeups();
    const double cpuBefore = ProcessCpu::own();
    QElapsedTimer wall;
    wall.start();
    editor.togglePause();
    runEventLoopFor(kPlaySeconds * 1000);
    const double ourCpu = (ProcessCpu::own() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
    const int64_t composed = preview->composedFrames() - composedBefore;
    const int64_t ourDrops = std::max<int64_t>(0, int64_t(kPlaySeconds * 30) - composed);
    const int64_t overruns = preview->overrunFrames() + preview->lateWakeups() - overrunsBefore;
    editor.togglePause();
    editor.closeProject();
    view.hide();

    // mpv on the same video and sound, the same window size.
    const QString socket = dir.filePath("mpv.sock");
    QProcess mpv;
    mpv.setProgram(QStringLiteral("mpv"));
    // llvmpipe is a software renderer, which mpv refuses unless told (--gpu-sw).
    mpv.setArguments({ "--vo=gpu", "--gpu-api=opengl", "--gpu-sw", "--gpu-context=x11egl", "--hwdec=no", "--ao=pulse", "--pause", "--keep-open=yes",
                       "--no-terminal", "--geometry=1280x720", "--autofit=1280x720",
                       "--input-ipc-server=" + socket, "--audio-file=" + project.systemAudio, project.screenVideo });
    mpv.start();
    MpvClient client;
    if (!mpv.waitForStarted() || !client.connectTo(socket)) {
        std::fprintf(stderr, "mpv did not start\n");
        return 1;
    }
    client.waitFor([](const QJsonObject &o) { return o.value("event") == "playback-restart"; });
    std::vector<double> mpvSeeks;
    for (int64_t t : times) {
        QElapsedTimer timer;
        timer.start();
        client.send({ "seek", double(t) / 1000.0, "absolute+exact" });
        if (client.waitFor([](const QJsonObject &o) { return o.value("event") == "playback-restart"; }).isEmpty()) {
            std::fprintf(stderr, "mpv sent no playback-restart while paused\n");
            return 1;
        }
        mpvSeeks.push_back(timer.nsecsElapsed() / 1e6);
    }
    client.send({ "seek", 0, "absolute+exact" });
    client.waitFor([](const QJsonObject &o) { return o.value("event") == "playback-restart"; });
    const double mpvCpuBefore = ProcessCpu::ofProcess(pid_t(mpv.processId()));
    wall.restart();
    client.send({ "set_property", "pause", false });
    runEventLoopFor(kPlaySeconds * 1000);
    const double mpvCpu = (ProcessCpu::ofProcess(pid_t(mpv.processId())) - mpvCpuBefore) / (wall.nsecsElapsed() / 1e9);
    const int mpvDrops = client.property("frame-drop-count").toInt();
    client.send({ "quit" });
    mpv.waitForFinished(5000);

    std::printf("seek ours p50 %.1f ms p95 %.1f ms\n", percentile(ourSeeks, 0.5), percentile(ourSeeks, 0.95));
    std::printf("seek mpv  p50 %.1f ms p95 %.1f ms\n", percentile(mpvSeeks, 0.5), percentile(mpvSeeks, 0.95));
    std::printf("seek p50 ratio %.2f (ours/mpv)\n", percentile(ourSeeks, 0.5) / percentile(mpvSeeks, 0.5));
    std::printf("playback ours %.2f CPU s/s, %lld composed of %d, %lld short, %lld periods lost (compose overran or woke late)\n", ourCpu,
                (long long)composed, kPlaySeconds * 30, (long long)ourDrops, (long long)overruns);
    std::printf("playback mpv  %.2f CPU s/s, %d dropped\n", mpvCpu, mpvDrops);
    std::printf("ratio %.2f (ours/mpv CPU seconds per second of playback)\n", ourCpu / mpvCpu);
    return 0;
}
