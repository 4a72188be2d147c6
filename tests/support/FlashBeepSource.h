#pragma once

// A picture and sound source whose timing is known, for the recording tests and benchmarks: a
// 30 Hz frame counter drawn in binary on an override-redirect window, and a tone with loud beeps
// whose flash square is painted when each beep's first sample plays. The helpers read both back
// from the recorded files.
#include "frames/FrameData.h"
#include "layers/LayerManager.h"
#include "platform/linux/TickThread.h"
#include "screen/X11ScreenCapture.h"

#include "../encoders/MediaProbe.h"

#include <QList>
#include <QMap>
#include <QSize>

#include <pthread.h>
#include <pulse/simple.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace FlashBeep {

inline constexpr int kBits = 12;
inline constexpr int kCell = 32;  // one bit: a kCell x kCell square, black or white
inline constexpr int kFlashCell = kBits;  // the square after the counter's bits
inline constexpr qint64 kMs = 1000000;
inline constexpr qint64 kPeriodNs = 1000000000LL / 30;
inline constexpr int kRate = 48000;


// The test's own picture and sound must come on time for the recording to be judged by them:
// their threads run at real-time priority where the system allows it.
// The capture's ticks keep a grid from the start of its thread, which only its frames tell:
// screen layers of `layers` capture through X11 and the first frame's capture time is kept.
inline void watchFirstCapture(LayerManager &layers, std::atomic<qint64> &firstCaptureNs)
{
    layers.setScreenCaptureFactory([&firstCaptureNs](QObject *owner) -> ScreenCapture * {
        auto *capture = new X11ScreenCapture(owner);
        QObject::connect(capture, &ScreenCapture::frameCaptured, capture, [&firstCaptureNs](FrameData *frame) {
            if (frame && frame->captureTimeNs() > 0 && firstCaptureNs.load() == 0)
                firstCaptureNs = frame->captureTimeNs();
        }, Qt::DirectConnection);
        return capture;
    });
}

inline void preferRealtime()
{
    sched_param param{};
    param.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// The process at the other end of a local socket, or 0.
inline pid_t peerPid(int socketFd)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0)
        return 0;
    return peer.pid;
}

// Raises the process at the other end of a local socket to real-time priority where allowed:
// servers whose timing is part of the test's source (the display, the sound server).
inline bool raisePeer(int socketFd)
{
    const pid_t pid = peerPid(socketFd);
    if (pid <= 0)
        return false;
    sched_param param{};
    param.sched_priority = 1;
    return sched_setscheduler(pid, SCHED_FIFO, &param) == 0;
}

inline void sleepUntil(qint64 monotonicNs)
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
        m_serverRealtime = raisePeer(xcb_get_file_descriptor(m_c));
        m_serverPid = peerPid(xcb_get_file_descriptor(m_c));
    }
    ~CounterWindow()
    {
        m_ticks.stop();
        xcb_disconnect(m_c);
    }
    bool ready() const { return m_window != 0 && !xcb_connection_has_error(m_c); }
    // The system granted real-time priority, to the display as to the capture's ticks.
    bool serverRealtime() const { return m_serverRealtime; }
    pid_t serverPid() const { return m_serverPid; }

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
    pid_t m_serverPid = 0;
    TickThread m_ticks;
    std::atomic<int> m_painted{-1};
    mutable std::mutex m_mutex;
    QList<int> m_values;  // guarded by m_mutex
};

// Plays a quiet 440 Hz tone with loud 3 kHz beeps into the default sink and paints the window's
// flash at the moment each beep's first sample plays, as the stream's reported latency says.
// That moment is estimated again at every write until it comes: a stream that ran dry and waits
// to refill plays its next sound later than a reading before the refill says.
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
        // libpulse's own thread, which takes the server's requests for more sound, is made here
        // and inherits this thread's scheduling: made at real-time priority (where allowed) it
        // keeps the stream fed under load as the player thread does.
        std::thread([&] {
            preferRealtime();
            int error = 0;
            m_stream = pa_simple_new(nullptr, "flash and beep source", PA_STREAM_PLAYBACK, nullptr, "flash and beep",
                                     &spec, nullptr, &attr, &error);
        }).join();
        // The sound server's main thread asks its clients for sound; late, the tone runs dry.
        QByteArray path = qgetenv("PULSE_SERVER");
        path = path.startsWith("unix:") ? path.mid(5) : qgetenv("XDG_RUNTIME_DIR") + "/pulse/native";
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd >= 0 && size_t(path.size()) < sizeof(address.sun_path)) {
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
                m_serverRealtime = raisePeer(fd);
        }
        if (fd >= 0)
            ::close(fd);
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
    // The sound server runs at real-time priority, as the test's own player does.
    bool serverRealtime() const { return m_serverRealtime; }
    // The largest change of a beep's estimated play time after it was written, in ns.
    qint64 largestCorrectionNs() const { return m_largestCorrection.load(); }
    // Each flash shown: when its beep was to play, as the stream said last, and when the X server
    // had painted the flash (CLOCK_MONOTONIC ns).
    struct Shown
    {
        qint64 beepPlaysNs;
        qint64 paintedNs;
    };
    QList<Shown> shown() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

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
                    // The estimate may still move while the beep waits in the stream.
                    for (;;) {
                        plays = m_playsAt.value(at);
                        const qint64 now = TickThread::nowNs();
                        if (m_stop || now >= plays)
                            break;
                        m_scheduled.wait_for(lock, std::chrono::nanoseconds(qMin(plays - now, 2 * kMs)));
                    }
                    m_flashedAt.insert(at, plays);
                }
                if (m_stop)
                    return;
                m_window->flash(true);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_shown << Shown{plays, TickThread::nowNs()};
                }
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
        QMap<qint64, qint64> pending;  // beep as asked -> its first sample in the stream
        while (!m_stop) {
            int error = 0;
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            // The first sample of this chunk plays once everything written before it has.
            const qint64 chunkStart = TickThread::nowNs() + qint64(latency) * 1000;
            if (!pending.isEmpty()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (auto it = pending.begin(); it != pending.end();) {
                    if (m_flashedAt.contains(it.key())) {
                        it = pending.erase(it);
                        continue;
                    }
                    const qint64 plays = chunkStart - (written - it.value()) * 1000000000LL / kRate;
                    const qint64 change = std::abs(plays - m_playsAt.value(it.key()));
                    if (change > m_largestCorrection.load())
                        m_largestCorrection = change;
                    m_playsAt.insert(it.key(), plays);
                    ++it;
                }
            }
            m_scheduled.notify_all();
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
                    pending.insert(due, written - kChunk + from);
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
    QMap<qint64, qint64> m_flashedAt;  // beep as asked -> the time its flash was painted for; same
    QList<Shown> m_shown;  // same
    std::atomic<qint64> m_largestCorrection{0};
    bool m_serverRealtime = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_scheduled;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_playing{false};
    std::thread m_player;
    std::thread m_flasher;
};

// The gray pixels of the top strip of every stored frame.
inline QList<QByteArray> decodeStrip(const QString &path, const QSize &strip)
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


// Where each beep begins, in samples: a jump of the third difference, which the 3 kHz beep
// makes (0.03 at its level) and lower tones hardly do (a 1.1 kHz tone at half scale 0.0015), held
// for a millisecond (a quarter of its samples), after at least 200 ms without one. A single
// sample dropped or repeated in a loud low tone jumps as far for three samples only: taken for
// onsets, such clicks hid the beeps that followed them and stood in for them early.
inline QList<int> beepOnsets(const QVector<float> &samples)
{
    constexpr int kWindow = kRate / 1000;
    constexpr int kHeld = kWindow / 4;
    const auto loud = [&](int i) {
        const float third = samples.at(i) - 3 * samples.at(i - 1) + 3 * samples.at(i - 2) - samples.at(i - 3);
        return std::fabs(third) >= 0.012f;
    };
    QList<int> onsets;
    int last = -kRate;
    int held = 0;  // loud samples in [i, i + kWindow)
    for (int i = 3; i < samples.size(); ++i) {
        if (i == 3) {
            for (int k = 3; k < qMin<int>(int(samples.size()), 3 + kWindow); ++k)
                held += loud(k) ? 1 : 0;
        } else {
            held -= loud(i - 1) ? 1 : 0;
            if (i + kWindow - 1 < samples.size())
                held += loud(i + kWindow - 1) ? 1 : 0;
        }
        if (!loud(i) || held < kHeld)
            continue;
        if (i - last > kRate / 5) {
            // The beep never falls quiet for four samples: a click just before it does.
            int start = i;
            int quiet = 0;
            for (int k = i; k < qMin<int>(int(samples.size()), i + kWindow); ++k) {
                quiet = loud(k) ? 0 : quiet + 1;
                if (quiet >= 4)
                    start = k + 1;
            }
            onsets << start;
        }
        last = i;
    }
    return onsets;
}

struct Pairs
{
    QList<double> offsets;    // beep minus its flash, in seconds, one per paired beep
    QList<double> beepTimes;  // where each paired beep begins in the audio, in seconds
    int flashes = 0;
    // Beeps and flashes with no partner within half the beeps' spacing, in the middle of the
    // recording and at its ends (where the partner may lie outside the other file).
    QList<double> lonelyBeeps;
    QList<double> lonelyFlashes;
    int lonelyAtEnds = 0;
    // Flashes first seen after a gap in the stored frames, or lost in one: they came somewhere
    // in the gap, so their pairs say nothing of the stamps (the frames' own check covers gaps).
    int afterGap = 0;
    // Every beep found in the audio and every flash in the video, paired or not, in seconds.
    QList<double> allBeeps;
    QList<double> allFlashes;
};

// Each beep of the recorded files with its flash: the first stored frame whose flash square
// turned white, within half of `spacing` (the time between beeps) of the beep. `strip` is the
// top-left part of the video that holds the window.
inline Pairs pairOffsets(const QString &video, const QString &audio, const QSize &strip, double spacing = 0.5)
{
    const QJsonArray packets = MediaProbe::probe(video, QStringLiteral("v"), QStringLiteral("packet=pts_time"))
                                   .value(QStringLiteral("packets")).toArray();
    QList<double> times;
    for (const QJsonValue &packet : packets)
        times << packet.toObject().value(QStringLiteral("pts_time")).toString().toDouble();
    std::sort(times.begin(), times.end());
    const QList<QByteArray> frames = decodeStrip(video, strip);
    struct Flash
    {
        double at;
        bool afterGap;
        bool paired = false;
    };
    QList<Flash> flashes;
    for (qsizetype i = 1; i < qMin(frames.size(), times.size()); ++i) {
        if (CounterWindow::white(frames.at(i), strip.width(), kFlashCell)
            && !CounterWindow::white(frames.at(i - 1), strip.width(), kFlashCell))
            flashes << Flash{times.at(i), times.at(i) - times.at(i - 1) > 1.5 / 30};
    }
    const QVector<float> sound = MediaProbe::decodeAudioMono(audio);
    const int priming = MediaProbe::audioPrimingSamples(audio, kRate);
    const double end = qMax(times.isEmpty() ? 0.0 : times.last(), double(sound.size() - priming) / kRate);
    const auto atAnEnd = [&](double t) { return t < spacing || t > end - spacing; };
    // Whether stored frames leave a gap while a flash for a beep at `t` would show (150 ms).
    const auto inAGap = [&](double t) {
        for (qsizetype i = 1; i < times.size(); ++i) {
            if (times.at(i) > t - 0.05 && times.at(i - 1) < t + 0.2 && times.at(i) - times.at(i - 1) > 1.5 / 30)
                return true;
        }
        return false;
    };
    Pairs pairs;
    pairs.flashes = int(flashes.size());
    for (const Flash &flash : std::as_const(flashes))
        pairs.allFlashes << flash.at;
    for (const int onset : beepOnsets(sound)) {
        const double beep = double(onset - priming) / kRate;
        pairs.allBeeps << beep;
        Flash *nearest = nullptr;
        for (Flash &flash : flashes) {
            if (!nearest || std::fabs(beep - flash.at) < std::fabs(beep - nearest->at))
                nearest = &flash;
        }
        if (!nearest || std::fabs(beep - nearest->at) > spacing / 2) {
            if (atAnEnd(beep))
                ++pairs.lonelyAtEnds;
            else if (inAGap(beep))
                ++pairs.afterGap;
            else
                pairs.lonelyBeeps << beep;
            continue;
        }
        nearest->paired = true;
        if (nearest->afterGap) {
            ++pairs.afterGap;
            continue;
        }
        pairs.offsets << beep - nearest->at;
        pairs.beepTimes << beep;
    }
    for (const Flash &flash : std::as_const(flashes)) {
        if (flash.paired)
            continue;
        if (atAnEnd(flash.at))
            ++pairs.lonelyAtEnds;
        else
            pairs.lonelyFlashes << flash.at;
    }
    return pairs;
}

} // namespace FlashBeep
