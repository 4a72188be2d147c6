// From the click on the picking screen's Start button (sent with xdotool, countdown 0) to the
// first frame in the layer's file, through the recorder's own root document and engine, against
// `ffmpeg -f x11grab` of the same rectangle started from here to its first frame in its file.
// Both write fragmented MP4 with the same fragment settings and the same software encoder, so a
// frame is "in the file" when the first fragment ('moof') is there. Rounds alternate; medians of
// ten each. A window of another process keeps changing inside the area (top left, clear of the
// picking screen's buttons), so both have frames to write. First, the recorder's CPU while the
// home window is shown and nothing happens.
//
//   scripts/test-env.sh build/bench/bench_record_start [rounds] [idle seconds]
#include "COrvaneApplication.h"
#include "NaroSettings.h"
#include "RecorderProgram.h"
#include "engine/OrvaneEngine.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"

#include "../common/AnimatedWindow.h"
#include "../common/ProcessCpu.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QRect kArea(384, 216, 1152, 648); // the picking screen's first proposal on 1920 x 1080

// Runs the event loop until `done` holds, checking every 2 ms; false after `timeoutMs`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(2);
    if (!done())
        loop.exec();
    return done();
}

bool hasFragment(const QString &path)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly) && file.readAll().contains("moof");
}

QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

class Bench
{
public:
    explicit Bench(RecorderProgram &program) : m_program(program) {}

    QObject *root() const { return m_program.qmlEngine()->rootObjects().value(0); }

    QVariant evaluate(const QString &script) const
    {
        QQmlExpression expression(qmlContext(root()), root(), script);
        return expression.evaluate();
    }

    QString layerFile() const
    {
        RecordSession *session = m_program.engine()->recordController()->recordSession();
        if (!session)
            return {};
        QDirIterator it(session->sessionFolder(), {QStringLiteral("*.mp4")}, QDir::Files);
        return it.hasNext() ? it.next() : QString();
    }

    // Milliseconds from the click to the first fragment, -1 when it did not come.
    double ours()
    {
        QMetaObject::invokeMethod(root(), "selectRecordType", Q_ARG(QVariant, QStringLiteral("Custom")));
        auto *holder = qobject_cast<QQuickWindow *>(
            evaluate(QStringLiteral("pickingHolderManager.screenWindowList[0]")).value<QObject *>());
        if (!holder)
            return -1;
        QQuickItem *start = nullptr;
        waitUntil([&] {
            start = findItem(holder->contentItem(), QStringLiteral("startRegionButton"));
            return holder->isExposed() && start && start->isVisible() && start->width() > 0;
        }, 10000);
        if (!start)
            return -1;
        const QPoint at = start->mapToGlobal(QPointF(start->width() / 2, start->height() / 2)).toPoint();
        QElapsedTimer clock;
        clock.start();
        QProcess::startDetached(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("1")});
        // Where the time goes: the click through the flow to the engine recording, and from
        // there to the first fragment (capture, encoding, muxing).
        double recordingMs = -1;
        const bool written = waitUntil([&] {
            if (recordingMs < 0 && m_program.engine()->recordStatus() == OrvaneEngine::RecordStatus_Recording)
                recordingMs = clock.nsecsElapsed() / 1e6;
            return hasFragment(layerFile());
        }, 20000);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (written && recordingMs >= 0) {
            m_toRecording.push_back(recordingMs);
            m_toFragment.push_back(ms - recordingMs);
        }
        m_program.engine()->deleteRecord();
        evaluate(QStringLiteral("recordingBar.hideBorder(); recordingBar.hide()"));
        return written ? ms : -1;
    }

    static double peer(const QString &folder)
    {
        const QString out = QDir(folder).filePath(QStringLiteral("peer.mp4"));
        QFile::remove(out);
        QProcess ffmpeg;
        QElapsedTimer clock;
        clock.start();
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"), QStringLiteral("30"),
                      QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(kArea.width()).arg(kArea.height()),
                      QStringLiteral("-i"),
                      QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(kArea.x()).arg(kArea.y()),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                      QStringLiteral("-tune"), QStringLiteral("zerolatency"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                      QStringLiteral("+frag_keyframe+empty_moov+delay_moov+default_base_moof"),
                      QStringLiteral("-frag_duration"), QStringLiteral("500000"), QStringLiteral("-flush_packets"),
                      QStringLiteral("1"), QStringLiteral("-y"), out});
        const bool written = waitUntil([&] { return hasFragment(out); }, 20000);
        const double ms = clock.nsecsElapsed() / 1e6;
        ffmpeg.write("q");
        ffmpeg.closeWriteChannel();
        if (!ffmpeg.waitForFinished(10000))
            ffmpeg.kill();
        ffmpeg.waitForFinished();
        return written ? ms : -1;
    }

    std::vector<double> m_toRecording, m_toFragment;

private:
    RecorderProgram &m_program;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--animate") == 0)
        return AnimatedWindow::run(argc, argv, QRect(kArea.x() + 16, kArea.y() + 16, 320, 180), 16,
                                   {7, 200, 230, 9, 40, 80});
    qputenv("QML_IMPORT_PATH", VELREC_QML_DIR);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QApplication::setQuitOnLastWindowClosed(false);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int idleSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 30;

    QTemporaryDir work;
    NaroSettings *settings = NaroSettings::instance();
    settings->setValue(QStringLiteral("Analytics/senderPath"), work.filePath(QStringLiteral("no-sender")));
    settings->setOutputDir(work.filePath(QStringLiteral("recordings")));
    settings->setRecordingCountdown(0);
    QDir().mkpath(work.filePath(QStringLiteral("recordings")));

    app.checkSingleInstance(COrvaneApplication::kDefaultLockKey);
    if (app.anotherInstanceRunning()) {
        std::fprintf(stderr, "another recorder holds the lock\n");
        return 1;
    }
    RecorderProgram::registerImagePack(QStringLiteral(VELREC_IMAGE_PACK));
    RecorderProgram program(app, false);
    program.start();
    Bench bench(program);
    auto *home = qobject_cast<QQuickWindow *>(bench.root());
    if (!home || !waitUntil([&] { return home->isExposed(); }, 30000)) {
        std::fprintf(stderr, "the home window did not show\n");
        return 1;
    }

    // Idle: the home window up, nothing to do.
    const double cpuBefore = ProcessCpu::own();
    QElapsedTimer idleClock;
    idleClock.start();
    {
        QEventLoop idle;
        QTimer::singleShot(idleSeconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleShare = (ProcessCpu::own() - cpuBefore) / (idleClock.nsecsElapsed() / 1e9);
    std::printf("idle CPU with the home window shown for %d s: %.3f %% of a core (%.1f ms of CPU)\n", idleSeconds,
                idleShare * 100, (ProcessCpu::own() - cpuBefore) * 1000);

    QProcess animator;
    animator.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--animate")});
    if (!animator.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start the animated window\n");
        return 1;
    }
    {
        // Up and animating before anything is measured.
        QEventLoop settle;
        QTimer::singleShot(1500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    std::vector<double> oursMs, peerMs;
    for (int i = 0; i < rounds; ++i) {
        const double a = bench.ours();
        const double b = Bench::peer(work.path());
        std::printf("round %d: ours %.1f ms, ffmpeg %.1f ms\n", i + 1, a, b);
        std::fflush(stdout);
        if (a > 0)
            oursMs.push_back(a);
        if (b > 0)
            peerMs.push_back(b);
    }
    if (oursMs.empty() || peerMs.empty()) {
        std::fprintf(stderr, "no first frame written\n");
        return 1;
    }
    animator.kill();
    animator.waitForFinished();
    const double o = median(oursMs), p = median(peerMs);
    std::printf("ours, median: click to recording %.1f ms, recording to first fragment %.1f ms\n",
                median(bench.m_toRecording), median(bench.m_toFragment));
    std::printf("median: ours %.1f ms, ffmpeg %.1f ms\n", o, p);
    std::printf("ratio %.2f (ours/peer Start click to first frame in the file)\n", o / p);
    program.finish(0);
    return 0;
}
