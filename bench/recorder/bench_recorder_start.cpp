// Cold start of the recorder to its first frame on screen, against a minimal Qt Quick program
// showing one window, both started the same way in the same run. The first frame is the one
// each program reports presented (the "first frame" line of VELREC_STARTUP_TRACE, written when
// its window's first frame has been swapped). The first XDamage report on a window whose
// _NET_WM_PID is the started process is printed beside it as "mapped": the server reports the
// window's area damaged when it is mapped, before anything is drawn. Beside the wall times it
// prints the processor time each program had used by then (all its threads), which a busy
// machine disturbs far less. Each start has folders of its own; the first series also starts
// without the graphics driver's shader cache (a first start ever: on software OpenGL most of
// the first frame is compiling shaders), the second shares that cache, as later starts do.
//   bench_recorder_start [RUNS [RECORDER]]   (run on an X server of its own, e.g. through
//                                            tests/private_display.sh inside scripts/test-env.sh)
// RECORDER is another build's recorder program to time instead of this build's, for comparing
// two builds against the same peer at the same load.
#include "../common/ProcessCpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

uint32_t windowPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

struct FirstFrame
{
    double ms = -1;     // from the start of the program to its first frame presented
    double cpuMs = -1;  // processor time the program had used by then
    double mappedMs = -1; // to the first damage of one of its windows
};

// -1 on failure.
FirstFrame firstFrame(const QString &program, const QStringList &arguments, const QString &shaderCache)
{
    FirstFrame result;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return result;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present)
        return result;
    std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    xcb_flush(connection);

    // Folders of its own for every start: no lock, settings or log of an earlier run.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.insert(QStringLiteral("VELREC_STARTUP_TRACE"), QStringLiteral("1"));
    if (!shaderCache.isEmpty())
        environment.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"), shaderCache);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QByteArray trace;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    const uint32_t pid = uint32_t(process.processId());

    while (result.ms < 0 && timer.elapsed() < 60000) {
        trace += process.readAllStandardError();
        if (trace.contains(": first frame\n")) {
            result.ms = double(timer.nsecsElapsed()) / 1e6;
            result.cpuMs = ProcessCpu::ofProcess(pid_t(pid)) * 1000;
            break;
        }
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(xcb_poll_for_event(connection));
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            process.waitForReadyRead(1);
            continue;
        }
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event.get());
            const xcb_damage_damage_t id = xcb_generate_id(connection);
            xcb_damage_create(connection, id, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection);
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            const auto *damaged = reinterpret_cast<xcb_damage_notify_event_t *>(event.get());
            if (result.mappedMs < 0 && windowPid(connection, damaged->drawable, pidAtom) == pid)
                result.mappedMs = double(timer.nsecsElapsed()) / 1e6;
        }
    }
    process.terminate();
    if (!process.waitForFinished(30000))
        process.kill();
    xcb_disconnect(connection);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series
{
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
};

// Interleaved runs of both programs, so both see the same load of the machine. With an empty
// shaderCache every start compiles its shaders as on a first start ever; otherwise both share
// the driver's shader cache given, as every start after the first does.
bool measure(const char *title, const QString &recorder, int runs, const QString &shaderCache, Series &series)
{
    const QString peer = QStringLiteral(VELREC_PEER_PROGRAM);
    std::printf("%s\n", title);
    for (int run = 0; run < runs; ++run) {
        const FirstFrame recorderFrame = firstFrame(recorder, {}, shaderCache);
        const FirstFrame peerFrame = firstFrame(peer, {}, shaderCache);
        if (recorderFrame.ms < 0 || peerFrame.ms < 0) {
            std::fprintf(stderr, "run %d: no first frame (recorder %.1f, peer %.1f)\n", run + 1, recorderFrame.ms,
                         peerFrame.ms);
            return false;
        }
        std::printf("run %2d  recorder %7.1f ms (cpu %5.0f ms, mapped %6.1f ms)  minimal Qt Quick window %7.1f ms "
                    "(cpu %5.0f ms, mapped %6.1f ms)\n",
                    run + 1, recorderFrame.ms, recorderFrame.cpuMs, recorderFrame.mappedMs, peerFrame.ms,
                    peerFrame.cpuMs, peerFrame.mappedMs);
        series.ours.push_back(recorderFrame.ms);
        series.theirs.push_back(peerFrame.ms);
        series.oursCpu.push_back(recorderFrame.cpuMs);
        series.theirsCpu.push_back(peerFrame.cpuMs);
    }
    std::printf("median  recorder %7.1f ms  minimal Qt Quick window %7.1f ms  ratio %.2f\n", median(series.ours),
                median(series.theirs), median(series.ours) / median(series.theirs));
    std::printf("cpu     recorder %7.0f ms  minimal Qt Quick window %7.0f ms  ratio %.2f (processor time to the "
                "first frame)\n",
                median(series.oursCpu), median(series.theirsCpu), median(series.oursCpu) / median(series.theirsCpu));
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString recorder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VELREC_RECORDER_PROGRAM);
    std::printf("recorder %s\n", qPrintable(recorder));

    Series first;
    if (!measure("first starts (no shader cache)", recorder, runs, QString(), first))
        return 1;
    QTemporaryDir cache;
    // One start of each fills the shared cache; it is not counted.
    const FirstFrame warmRecorder = firstFrame(recorder, {}, cache.path());
    const FirstFrame warmPeer = firstFrame(QStringLiteral(VELREC_PEER_PROGRAM), {}, cache.path());
    if (warmRecorder.ms < 0 || warmPeer.ms < 0)
        return 1;
    Series later;
    if (!measure("later starts (shader cache of an earlier start)", recorder, runs, cache.path(), later))
        return 1;
    std::printf("ratio %.2f (ours/peer median time to first frame, later starts; first starts %.2f)\n",
                median(later.ours) / median(later.theirs), median(first.ours) / median(first.theirs));
    return 0;
}
