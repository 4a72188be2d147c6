// Captures the whole screen at 60 fps for 10 s with X11ShmCapture while another process
// animates a window, then does the same with `ffmpeg -f x11grab` to the null muxer, and
// compares frames delivered per second and the CPU time spent: the capturing process plus
// the X server's share, as both make the server copy the screen. Both are measured alike:
// CPU from before the start to the end (start-up included), frames over the given seconds
// from the first frame on (as ffmpeg's -t counts them). Rounds alternate between the two;
// the last line is the median of the rounds' ratios, as other work on the machine moves
// single rounds. Each round also captures with two of our windows excluded from capture
// (300 x 60 and 208 x 208, over the animated window), whose area then shows what lies beneath
// them; the last line is that case's ratio.
//
//   scripts/test-env.sh build/bench/bench_screen_capture [seconds] [rounds]
#include "frames/FrameData.h"
#include "screen/CaptureExclusionRegistry.h"
#include "screen/X11ShmCapture.h"

#include "../common/AnimatedWindow.h"
#include "../common/ProcessCpu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
int animate(int argc, char **argv)
{
    // Faster than the capture rate, so that every capture tick finds a change.
    return AnimatedWindow::run(argc, argv, QRect(200, 150, 800, 600), 8, {7, 200, 230, 9, 40, 80});
}

struct Measure
{
    double fps = 0;
    double cpu = 0;
    double server = 0;
};

Measure runOurs(QCoreApplication &app, pid_t server, int seconds)
{
    X11ShmCapture capture;
    capture.setCaptureFps(60);
    // Frames within `seconds` of the first one, as ffmpeg's -t counts its frames.
    int frames = 0;
    QElapsedTimer sinceFirst;
    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, &QCoreApplication::quit);
    QObject::connect(&capture, &ScreenCapture::frameCaptured, &capture, [&](FrameData *frame) {
        delete frame;
        if (frames == 0) {
            sinceFirst.start();
            end.start(seconds * 1000 + 50);
        } else if (sinceFirst.nsecsElapsed() >= qint64(seconds) * 1000000000) {
            return;
        }
        ++frames;
    });
    Measure m;
    const double cpu0 = ProcessCpu::own();
    const double server0 = ProcessCpu::ofProcess(server);
    if (!capture.startScreen(0, QRect(), QStringLiteral("bench"))) {
        std::fprintf(stderr, "X11ShmCapture did not start\n");
        return m;
    }
    app.exec();
    capture.stop();
    m.cpu = ProcessCpu::own() - cpu0;
    m.server = ProcessCpu::ofProcess(server) - server0;
    m.fps = frames / double(seconds);
    return m;
}

// FFmpeg's x11grab on the same display, without the cursor, as ours.
Measure runFfmpeg(pid_t server, int seconds)
{
    Measure m;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::SeparateChannels);
    const double cpu0 = ProcessCpu::children();
    const double server0 = ProcessCpu::ofProcess(server);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                  QStringLiteral("-draw_mouse"), QStringLiteral("0"), QStringLiteral("-framerate"), QStringLiteral("60"),
                  QStringLiteral("-i"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-t"), QString::number(seconds),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished((seconds + 30) * 1000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed:\n%s\n", ffmpeg.readAllStandardError().constData());
        return m;
    }
    m.cpu = ProcessCpu::children() - cpu0;
    m.server = ProcessCpu::ofProcess(server) - server0;
    int frames = 0;
    const QString log = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    static const QRegularExpression frameField(QStringLiteral("frame=\\s*(\\d+)"));
    for (auto it = frameField.globalMatch(log); it.hasNext();)
        frames = it.next().captured(1).toInt();
    m.fps = frames / double(seconds);
    return m;
}

// Our own window, as the recording bar and the camera preview are, that captures leave out.
class ExcludedWindow : public QRasterWindow
{
public:
    explicit ExcludedWindow(const QRect &geometry)
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(), size()), QColor(250, 250, 250));
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--animate") == 0)
        return animate(argc, argv);

    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    const pid_t server = ProcessCpu::xServerPid();
    if (!server) {
        std::fprintf(stderr, "cannot find the X server's process\n");
        return 1;
    }

    QProcess animator;
    animator.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--animate")});
    if (!animator.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start the animated window\n");
        return 1;
    }
    // The window is up and animating before anything is measured.
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
    app.exec();

    std::vector<ExcludedWindow *> excludedWindows {new ExcludedWindow(QRect(450, 200, 300, 60)),
                                                   new ExcludedWindow(QRect(650, 450, 208, 208))};
    auto showExcluded = [&](bool shown) {
        for (ExcludedWindow *window : excludedWindows) {
            if (shown) {
                window->show();
                CaptureExclusionRegistry::instance().registerWindow(window);
            } else {
                CaptureExclusionRegistry::instance().unregisterWindow(window);
                window->hide();
            }
        }
        QTimer::singleShot(300, &app, &QCoreApplication::quit);
        app.exec();
    };

    std::vector<double> ratios;
    std::vector<double> excludedRatios;
    std::vector<double> ourFps;
    std::vector<double> excludedFps;
    std::vector<double> ffFps;
    for (int round = 1; round <= rounds; ++round) {
        const Measure ours = runOurs(app, server, seconds);
        showExcluded(true);
        const Measure excluded = runOurs(app, server, seconds);
        const Measure ff = runFfmpeg(server, seconds);
        showExcluded(false);
        if (ours.fps <= 0 || excluded.fps <= 0 || ff.fps <= 0)
            return 1;
        const double ratio = (ours.cpu + ours.server) / (ff.cpu + ff.server);
        const double excludedRatio = (excluded.cpu + excluded.server) / (ff.cpu + ff.server);
        std::printf("round %d: X11ShmCapture %.1f frames/s, CPU %.2f s (process) + %.2f s (X server); "
                    "with two excluded windows %.1f frames/s, CPU %.2f s + %.2f s; "
                    "ffmpeg -f x11grab %.1f frames/s, CPU %.2f s (process) + %.2f s (X server); ratio %.3f, excluded %.3f\n",
                    round, ours.fps, ours.cpu, ours.server, excluded.fps, excluded.cpu, excluded.server, ff.fps, ff.cpu,
                    ff.server, ratio, excludedRatio);
        std::fflush(stdout);
        ratios.push_back(ratio);
        excludedRatios.push_back(excludedRatio);
        ourFps.push_back(ours.fps);
        excludedFps.push_back(excluded.fps);
        ffFps.push_back(ff.fps);
    }
    qDeleteAll(excludedWindows);

    animator.terminate();
    animator.waitForFinished(3000);

    std::printf("X11ShmCapture: %.1f frames/s delivered (median of %d rounds of %d s)\n", median(ourFps), rounds, seconds);
    std::printf("X11ShmCapture, two excluded windows: %.1f frames/s delivered\n", median(excludedFps));
    std::printf("ffmpeg -f x11grab: %.1f frames/s delivered (median of %d rounds of %d s)\n", median(ffFps), rounds, seconds);
    std::printf("without excluded windows: ratio %.3f (median of %d rounds: CPU seconds, X11ShmCapture + X server / "
                "ffmpeg x11grab + X server, 1920x1080 at 60 fps)\n",
                median(ratios), rounds);
    std::printf("ratio %.3f (median of %d rounds: CPU seconds, X11ShmCapture with two excluded windows + X server / "
                "ffmpeg x11grab + X server, 1920x1080 at 60 fps)\n",
                median(excludedRatios), rounds);
    return 0;
}
