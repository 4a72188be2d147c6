// Captures the whole screen at 60 fps for 10 s with X11ShmCapture while another process
// animates a window, then does the same with `ffmpeg -f x11grab` to the null muxer, and
// compares frames delivered per second and the CPU time spent: the capturing process plus
// the X server's share, as both make the server copy the screen.
//
//   scripts/test-env.sh build/bench/bench_screen_capture [seconds]
#include "frames/FrameData.h"
#include "screen/X11ShmCapture.h"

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
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

double cpuSeconds(const rusage &u)
{
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ownCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

double childrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return cpuSeconds(u);
}

// The X server is the peer of our X connection's socket.
pid_t xServerPid()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ucred cred{};
    socklen_t len = sizeof(cred);
    const int ok = getsockopt(xcb_get_file_descriptor(c), SOL_SOCKET, SO_PEERCRED, &cred, &len);
    xcb_disconnect(c);
    return ok == 0 ? cred.pid : 0;
}

double processCpu(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--animate") == 0)
        return animate(argc, argv);

    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    const pid_t server = xServerPid();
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
    const double ourCpu0 = ownCpu();
    const double ourServer0 = processCpu(server);
    QElapsedTimer clock;
    clock.start();
    if (!capture.startScreen(0, QRect(), QStringLiteral("bench"))) {
        std::fprintf(stderr, "X11ShmCapture did not start\n");
        return 1;
    }
    runFor(seconds * 1000);
    capture.stop();
    const double ourWall = clock.elapsed() / 1000.0;
    const double ourCpu = ownCpu() - ourCpu0;
    const double ourServer = processCpu(server) - ourServer0;

    // FFmpeg's x11grab on the same display, without the cursor, as ours.
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::SeparateChannels);
    const double ffCpu0 = childrenCpu();
    const double ffServer0 = processCpu(server);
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
    const double ffCpu = childrenCpu() - ffCpu0;
    const double ffServer = processCpu(server) - ffServer0;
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
