// Captures the whole screen at 60 fps for 10 s with X11ShmCapture while another process
// animates a window, then does the same with `ffmpeg -f x11grab` to the null muxer, and
// compares frames delivered per second and the CPU time spent: the capturing process plus
// the X server's share, as both make the server copy the screen.
//
//   scripts/test-env.sh build/bench/bench_screen_capture [seconds]
#include "frames/FrameData.h"
#include "screen/X11ShmCapture.h"

#include "../common/ProcessCpu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
class AnimatedWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), height()), QColor::fromHsv((m_step * 7) % 360, 200, 230));
        p.fillRect((m_step * 9) % qMax(1, width() - 80), 40, 80, 80, Qt::black);
        ++m_step;
    }

private:
    int m_step = 0;
};

int animate(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    AnimatedWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setGeometry(200, 150, 800, 600);
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &window, [&window] { window.update(); });
    // Faster than the capture rate, so that every capture tick finds a change.
    timer.start(8);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--animate") == 0)
        return animate(argc, argv);

    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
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
    auto runFor = [&app](int ms) {
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
        app.exec();
    };
    runFor(1500);

    // Ours.
    X11ShmCapture capture;
    capture.setCaptureFps(60);
    int frames = 0;
    QObject::connect(&capture, &ScreenCapture::frameCaptured, &capture, [&frames](FrameData *frame) {
        ++frames;
        delete frame;
    });
    const double ourCpu0 = ProcessCpu::own();
    const double ourServer0 = ProcessCpu::ofProcess(server);
    QElapsedTimer clock;
    clock.start();
    if (!capture.startScreen(0, QRect(), QStringLiteral("bench"))) {
        std::fprintf(stderr, "X11ShmCapture did not start\n");
        return 1;
    }
    runFor(seconds * 1000);
    capture.stop();
    const double ourWall = clock.elapsed() / 1000.0;
    const double ourCpu = ProcessCpu::own() - ourCpu0;
    const double ourServer = ProcessCpu::ofProcess(server) - ourServer0;

    // FFmpeg's x11grab on the same display, without the cursor, as ours.
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::SeparateChannels);
    const double ffCpu0 = ProcessCpu::children();
    const double ffServer0 = ProcessCpu::ofProcess(server);
    clock.restart();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                  QStringLiteral("-draw_mouse"), QStringLiteral("0"), QStringLiteral("-framerate"), QStringLiteral("60"),
                  QStringLiteral("-i"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-t"), QString::number(seconds),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished((seconds + 30) * 1000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed:\n%s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const double ffWall = clock.elapsed() / 1000.0;
    const double ffCpu = ProcessCpu::children() - ffCpu0;
    const double ffServer = ProcessCpu::ofProcess(server) - ffServer0;
    int ffFrames = 0;
    const QString log = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    static const QRegularExpression frameField(QStringLiteral("frame=\\s*(\\d+)"));
    for (auto it = frameField.globalMatch(log); it.hasNext();)
        ffFrames = it.next().captured(1).toInt();

    animator.terminate();
    animator.waitForFinished(3000);

    std::printf("X11ShmCapture: %.1f frames/s delivered over %.1f s; CPU %.2f s (process) + %.2f s (X server)\n",
                frames / ourWall, ourWall, ourCpu, ourServer);
    std::printf("ffmpeg -f x11grab: %.1f frames/s over %.1f s of its %d s; CPU %.2f s (process) + %.2f s (X server)\n",
                ffFrames / double(seconds), ffWall, seconds, ffCpu, ffServer);
    const double ours = ourCpu + ourServer;
    const double theirs = ffCpu + ffServer;
    std::printf("ratio %.3f (CPU seconds, X11ShmCapture + X server / ffmpeg x11grab + X server, 1920x1080 at 60 fps)\n",
                theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
