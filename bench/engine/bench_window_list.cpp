// Listing forty windows (snapshots and 256 x 256 icons included) against FFmpeg grabbing the
// same forty rectangles once, scaled to the snapshot size, in one process; plus the cost of one
// hover poll over a resting window. Run on an X server with a window manager, for example
//   scripts/test-env.sh build/bench/bench_window_list
#include "engine/DeviceManager.h"
#include "platform/x11/X11WindowSystem.h"
#include "windows/WindowHoverTracker.h"
#include "windows/WindowListModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// Puts up forty windows through a separate xcb connection, waits for the window system to report
// them, then times list refreshes, hover polls and ffmpeg runs one after the other. The rectangles
// read back after that wait feed both the pointer move and the ffmpeg inputs, so they have to be
// taken before either. One X11WindowSystem is moved into the DeviceManager and still queried
// through a raw pointer; the hover tracker gets another. The medians, in milliseconds, end up in
// the printed ratio.
constexpr int kWindows = 40;
constexpr int kRounds = 10;

// Sorts its own copy, so the caller's list keeps its order. An even count gives the upper of the
// two middle values: ten rounds yield index 5, the sixth smallest. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Forty managed windows of another process, each with a picture and an icon.
struct Windows
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_ewmh_connection_t ewmh {};
    QList<xcb_window_t> ids;
    QList<QRect> rects;

    // The windows are created by this process, but ownerPid goes into their _NET_WM_PID, so by
    // that property they belong to the sleep process.
    explicit Windows(qint64 ownerPid)
    {
        xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr);
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // _NET_WM_ICON starts with width and height, followed by one ARGB value per pixel: 65,538
        // values here.
        QList<uint32_t> icon {256, 256};
        // The unsigned product wraps at 32 bits and the shift leaves 24, so the OR alone sets the
        // alpha byte. Pixel 1 becomes 0xff9e3779.
        for (int i = 0; i < 256 * 256; ++i)
            icon << (0xff000000u | uint32_t(i * 2654435761u >> 8));
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, screen->root, 0, nullptr);
        for (int i = 0; i < kWindows; ++i) {
            // Eight columns by five rows with 15 pixels between neighbours. Window 39 starts at
            // (1665, 860) and ends at 1885 x 1050, so the grid needs a screen of about 1920x1080.
            const QRect rect(20 + (i % 8) * 235, 40 + (i / 8) * 205, 220, 190);
            const xcb_window_t w = xcb_generate_id(c);
            // Each window gets its own colour. No channel carries into the next: window 39 reaches
            // 227, 165, 103. More windows or bigger steps could overflow red.
            const uint32_t background[] = {uint32_t(0x203040 + i * 0x050301)};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(rect.x()), int16_t(rect.y()),
                              uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual, XCB_CW_BACK_PIXEL, background);
            const QByteArray title = QByteArray("bench window ") + QByteArray::number(i);
            xcb_ewmh_set_wm_name(&ewmh, w, uint32_t(title.size()), title.constData());
            xcb_ewmh_set_wm_pid(&ewmh, w, uint32_t(ownerPid));
            // The data takes 262,152 bytes, more than a core X request can hold, so xcb sends it
            // by way of the BIG-REQUESTS extension.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, ewmh._NET_WM_ICON, XCB_ATOM_CARDINAL, 32,
                                uint32_t(icon.size()), icon.constData());
            xcb_map_window(c, w);
            ids << w;
            rects << rect;
        }
        // Waiting for any reply sends the buffered requests and returns once the server has
        // processed them. It says nothing about the window manager, which main waits for
        // separately.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        // Some content of their own over the background.
        for (xcb_window_t w : ids) {
            const uint32_t colour[] = {0xe0e0e0};
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, colour);
            const xcb_rectangle_t lines[] = {{10, 10, 150, 12}, {10, 30, 120, 12}, {10, 50, 180, 90}};
            xcb_poly_fill_rectangle(c, w, gc, 3, lines);
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~Windows()
    {
        // The requests are only buffered until the flush. The wipe frees what the EWMH setup
        // allocated and leaves the connection open, hence the separate disconnect after it.
        for (xcb_window_t w : ids)
            xcb_destroy_window(c, w);
        xcb_flush(c);
        xcb_ewmh_connection_wipe(&ewmh);
        xcb_disconnect(c);
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Only its pid is used. It has to stay alive through all measurements, for which it has 600 s;
    // on an early return QProcess kills it.
    QProcess owner;
    owner.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    owner.waitForStarted();

    std::unique_ptr<X11WindowSystem> system = X11WindowSystem::open();
    if (!system) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    // Taken before the move below, which leaves system null. It owns nothing and is valid only as
    // long as the manager keeps the object.
    X11WindowSystem *windowSystem = system.get();
    DeviceManager manager(std::move(system), nullptr);
    Windows windows(owner.processId());

    // Wait until the window manager has taken all forty.
    QElapsedTimer wait;
    // After 20 s the run goes on with the windows there are; the printed count shows how many were
    // listed.
    wait.start();
    while (windowSystem->capturableWindows({}).size() < kWindows && wait.elapsed() < 20000)
        QThread::msleep(20);
    // Asked from the window system, since a window manager may place windows elsewhere than
    // requested. The order follows ids, so the first entry is window 0.
    QList<QRect> outer;
    for (xcb_window_t w : windows.ids)
        outer << windowSystem->windowRect(w);

    QList<double> listing;
    int listed = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        manager.refreshAvailableWindows();
        listing << timer.nsecsElapsed() / 1e6;
        // Read after the time is taken, so counting is not part of the measurement.
        listed = manager.windowListModel()->totalWindowCount();
    }

    // One hover poll over a resting window: pointer in the middle of the first one.
    WindowHoverTracker tracker(X11WindowSystem::open(), nullptr);
    // execute() returns when xdotool has exited, so the move has been requested before tracking
    // starts.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(outer.first().center().x()),
                                                  QString::number(outer.first().center().y())});
    tracker.startTracking(3600 * 1000);
    QList<double> hover;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The method is looked up by name at run time: renaming it breaks this call without a
        // compile error. The tracker lives in this thread, so the call runs directly and the timer
        // covers all of it.
        QMetaObject::invokeMethod(&tracker, "updateHoveredWindowInfo");
        hover << timer.nsecsElapsed() / 1e6;
    }

    // FFmpeg: one process, one x11grab input per window rectangle, each scaled to 400 x 300.
    const QString display = qEnvironmentVariable("DISPLAY");
    QStringList arguments {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    QString graph;
    QStringList maps;
    for (int i = 0; i < outer.size(); ++i) {
        const QRect r = outer.at(i);
        // Probing and frame pacing kept minimal, so FFmpeg grabs as soon as it can.
        arguments << QStringLiteral("-probesize") << QStringLiteral("32") << QStringLiteral("-analyzeduration")
                  << QStringLiteral("0") << QStringLiteral("-framerate") << QStringLiteral("1000")
                  << QStringLiteral("-f") << QStringLiteral("x11grab") << QStringLiteral("-video_size")
                  << QStringLiteral("%1x%2").arg(r.width()).arg(r.height()) << QStringLiteral("-i")
                  << QStringLiteral("%1+%2,%3").arg(display).arg(r.x()).arg(r.y());
        // One chain per input, such as [0:v]scale=400:300[o0]; and the matching -map makes each
        // scaled picture an output stream.
        graph += QStringLiteral("[%1:v]scale=400:300[o%1];").arg(i);
        maps << QStringLiteral("-map") << QStringLiteral("[o%1]").arg(i);
    }
    // The semicolon separates chains, so the one after the last chain has to go.
    graph.chop(1);
    // One frame of each mapped stream ends the run, and the null muxer discards them, so no file
    // writing is timed.
    arguments << QStringLiteral("-filter_complex") << graph << maps << QStringLiteral("-frames:v")
              << QStringLiteral("1") << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    QList<double> ffmpeg;
    for (int round = 0; round < 3; ++round) {
        // Covers the whole life of the process: start, opening the inputs, grabbing, scaling and
        // exit.
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStringLiteral("ffmpeg"), arguments);
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", process.readAllStandardError().constData());
            return 1;
        }
        ffmpeg << timer.nsecsElapsed() / 1e6;
    }

    const double ours = median(listing);
    const double peer = median(ffmpeg);
    std::printf("windows listed: %d of %d made\n", listed, kWindows);
    std::printf("refreshAvailableWindows median of %d: %.2f ms\n", kRounds, ours);
    std::printf("hover poll over a resting window, median of 200: %.3f ms\n", median(hover));
    std::printf("ffmpeg x11grab of the %d rectangles, scaled to 400x300, median of 3: %.2f ms\n", kWindows, peer);
    // Below 1 the refresh is faster than ffmpeg.
    std::printf("ratio %.2f (ours/ffmpeg wall time)\n", peer > 0 ? ours / peer : 0.0);
    owner.kill();
    owner.waitForFinished();
    return 0;
}
