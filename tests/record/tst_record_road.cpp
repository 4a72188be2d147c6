// One recording on a loaded machine (busy threads on every core twice over, a busy GUI thread):
// a 30 Hz frame counter, a tone and a flash-and-beep source of the test's own, with `parec`
// recording the same monitor. The files must keep every counter frame at its capture time,
// every sample the server delivered, and each flash with its beep.
#include "RecordRig.h"
#include "RecordTestSupport.h"

#include "BusyLoad.h"

#include "audio/AudioManager.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "platform/linux/TickThread.h"
#include "project/RecordMetadata.h"
#include "recording/RecordController.h"
#include "recording/ZoomEventTracker.h"
#include "screen/X11ScreenCapture.h"

#include <QJSEngine>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <pthread.h>
#include <pulse/simple.h>
#include <sched.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace RecordTest;

namespace {

constexpr int kBits = 12;
constexpr int kCell = 32;  // one bit: a kCell x kCell square, black or white
constexpr int kFlashCell = kBits;  // the square after the counter's bits
constexpr qint64 kMs = 1000000;
constexpr qint64 kPeriodNs = 1000000000LL / 30;
constexpr int kRate = 48000;
constexpr int kRecordMs = 8000;

// The test's own picture and sound must come on time for the recording to be judged by them:
// their threads run at real-time priority where the system allows it.
void preferRealtime()
{
    sched_param param{};
    param.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void sleepUntil(qint64 monotonicNs)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(monotonicNs)));
}

// An override-redirect window showing a counter in binary and a flash square, painted from
// threads of the test with an X connection of its own, so neither the GUI thread nor Qt is in
// the way of the animation.
class CounterWindow
{
public:
    CounterWindow()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, (kBits + 1) * kCell, kCell, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // The counter is drawn off screen and copied in one request, so no capture reads half
        // of a new value.
        m_counter = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, screen->root_depth, m_counter, m_window, kBits * kCell, kCell);
        m_black = xcb_generate_id(m_c);
        m_white = xcb_generate_id(m_c);
        xcb_create_gc(m_c, m_black, m_window, XCB_GC_FOREGROUND, &screen->black_pixel);
        xcb_create_gc(m_c, m_white, m_window, XCB_GC_FOREGROUND, &screen->white_pixel);
        xcb_map_window(m_c, m_window);
        sync();
        // The private X server shows the animation, so it is part of the source that must come
        // on time: it gets the same priority as the test's own threads where the system allows.
        ucred server{};
        socklen_t length = sizeof(server);
        if (getsockopt(xcb_get_file_descriptor(m_c), SOL_SOCKET, SO_PEERCRED, &server, &length) == 0 && server.pid > 0) {
            sched_param param{};
            param.sched_priority = 1;
            m_serverRealtime = sched_setscheduler(server.pid, SCHED_FIFO, &param) == 0;
        }
    }
    ~CounterWindow()
    {
        m_ticks.stop();
        xcb_disconnect(m_c);
    }
    bool ready() const { return m_window != 0 && !xcb_connection_has_error(m_c); }
    // The system granted real-time priority, to the display as to the capture's ticks.
    bool serverRealtime() const { return m_serverRealtime; }

    // Paints counter 0, 1, 2 ... at 30 Hz, half a period after the ticks of a capture whose grid
    // began at `gridNs`, so that every value is read in the middle of its life.
    void start(qint64 gridNs)
    {
        m_ticks.stop();
        // The painter's own ticks come one period after its start: that is half a period after
        // a capture tick.
        const qint64 middle = gridNs + kPeriodNs / 2;
        sleepUntil(middle + ((TickThread::nowNs() - middle) / kPeriodNs + 1) * kPeriodNs);
        m_ticks.start(kPeriodNs, [this, gridNs](qint64 now) {
            thread_local const bool realtime = (preferRealtime(), true);
            Q_UNUSED(realtime)
            const qint64 since = now - gridNs - kPeriodNs / 2;
            const int value = int(qMax<qint64>(0, since) / kPeriodNs);
            if (value != m_painted.load())
                paintCounter(value);
        });
    }
    int painted() const { return m_painted.load(); }
    // Every value that was on the screen, in order.
    QList<int> paintedValues() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }
    void flash(bool on)
    {
        const xcb_rectangle_t square{int16_t(kFlashCell * kCell), 0, kCell, kCell};
        xcb_poly_fill_rectangle(m_c, m_window, on ? m_white : m_black, 1, &square);
        sync();
    }

    static bool white(const QByteArray &gray, int width, int cell)
    {
        return uchar(gray.at((kCell / 2) * width + cell * kCell + kCell / 2)) > 128;
    }
    static int read(const QByteArray &gray, int width)
    {
        int value = 0;
        for (int bit = 0; bit < kBits; ++bit)
            value |= white(gray, width, bit) ? 1 << bit : 0;
        return value;
    }

private:
    void paintCounter(int value)
    {
        for (int bit = 0; bit < kBits; ++bit) {
            const xcb_rectangle_t square{int16_t(bit * kCell), 0, kCell, kCell};
            xcb_poly_fill_rectangle(m_c, m_counter, (value >> bit) & 1 ? m_white : m_black, 1, &square);
        }
        xcb_copy_area(m_c, m_counter, m_window, m_black, 0, 0, 0, 0, kBits * kCell, kCell);
        sync();
        m_painted = value;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values << value;
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_black = 0;
    xcb_gcontext_t m_white = 0;
    xcb_pixmap_t m_counter = 0;
    bool m_serverRealtime = false;
    TickThread m_ticks;
    std::atomic<int> m_painted{-1};
    mutable std::mutex m_mutex;
    QList<int> m_values;  // guarded by m_mutex
};

// Plays a quiet 440 Hz tone with loud 3 kHz beeps into the default sink and paints the window's
// flash at the moment each beep's first sample plays, as the stream's reported latency says.
class FlashAndBeep
{
public:
    explicit FlashAndBeep(CounterWindow *window)
        : m_window(window)
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        // A deep buffer: the tone must not break up because the test's own player was late.
        attr.tlength = uint32_t(kRate * 2 * 150 / 1000);
        attr.prebuf = attr.minreq = attr.fragsize = uint32_t(-1);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "tst_record_road", PA_STREAM_PLAYBACK, nullptr, "flash and beep", &spec,
                                 nullptr, &attr, &error);
    }
    ~FlashAndBeep()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_scheduled.notify_all();
        if (m_player.joinable())
            m_player.join();
        if (m_flasher.joinable())
            m_flasher.join();
        if (m_stream)
            pa_simple_free(m_stream);
    }
    bool ready() const { return m_stream != nullptr; }
    // The first of the tone has been written.
    bool playing() const { return m_playing.load(); }

    void start(QList<qint64> beepNs)
    {
        m_beeps = std::move(beepNs);
        m_player = std::thread([this] { play(); });
        m_flasher = std::thread([this] {
            preferRealtime();
            for (const qint64 at : std::as_const(m_beeps)) {
                qint64 plays = 0;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_scheduled.wait(lock, [&] { return m_stop.load() || m_playsAt.contains(at); });
                    plays = m_playsAt.value(at);
                }
                if (m_stop)
                    return;
                sleepUntil(plays);
                m_window->flash(true);
                sleepUntil(plays + 150 * kMs);
                m_window->flash(false);
            }
        });
    }

private:
    void play()
    {
        constexpr int kChunk = kRate / 200;  // 5 ms
        constexpr int kBeepSamples = kRate * 60 / 1000;
        preferRealtime();
        std::vector<int16_t> chunk(kChunk);
        qint64 written = 0;
        qsizetype next = 0;
        int beepLeft = 0;
        int beepPhase = 0;
        while (!m_stop) {
            int error = 0;
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            // The first sample of this chunk plays once everything written before it has.
            const qint64 chunkStart = TickThread::nowNs() + qint64(latency) * 1000;
            for (int i = 0; i < kChunk; ++i)
                chunk[size_t(i)] = int16_t(1500 * std::sin(2 * M_PI * 440.0 * double(written + i) / kRate));
            written += kChunk;
            int from = 0;
            if (beepLeft == 0 && next < m_beeps.size()) {
                const qint64 due = m_beeps.at(next);
                const qint64 offset = (due - chunkStart) * kRate / 1000000000LL;
                if (offset < kChunk) {
                    from = int(qMax<qint64>(0, offset));
                    beepLeft = kBeepSamples;
                    beepPhase = 0;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_playsAt.insert(due, chunkStart + qint64(from) * 1000000000LL / kRate);
                    }
                    m_scheduled.notify_all();
                    ++next;
                }
            }
            for (int i = from; i < kChunk && beepLeft > 0; ++i, --beepLeft, ++beepPhase)
                chunk[size_t(i)] = int16_t(chunk[size_t(i)] + 16000 * std::sin(2 * M_PI * 3000.0 * beepPhase / kRate));
            if (pa_simple_write(m_stream, chunk.data(), chunk.size() * sizeof(int16_t), &error) < 0)
                return;
            m_playing = true;
        }
    }

    CounterWindow *m_window;
    pa_simple *m_stream = nullptr;
    QList<qint64> m_beeps;
    QMap<qint64, qint64> m_playsAt;  // beep as asked -> when it really plays; guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_scheduled;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_playing{false};
    std::thread m_player;
    std::thread m_flasher;
};

// The gray pixels of the top strip of every stored frame.
QList<QByteArray> decodeStrip(const QString &path, const QSize &strip)
{
    const QByteArray raw = MediaProbe::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-fps_mode"),
         QStringLiteral("passthrough"), QStringLiteral("-vf"),
         QStringLiteral("crop=%1:%2:0:0").arg(strip.width()).arg(strip.height()), QStringLiteral("-pix_fmt"),
         QStringLiteral("gray"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    const int frameBytes = strip.width() * strip.height();
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        frames << raw.mid(at, frameBytes);
    return frames;
}

// Runs of digital silence longer than `minSamples`, as their lengths in samples.
QList<int> silentRuns(const QVector<float> &samples, int minSamples)
{
    QList<int> runs;
    int run = 0;
    for (const float s : samples) {
        if (std::fabs(s) < 2e-3f) {
            ++run;
            continue;
        }
        if (run > minSamples)
            runs << run;
        run = 0;
    }
    return runs;
}

// Where each beep begins, in samples: a jump of the first difference, which the 3 kHz beep
// makes and a low tone does not, after at least 200 ms without one.
QList<int> beepOnsets(const QVector<float> &samples)
{
    QList<int> onsets;
    int last = -kRate;
    for (int i = 1; i < samples.size(); ++i) {
        if (std::fabs(samples.at(i) - samples.at(i - 1)) < 0.08f)
            continue;
        if (i - last > kRate / 5)
            onsets << i;
        last = i;
    }
    return onsets;
}

// Threads the system has ready to run right now, without ours (/proc/loadavg's fourth field), as
// the middle of a few readings.
int runnableThreads()
{
    QList<int> readings;
    for (int i = 0; i < 5; ++i) {
        QFile file(QStringLiteral("/proc/loadavg"));
        if (file.open(QIODevice::ReadOnly))
            readings << QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 3, 3).section(QLatin1Char('/'), 0, 0).toInt();
        QThread::msleep(20);
    }
    std::sort(readings.begin(), readings.end());
    return readings.isEmpty() ? 0 : readings.at(readings.size() / 2);
}

// The machine's load average over the last minute.
double oneMinuteLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0).toDouble() : 0;
}

QString resolved(const QString &path, const QString &assetFolder)
{
    return QFileInfo(path).isAbsolute() ? path : QDir(assetFolder).filePath(path);
}

} // namespace

class TestRecordRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFrameKeptAtItsCaptureTime();
    void everyDeliveredSampleKept();
    void flashesAndBeepsInStep();

private:
    QTemporaryDir m_folder;
    QString m_video;
    QString m_audio;
    QString m_parecFile;
    qint64 m_durationMs = 0;
    bool m_judgeFrames = false;
    int m_background = 0;
    bool m_judgePairs = false;
    int m_firstPainted = 0;
    int m_lastPainted = 0;
    QList<int> m_paintedValues;
    const QRect m_strip{0, 0, (kBits + 1) * kCell, kCell * 2};
};

void TestRecordRoad::initTestCase()
{
    CounterWindow window;
    QVERIFY(window.ready());
    FlashAndBeep beeps(&window);
    QVERIFY(beeps.ready());

    LayerManager layers;
    layers.setRecordFps(30);
    ZoomEventTracker tracker;
    tracker.initialize();
    AudioOutputDeviceListModel outputs;  // nothing chosen: the default sink
    AudioManager audio;
    QVERIFY(audio.initAudioCapture());
    audio.setAudioOutputDeviceListModel(&outputs);
    HistoryListModel history;
    history.setStoragePath(m_folder.filePath(QStringLiteral("history")));
    RecordController controller;
    wireRecordController(controller, layers, tracker, history, &audio, m_folder.filePath(QStringLiteral("out")));

    // The capture's ticks keep a grid from the start of its thread, which only its frames tell:
    // the counter is painted half a period after them once the first frame has come.
    std::atomic<qint64> firstCaptureNs{0};
    layers.setScreenCaptureFactory([&firstCaptureNs](QObject *owner) -> ScreenCapture * {
        auto *capture = new X11ScreenCapture(owner);
        QObject::connect(capture, &ScreenCapture::frameCaptured, capture, [&firstCaptureNs](FrameData *frame) {
            if (frame && frame->captureTimeNs() > 0 && firstCaptureNs.load() == 0)
                firstCaptureNs = frame->captureTimeNs();
        }, Qt::DirectConnection);
        return capture;
    });
    QVERIFY(layers.addScreenRegionLayer(0, m_strip.x(), m_strip.y(), m_strip.width(), m_strip.height(), QString(),
                                        QString(), QJSValue(), QJSValue()));
    // Until then the counter moves at any phase, so that the screen changes and frames come.
    window.start(TickThread::nowNs());
    QTRY_VERIFY(firstCaptureNs.load() > 0);
    const qint64 captureStart = firstCaptureNs.load();
    window.start(captureStart);
    const QString layerId = layers.layerListModel()->layerInfoAt(0)->layerId();

    // A beep every 15 frames from a second on, each 10 ms before a capture tick: the tick after
    // the flash is then the one that shows it, 10 ms after the beep began. The tone plays from
    // now on.
    const qint64 now = TickThread::nowNs();
    const qint64 firstTick = captureStart + ((now + 1000 * kMs - captureStart) / kPeriodNs + 1) * kPeriodNs;
    QList<qint64> beepTimes;
    for (qint64 at = firstTick; at < now + kRecordMs * kMs; at += 15 * kPeriodNs)
        beepTimes << at - 10 * kMs;
    beeps.start(beepTimes);
    QTRY_VERIFY(beeps.playing());

    m_parecFile = m_folder.filePath(QStringLiteral("parec.raw"));
    QProcess parec;
    parec.setStandardOutputFile(m_parecFile);
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--raw"),
                                          QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                                          QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    QVERIFY(parec.waitForStarted());

    // The load of the scenario: twice as many busy threads as cores, counting those of other
    // programs. The frames are judged wherever the capture's ticks (and the display) get their
    // real-time priority and other programs did not already load the machine beyond the
    // scenario; otherwise they are measured and printed.
    const int background = qMax(0, runnableThreads() - 1);
    m_background = background;
    m_judgeFrames = window.serverRealtime() && background <= BusyLoad::twicePerCore();
    // The flash and beep pairs depend on the sink's latency as the test's player reads it, which
    // a loaded machine makes unreliable: judged only where VELREC_JUDGE_ROAD_TIMING=1 asks for it
    // on a machine that was not busy already.
    m_judgePairs = qEnvironmentVariableIntValue("VELREC_JUDGE_ROAD_TIMING") && background <= BusyLoad::twicePerCore()
        && oneMinuteLoad() <= QThread::idealThreadCount();
    BusyLoad load(qMax(0, BusyLoad::twicePerCore() - background));
    QVERIFY(controller.startRecord(RecordController::RecordQuality_High, 30, QJSValue(), QJSValue()));
    m_firstPainted = window.painted();


    // The GUI thread is kept busy as well: 60 ms of work in every 100 ms.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kRecordMs) {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 60) {
        }
        QTest::qWait(40);
    }
    m_lastPainted = window.painted();
    m_paintedValues = window.paintedValues();
    QJSEngine engine;
    QJSValue onSuccess = engine.evaluate(QStringLiteral("var path; (function(p) { path = p; })"));
    controller.stopRecord(onSuccess, QJSValue());
    parec.terminate();
    QVERIFY(parec.waitForFinished(5000));

    RecordMetadata project;
    QVERIFY(project.load(engine.globalObject().property(QStringLiteral("path")).toString()));
    m_durationMs = project.duration;
    m_video = resolved(project.layerVideoPaths.value(layerId), project.assetPath());
    m_audio = resolved(project.audioPath, project.assetPath());
    QVERIFY2(QFileInfo::exists(m_video), qPrintable(m_video));
    QVERIFY2(QFileInfo::exists(m_audio), qPrintable(m_audio));
}

// At least 97 % of the counter's values reach the file, at steps of 33.3 +- 3 ms that only grow.
void TestRecordRoad::everyFrameKeptAtItsCaptureTime()
{
    const QList<double> times = videoPacketTimes(m_video);
    QVERIFY(times.size() > 30);
    QList<double> offStep;
    for (qsizetype i = 1; i < times.size(); ++i) {
        const double step = (times.at(i) - times.at(i - 1)) * 1000.0;
        QVERIFY2(step > 0, qPrintable(QStringLiteral("%1 s after %2 s").arg(times.at(i)).arg(times.at(i - 1))));
        if (std::fabs(step - 1000.0 / 30) > 3.0)
            offStep << step;
    }

    QSet<int> seen;
    for (const QByteArray &frame : decodeStrip(m_video, m_strip.size()))
        seen.insert(CounterWindow::read(frame, m_strip.width()));
    // The values at either end may lie partly outside the recording.
    int kept = 0;
    int expected = 0;
    for (const int value : std::as_const(m_paintedValues)) {
        if (value <= m_firstPainted || value >= m_lastPainted)
            continue;
        ++expected;
        kept += seen.contains(value) ? 1 : 0;
    }
    const double share = double(kept) / qMax(1, expected);
    qInfo().noquote() << QStringLiteral("kept %1 of %2 counter frames (%3 %), %4 stored, %5 steps off 33.3 +- 3 ms; "
                                        "%6 threads of other programs runnable at the start")
                             .arg(kept).arg(expected).arg(share * 100, 0, 'f', 1).arg(times.size()).arg(offStep.size())
                             .arg(m_background);
    if (!m_judgeFrames)
        QSKIP("frame timings measured, not judged (no real-time priority here, or a machine busier than the scenario)");
    QVERIFY2(share >= 0.97, qPrintable(QStringLiteral("%1 of %2 frames kept").arg(kept).arg(expected)));
    QVERIFY2(offStep.isEmpty(), qPrintable(QStringLiteral("%1 steps off 33.3 ms, first %2 ms")
                                               .arg(offStep.size()).arg(offStep.value(0))));
}

// No silence of our own making: every silent run over 2 ms has one at least as long in what
// parec recorded of the same monitor, and the sound lasts as long as the recording.
void TestRecordRoad::everyDeliveredSampleKept()
{
    const QVector<float> ours = MediaProbe::decodeAudioMono(m_audio);
    QFile file(m_parecFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QVector<float> theirs(raw.size() / 2);
    const auto *pcm = reinterpret_cast<const int16_t *>(raw.constData());
    for (qsizetype i = 0; i < theirs.size(); ++i)
        theirs[i] = pcm[i] / 32768.0f;
    // Before the first sound parec may have caught the sink starting.
    const QList<int> ourRuns = silentRuns(ours.mid(kRate / 10), kRate * 2 / 1000);
    const QList<int> theirRuns = silentRuns(theirs.mid(kRate / 10), kRate * 2 / 1000);
    qInfo().noquote() << QStringLiteral("silent runs over 2 ms: ours %1, parec %2").arg(ourRuns.size()).arg(theirRuns.size());
    const int ourLongest = ourRuns.isEmpty() ? 0 : *std::max_element(ourRuns.begin(), ourRuns.end());
    const int theirLongest = theirRuns.isEmpty() ? 0 : *std::max_element(theirRuns.begin(), theirRuns.end());
    QVERIFY2(ourRuns.size() <= theirRuns.size() && ourLongest <= theirLongest + kRate * 2 / 1000,
             qPrintable(QStringLiteral("ours: %1 runs, longest %2 ms; parec: %3 runs, longest %4 ms")
                            .arg(ourRuns.size()).arg(ourLongest * 1000.0 / kRate).arg(theirRuns.size())
                            .arg(theirLongest * 1000.0 / kRate)));

    const double audioEnd = streamEnd(m_audio, QStringLiteral("a"));
    QVERIFY2(std::fabs(audioEnd - m_durationMs / 1000.0) <= 0.2,
             qPrintable(QStringLiteral("audio %1 s, recording %2 s").arg(audioEnd).arg(m_durationMs / 1000.0)));
}

// Each beep lies within one frame of its flash in the files, and on average within 15 ms.
void TestRecordRoad::flashesAndBeepsInStep()
{
    const QList<double> times = videoPacketTimes(m_video);
    const QList<QByteArray> frames = decodeStrip(m_video, m_strip.size());
    QCOMPARE(frames.size(), times.size());
    QList<double> flashes;
    for (qsizetype i = 1; i < frames.size(); ++i) {
        if (CounterWindow::white(frames.at(i), m_strip.width(), kFlashCell)
            && !CounterWindow::white(frames.at(i - 1), m_strip.width(), kFlashCell))
            flashes << times.at(i);
    }
    const QVector<float> ours = MediaProbe::decodeAudioMono(m_audio);
    const int priming = MediaProbe::audioPrimingSamples(m_audio, kRate);
    QList<double> beeps;
    for (const int onset : beepOnsets(ours))
        beeps << double(onset - priming) / kRate;
    // Each beep with the flash nearest to it.
    double sum = 0;
    double worst = 0;
    QStringList offsets;
    for (const double beep : std::as_const(beeps)) {
        double offset = 1e9;
        for (const double flash : std::as_const(flashes))
            offset = std::fabs(beep - flash) < std::fabs(offset) ? beep - flash : offset;
        offsets << QString::number(offset * 1000.0, 'f', 1);
        sum += offset * 1000.0;
        worst = qMax(worst, std::fabs(offset * 1000.0));
    }
    qInfo().noquote() << "beep - flash (ms):" << offsets.join(QStringLiteral(", "));
    if (!m_judgePairs)
        QSKIP("pair timings measured, not judged (VELREC_JUDGE_ROAD_TIMING unset or a busy machine)");
    QVERIFY2(beeps.size() >= 10, qPrintable(QString::number(beeps.size())));
    QCOMPARE(flashes.size(), beeps.size());
    QVERIFY2(worst <= 33.0, qPrintable(offsets.join(QStringLiteral(", "))));
    QVERIFY2(std::fabs(sum / beeps.size()) <= 15.0, qPrintable(offsets.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestRecordRoad)
#include "tst_record_road.moc"
