// Window picking while xdotool moves the pointer over forty windows of another program, 200
// positions in 10 s, each in another window than the one before: CPU seconds of our picking
// screen (dimming, window under the pointer, magnifier) and the share of positions whose
// highlight matched the window under the pointer by the next frame; ours again with every
// position inside one window (only the magnifier follows); then the same for slop
// (without OpenGL, so that its highlight is the shape of its window and can be read back), and
// the CPU seconds of slop drawing its highlight with OpenGL, as we do (not judged: it draws).
// Run on an X server with a window manager:   scripts/test-env.sh build/bench/bench_picking
#include "../common/ProcessCpu.h"

#include "PickingTypes.h"
#include "ProgramSetup.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {
constexpr int kWindows = 40;
constexpr int kPositions = 200;
constexpr int kPeriodMs = 50; // 200 positions in 10 s
constexpr int kFrameMs = 17;  // one frame at 60 Hz

QRect windowRect(int i)
{
    return QRect(20 + (i % 8) * 235, 40 + (i / 8) * 205, 220, 190);
}

// Position n lies in window (7n mod 40): never the window of the position before.
int windowOf(int n)
{
    return (n * 7) % kWindows;
}

QPoint positionOf(int n, bool oneWindow = false)
{
    const QRect r = windowRect(oneWindow ? 0 : windowOf(n));
    return r.topLeft() + QPoint(20 + (n * 37) % (r.width() - 40), 20 + (n * 53) % (r.height() - 40));
}

// CPU seconds of each kind of thread of a process (llvmpipe-0, llvmpipe-1... count as one), its
// main thread as "GUI".
QMap<QString, double> threadSeconds(qint64 pid)
{
    QMap<QString, double> seconds;
    const QMap<QString, ProcessCpu::ThreadTime> threads = ProcessCpu::threads(pid_t(pid));
    for (auto it = threads.cbegin(); it != threads.cend(); ++it) {
        QString name = it.key().toLongLong() == pid ? QStringLiteral("GUI") : it->name;
        while (name.endsWith(QLatin1Char('-')) || name.endsWith(QLatin1Char(':')))
            name.chop(1);
        seconds[name] += it->seconds;
    }
    return seconds;
}

void xdotoolMove(const QPoint &p)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

// Forty undecorated windows of another process, exactly where asked.
struct Windows
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_ewmh_connection_t ewmh {};

    explicit Windows(qint64 ownerPid)
    {
        xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr);
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_intern_atom_reply_t *motif = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 15, "_MOTIF_WM_HINTS"), nullptr);
        xcb_window_t last = XCB_NONE;
        for (int i = 0; i < kWindows; ++i) {
            const QRect rect = windowRect(i);
            const xcb_window_t w = xcb_generate_id(c);
            const uint32_t background[] = {uint32_t(0x203040 + i * 0x050301)};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(rect.x()), int16_t(rect.y()),
                              uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual, XCB_CW_BACK_PIXEL, background);
            xcb_ewmh_set_wm_pid(&ewmh, w, uint32_t(ownerPid));
            uint32_t hints[18] = {1 | 2 | 4 | 8, uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                                  uint32_t(rect.height())};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                18, hints);
            const uint32_t noDecorations[5] = {2, 0, 0, 0, 0};
            if (motif)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif->atom, motif->atom, 32, 5, noDecorations);
            xcb_map_window(c, w);
            last = w;
        }
        std::free(motif);
        xcb_flush(c);
        // Every window mapped before the pointer starts.
        for (int tries = 0; tries < 500; ++tries) {
            auto *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, last), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (viewable)
                break;
            QThread::msleep(10);
        }
        QThread::msleep(300);
    }
    ~Windows()
    {
        xcb_ewmh_connection_wipe(&ewmh);
        xcb_disconnect(c);
    }
};

// The picking screen in a process of its own, so that its CPU time is its own. It reads the
// expected rectangle of each position from stdin and judges its highlight by the next frame.
int runScreen(int argc, char **argv)
{
    // As the recorder sets up its graphics.
    ProgramSetup::prepareGraphics();
    ProgramSetup::dropDepthBuffer();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    registerPickingTypes(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import "qrc:/qml/PickingHolder"
        ScreenHolderWindow {
            autoPickingArea: true
            Component.onCompleted: {
                curScreen = Qt.application.screens[0]
                const s = curScreen
                setHolderGemotry(Qt.rect(s.virtualX, s.virtualY, s.width, s.height))
                show()
                setPixelRect(Qt.rect(0, 0, 0, 0))
                enterPicking()
            }
        })", QUrl(QStringLiteral("qrc:/bench/Picking.qml")));
    auto *window = qobject_cast<QQuickWindow *>(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    int hits = 0;
    int judged = 0;
    int fullFrames = 0; // frames of the full-screen picking window itself
    int onPanel = 0;    // positions that landed on the size panel
    QRectF pending;
    bool waiting = false;
    // Where the highlight is a small window of its own, it is what the user sees: its place
    // must match too, as the X server has it, and its frame (or, for a window the X server paints
    // from a picture, the requests that place it) is the one that shows the change.
    auto *highlight = window->findChild<QWindow *>(QStringLiteral("highlightWindow"));
    auto *quickHighlight = qobject_cast<QQuickWindow *>(highlight);
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    // The size panel in a window of its own takes the pointer: on it the highlight stays.
    auto *panel = window->findChild<QQuickWindow *>(QStringLiteral("sizePanelWindow"));
    auto placeOnServer = [&](QWindow *w) {
        xcb_connection_t *c = x11->connection();
        const xcb_window_t id = xcb_window_t(w->winId());
        auto *a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        const QRect place = g && viewable ? QRect(g->x, g->y, g->width, g->height) : QRect();
        std::free(g);
        return place;
    };
    auto matches = [&] {
        if (window->property("region").toRectF() != pending)
            return false;
        if (!highlight || !highlight->isVisible())
            return true;
        const qreal margin = window->property("bordingMargin").toReal();
        const QRect place = quickHighlight ? highlight->geometry() : placeOnServer(highlight);
        return QRectF(place).adjusted(margin, margin, -margin, -margin) == pending.translated(window->position());
    };
    // Relays the highlight's signal to the judge.
    QTimer judgeRelay;
    judgeRelay.setSingleShot(true);
    judgeRelay.setInterval(0);
    auto judge = [&] {
        if (!waiting)
            return;
        waiting = false;
        ++judged;
        hits += matches() ? 1 : 0;
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        ++fullFrames;
        judge();
    }, Qt::QueuedConnection);
    if (quickHighlight)
        QObject::connect(quickHighlight, &QQuickWindow::frameSwapped, window, judge, Qt::QueuedConnection);
    else if (highlight)
        QObject::connect(highlight, SIGNAL(shown()), &judgeRelay, SLOT(start()), Qt::QueuedConnection);
    QObject::connect(&judgeRelay, &QTimer::timeout, window, judge);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            std::printf("hits %d of %d on-panel %d full-frames %d\n", hits, judged + (waiting ? 1 : 0), onPanel,
                        fullFrames);
            std::fflush(stdout);
            app.quit();
            return;
        }
        if (waiting) // the position before got no frame at all: late
            ++judged;
        const QStringList v = QString::fromStdString(line).split(QLatin1Char(' '));
        pending = QRectF(v.value(0).toDouble(), v.value(1).toDouble(), v.value(2).toDouble(), v.value(3).toDouble());
        // The pointer has moved before the line is sent.
        if (panel && panel->isVisible() && panel->geometry().contains(QCursor::pos())) {
            ++onPanel;
            pending = window->property("region").toRectF();
        }
        waiting = true;
        // Already shown before this line arrived: the frame with it has been swapped.
        if (matches()) {
            waiting = false;
            ++judged;
            ++hits;
        }
    });
    QTimer::singleShot(1500, &app, [&] {
        fullFrames = 0;
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}

xcb_window_t findSlopWindow(xcb_connection_t *c)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    xcb_window_t found = XCB_NONE;
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i) {
        auto *p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        if (p && QByteArray(static_cast<const char *>(xcb_get_property_value(p)), xcb_get_property_value_length(p))
                     .startsWith("slop"))
            found = children[i];
        std::free(p);
    }
    std::free(tree);
    return found;
}

QRect shapeExtents(xcb_connection_t *c, xcb_window_t w)
{
    auto *e = xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr);
    QRect r;
    if (e)
        r = QRect(e->bounding_shape_extents_x, e->bounding_shape_extents_y, e->bounding_shape_extents_width,
                  e->bounding_shape_extents_height);
    std::free(e);
    return r;
}

struct Result
{
    double cpu = 0;
    double server = 0; // the X server's CPU seconds in the same span
    int hits = 0;
    int fullFrames = -1; // frames of our full-screen window; slop has none
    int onPanel = 0;     // our positions on the size panel, judged as the highlight staying
    QString threads;     // where our CPU time went
};

// oneWindow: every position inside the first window, as a pointer moves over the window it picks.
Result runOurs(const QString &self, qint64 server, bool oneWindow)
{
    QProcess screen;
    screen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    screen.start(self, {QStringLiteral("--screen")});
    screen.waitForReadyRead(30000);
    screen.readAll();
    Result result;
    const double before = ProcessCpu::ofProcess(screen.processId());
    const double serverBefore = ProcessCpu::ofProcess(server);
    const QMap<QString, double> threadsBefore = threadSeconds(screen.processId());
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < kPositions; ++n) {
        xdotoolMove(positionOf(n, oneWindow));
        const QRect r = windowRect(oneWindow ? 0 : windowOf(n));
        screen.write(QStringLiteral("%1 %2 %3 %4\n").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toUtf8());
        screen.waitForBytesWritten();
        const qint64 wait = (n + 1) * kPeriodMs - clock.elapsed();
        if (wait > 0)
            QThread::msleep(wait);
    }
    result.cpu = ProcessCpu::ofProcess(screen.processId()) - before;
    result.server = ProcessCpu::ofProcess(server) - serverBefore;
    const QMap<QString, double> threadsAfter = threadSeconds(screen.processId());
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
        const double spent = it.value() - threadsBefore.value(it.key());
        if (spent >= 0.01)
            result.threads += QStringLiteral(" %1 %2").arg(it.key()).arg(spent, 0, 'f', 2);
    }
    screen.closeWriteChannel();
    screen.waitForFinished(10000);
    const QByteArray out = screen.readAll();
    const int at = out.indexOf("hits ");
    result.hits = at >= 0 ? out.mid(at + 5).split(' ').value(0).toInt() : 0;
    const int panelAt = out.indexOf("on-panel ");
    result.onPanel = panelAt >= 0 ? out.mid(panelAt + 9).split(' ').value(0).toInt() : 0;
    const int frames = out.indexOf("full-frames ");
    result.fullFrames = frames >= 0 ? out.mid(frames + 12).trimmed().toInt() : -1;
    return result;
}

Result runSlop(xcb_connection_t *c, qint64 server, bool openGL)
{
    QProcess slop;
    QStringList arguments {"-l", "-q", "-k", "-c", "0.3,0.4,0.6,0.4"};
    if (!openGL)
        arguments.prepend(QStringLiteral("-o"));
    slop.start(QStringLiteral("slop"), arguments);
    Result result;
    if (!slop.waitForStarted(5000))
        return result;
    xcb_window_t w = XCB_NONE;
    for (int tries = 0; tries < 500 && w == XCB_NONE; ++tries) {
        QThread::msleep(10);
        w = findSlopWindow(c);
    }
    QThread::msleep(1000);
    const double before = ProcessCpu::ofProcess(slop.processId());
    const double serverBefore = ProcessCpu::ofProcess(server);
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < kPositions; ++n) {
        xdotoolMove(positionOf(n));
        QThread::msleep(kFrameMs);
        // Its highlight: the window's rectangle grown by its one-pixel border.
        if (!openGL && shapeExtents(c, w) == windowRect(windowOf(n)).adjusted(-1, -1, 1, 1))
            ++result.hits;
        const qint64 wait = (n + 1) * kPeriodMs - clock.elapsed();
        if (wait > 0)
            QThread::msleep(wait);
    }
    result.cpu = ProcessCpu::ofProcess(slop.processId()) - before;
    result.server = ProcessCpu::ofProcess(server) - serverBefore;
    slop.terminate();
    if (!slop.waitForFinished(5000))
        slop.kill();
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--screen")
        return runScreen(argc, argv);
    QCoreApplication app(argc, argv);
    QProcess owner;
    owner.start(QStringLiteral("sleep"), {QStringLiteral("120")});
    owner.waitForStarted();
    Windows windows(owner.processId());
    xdotoolMove(QPoint(5, 5));

    const qint64 server = ProcessCpu::xServerPid();
    const Result ours = runOurs(QCoreApplication::applicationFilePath(), server, false);
    xdotoolMove(QPoint(5, 5));
    const Result oursInOne = runOurs(QCoreApplication::applicationFilePath(), server, true);
    xdotoolMove(QPoint(5, 5));
    const Result slop = runSlop(windows.c, server, false);
    xdotoolMove(QPoint(5, 5));
    const Result slopGL = runSlop(windows.c, server, true);
    owner.kill();
    owner.waitForFinished();

    std::printf("ours: %.2f CPU s (X server %.2f s), highlight right by the next frame at %d of %d positions (%.0f%%; "
                "%d on the size panel, where it stays), %d full-screen frames\n",
                ours.cpu, ours.server, ours.hits, kPositions, 100.0 * ours.hits / kPositions, ours.onPanel,
                ours.fullFrames);
    std::printf("ours by thread (CPU s):%s\n", qPrintable(ours.threads));
    std::printf("ours, every position in one window: %.2f CPU s (X server %.2f s), highlight right by the next frame "
                "at %d of %d, %d full-screen frames\n",
                oursInOne.cpu, oursInOne.server, oursInOne.hits, kPositions, oursInOne.fullFrames);
    std::printf("ours in one window by thread (CPU s):%s\n", qPrintable(oursInOne.threads));
    std::printf("slop: %.2f CPU s (X server %.2f s), highlight right by the next frame at %d of %d positions (%.0f%%)\n",
                slop.cpu, slop.server, slop.hits, kPositions, 100.0 * slop.hits / kPositions);
    std::printf("slop with OpenGL: %.2f CPU s (X server %.2f s; highlight drawn, not judged); ours/slop with OpenGL "
                "%.2f\n",
                slopGL.cpu, slopGL.server, slopGL.cpu > 0 ? ours.cpu / slopGL.cpu : 0.0);
    std::printf("with the X server: ours %.2f s, slop %.2f s, ratio %.2f\n", ours.cpu + ours.server,
                slop.cpu + slop.server,
                slop.cpu + slop.server > 0 ? (ours.cpu + ours.server) / (slop.cpu + slop.server) : 0.0);
    std::printf("ratio %.2f (ours/slop CPU seconds)\n", slop.cpu > 0 ? ours.cpu / slop.cpu : 0.0);
    return 0;
}
