// Picture and sound in step, as the viewer meets them: the editor plays a project whose picture
// turns white for one frame each second while its system sound beeps at the same time, into a
// preview item in a real window (xcb, llvmpipe) and a null sink of the test's own. A flash is the
// swap of the first window frame that reads back white; a beep is the onset of the 1 kHz burst in
// the sink's monitor, placed on the same monotonic clock by the record stream's latency.
#include "PlaybackView.h"
#include "ProjectFixture.h"
#include "../audio-capture/PulseTestKit.h"

#include "editing/OrvaneEditor.h"
#include "preview/Preview.h"
#include "preview/PreviewAudioFeed.h"
#include "preview/PreviewOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

using namespace VelRecTest;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point origin, Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - origin).count();
}

// A frame that reads back white after one that did not, with the preview's trouble so far.
struct Flash
{
    Clock::time_point swappedAt;
    int64_t troubles = 0; // periods lost by the render thread and sound skipped to catch up
    // The same, read again until kSoundSettleMs after the swap: sound that fell behind before
    // the flash's beep was heard is skipped (and counted) only after the swap.
    int64_t troublesAfter = 0;
    bool settled = false;
    bool windowOnTime = true; // the window's previous frame came at most two periods before
    double windowMs = -1; // from the preview handing the picture on to its swap
    int64_t decodeMs = -1; // the source time the picture was composed for
};

// A flash's beep is heard within tens of milliseconds of it, and sound that fell behind by
// then is caught up within a few device periods.
constexpr auto kSoundSettleMs = std::chrono::milliseconds(300);

// Swap times of the frames whose middle row reads back white, after a frame that did not.
class FlashProbe
{
public:
    FlashProbe(QQuickWindow *window, const Preview *preview)
        : m_preview(preview)
    {
        QObject::connect(window, &QQuickWindow::afterRendering, window, [this, window] { read(window); },
                         Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { swapped(); }, Qt::DirectConnection);
        if (preview) {
            QObject::connect(preview, &Preview::previewFrameReady, window, [this](const PreviewFrame &frame) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_handedAt = Clock::now();
                m_handedDecodeMs = frame.decodeMs;
            }, Qt::DirectConnection);
        }
    }
    std::vector<Flash> flashes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_flashes;
    }

private:
    void read(QQuickWindow *window)
    {
        QOpenGLContext *context = QOpenGLContext::currentContext();
        if (!context)
            return;
        const qreal dpr = window->effectiveDevicePixelRatio();
        const int width = int(window->width() * dpr);
        const int height = int(window->height() * dpr);
        // The middle row, across the picture but clear of the item's margins.
        std::vector<uchar> row(size_t(width) * 4);
        QOpenGLFunctions *gl = context->functions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
        gl->glReadPixels(0, height / 2, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        int white = 0;
        const int from = width / 8;
        const int to = width - width / 8;
        for (int x = from; x < to; ++x) {
            const uchar *p = &row[size_t(x) * 4];
            white += p[0] > 220 && p[1] > 220 && p[2] > 220 ? 1 : 0;
        }
        const bool isWhite = white * 10 >= (to - from) * 9;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_readHandedAt = m_handedAt;
            m_readDecodeMs = m_handedDecodeMs;
        }
        m_pendingFlash = isWhite && !m_lastWhite;
        m_lastWhite = isWhite;
    }
    void swapped()
    {
        const Clock::time_point now = Clock::now();
        const bool onTime = now - m_lastSwap <= std::chrono::milliseconds(67);
        m_lastSwap = now;
        const int64_t troubles = m_preview ? m_preview->overrunFrames() + m_preview->lateWakeups()
                                                 + m_preview->missingFrames()
                                                 + (m_preview->skippedAudioUs() > 0 ? m_preview->skippedAudioUs() / 1000 + 1 : 0)
                                           : 0;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_flashes.empty() && !m_flashes.back().settled) {
            Flash &last = m_flashes.back();
            last.troublesAfter = troubles;
            last.settled = now - last.swappedAt >= kSoundSettleMs;
        }
        if (!m_pendingFlash)
            return;
        m_pendingFlash = false;
        Flash flash;
        flash.swappedAt = now;
        flash.troubles = troubles;
        flash.troublesAfter = troubles;
        flash.windowOnTime = onTime;
        flash.windowMs = msSince(m_readHandedAt, now);
        flash.decodeMs = m_readDecodeMs;
        m_flashes.push_back(flash);
    }

    const Preview *m_preview;
    // Render thread only.
    bool m_lastWhite = false;
    bool m_pendingFlash = false;
    Clock::time_point m_lastSwap;
    Clock::time_point m_readHandedAt;
    int64_t m_readDecodeMs = -1;
    // The preview's thread, under the lock.
    Clock::time_point m_handedAt;
    int64_t m_handedDecodeMs = -1;
    std::mutex m_lock;
    std::vector<Flash> m_flashes;
};

// Records a sink's monitor in 10 ms fragments and keeps where its first sample lies on the
// monotonic clock: after each read, the next sample to read was captured `latency` ago.
class MonitorRecorder
{
public:
    bool start(const QString &monitor, QString *error)
    {
        const pa_sample_spec spec { PA_SAMPLE_S16LE, kRate, 1 };
        pa_buffer_attr attributes {};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = kRate / 100 * sizeof(int16_t);
        int code = 0;
        const QByteArray device = monitor.toUtf8();
        m_stream = pa_simple_new(nullptr, "tst-av-sync", PA_STREAM_RECORD, device.constData(), "monitor", &spec,
                                 nullptr, &attributes, &code);
        if (!m_stream) {
            *error = QString::fromUtf8(pa_strerror(code));
            return false;
        }
        m_running = true;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        if (m_stream)
            pa_simple_free(m_stream);
        m_stream = nullptr;
    }
    ~MonitorRecorder() { stop(); }

    std::vector<double> samples()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_samples;
    }
    // The capture time of sample 0: the median over every read, so that one late wake-up of
    // this thread does not move it.
    Clock::time_point firstSampleTime()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Clock::duration> anchors = m_anchors;
        if (anchors.empty())
            return {};
        std::nth_element(anchors.begin(), anchors.begin() + qsizetype(anchors.size() / 2), anchors.end());
        return Clock::time_point(anchors[anchors.size() / 2]);
    }

    static constexpr int kRate = 48000;

    // How far the readings' datings of sample 0 lie from their median (ms), from the 5th to the
    // 95th percentile: a wide spread would make the dating itself the question.
    QString datingSpread()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Clock::duration> anchors = m_anchors;
        if (anchors.empty())
            return QStringLiteral("none");
        std::sort(anchors.begin(), anchors.end());
        const auto at = [&anchors](double q) {
            return std::chrono::duration<double, std::milli>(anchors[size_t(q * double(anchors.size() - 1))]
                                                             - anchors[anchors.size() / 2])
                .count();
        };
        return QStringLiteral("%1 to %2").arg(at(0.05), 0, 'f', 1).arg(at(0.95), 0, 'f', 1);
    }

private:
    void run()
    {
        std::vector<int16_t> block(kRate / 100);
        while (m_running) {
            int code = 0;
            if (pa_simple_read(m_stream, block.data(), block.size() * sizeof(int16_t), &code) < 0)
                return;
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &code);
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(m_lock);
            for (int16_t s : block)
                m_samples.push_back(s / 32768.0);
            const auto nextSampleAge = std::chrono::microseconds(latency)
                                       + std::chrono::microseconds(qint64(m_samples.size()) * 1000000 / kRate);
            m_anchors.push_back((now - nextSampleAge).time_since_epoch());
        }
    }

    pa_simple *m_stream = nullptr;
    std::atomic<bool> m_running { false };
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<double> m_samples;
    std::vector<Clock::duration> m_anchors;
};

// Sample indexes where the 1 kHz burst starts: the first sample above half the loudest, after
// 300 ms below it (the steady tone under the burst stays below a third of the burst's peak).
std::vector<size_t> beepOnsets(const std::vector<double> &samples)
{
    double peak = 0.0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    std::vector<size_t> onsets;
    if (peak < 0.05)
        return onsets;
    const double threshold = peak / 2;
    const size_t quiet = MonitorRecorder::kRate * 3 / 10;
    size_t lastLoud = 0;
    bool any = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < threshold)
            continue;
        if (!any || i - lastLoud > quiet)
            onsets.push_back(i);
        lastLoud = i;
        any = true;
    }
    return onsets;
}

} // namespace

class TestPreviewAvSync : public QObject
{
    Q_OBJECT

private slots:
    void soundMeetsPicture_data();
    void soundMeetsPicture();
};

void TestPreviewAvSync::soundMeetsPicture_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("earliestMs"); // sound before picture is negative
    QTest::addColumn<double>("latestMs");
    // A frame of 30 fps plus a device period either way at normal speed; at another speed the
    // broadcast bounds for sound leading (45 ms) and lagging (125 ms).
    QTest::newRow("speed 1.0") << 1.0 << -45.0 << 45.0;
    QTest::newRow("speed 1.3") << 1.3 << -45.0 << 125.0;
}

void TestPreviewAvSync::soundMeetsPicture()
{
    QFETCH(double, speed);
    QFETCH(double, earliestMs);
    QFETCH(double, latestMs);
    constexpr int kPlayedMs = 21000; // of the timeline, so the drift is judged over 20 s

    PulseTestKit::PrivateSink sink(QStringLiteral("avsync"));
    QVERIFY(sink.isValid());
    // The preview opens its device on the default output; this sink becomes it for this process.
    qputenv("PULSE_SINK", sink.name().toUtf8());

    QTemporaryDir dir;
    ProjectFixtureOptions options;
    const int sourceMs = int(std::ceil((kPlayedMs + 3000) * speed));
    options.durationMs = sourceMs;
    options.screenSize = QSize(640, 360);
    options.camera = false;
    options.microphone = false;
    options.mouseTrack = false;
    options.noZooms = true;
    options.canvasPadding = 0;
    // Faster than real time the preview shows every 1.3th source frame: a one-frame flash
    // could be stepped over.
    options.flashFrames = speed > 1.0 ? 2 : 1;
    options.clips = { { 0, sourceMs, speed } };
    const GeneratedProject project = generateProject(dir.path(), options);
    QVERIFY2(project.ok, qPrintable(project.error));

    QQuickView view;
    PreviewOutput *item = showPlaybackView(view, QSize(640, 360));
    QVERIFY(item);
    OrvaneEditor editor;
    item->setOrvaneEditor(&editor);
    QVERIFY(editor.openProject(project.projectFile));
    QTRY_VERIFY_WITH_TIMEOUT(item->receivedFrames() > 0, 10000);
    Preview *preview = editor.preview();
    FlashProbe probe(&view, preview);

    MonitorRecorder monitor;
    QString error;
    QVERIFY2(monitor.start(sink.monitor(), &error), qPrintable(error));
    editor.togglePause();
    // Half a second beyond, so the sound of a flash shown just before the end has left the device
    // before the recording stops (the picture is composed ahead of the sound).
    QVERIFY(runEventLoopUntil(preview, &Preview::realTimeChanged,
                              [&] { return preview->currentTimelineMs() >= kPlayedMs + 500; }, kPlayedMs * 3));
    editor.togglePause();
    const PreviewAudioFeed *feed = preview->audioFeed();
    qInfo().noquote() << QStringLiteral("device latency %1 ms; sound skipped to meet the clock %2 ms; "
                                        "sound not decoded in time (played as silence) %3 ms")
                             .arg(preview->outputLatencyMs())
                             .arg(preview->skippedAudioUs() / 1000)
                             .arg(feed ? (feed->requestedSourceFrames() - feed->pulledSystemFrames()) / 48 : -1);
    monitor.stop();
    editor.closeProject();
    qunsetenv("PULSE_SINK");

    const Clock::time_point origin = monitor.firstSampleTime();
    const std::vector<size_t> onsets = beepOnsets(monitor.samples());
    const std::vector<Flash> flashes = probe.flashes();
    QVERIFY2(!flashes.empty(), "no white frame reached the window");
    QVERIFY2(!onsets.empty(), "no beep reached the sink");

    // Each flash with the beep nearest to it. Judged are the flashes of a second in which the
    // preview kept up (no period lost by the render thread, no sound skipped, up to the time the
    // flash's sound has settled) and shown by a window that kept its rhythm. How often a busy machine lets them keep up is capacity; how
    // far apart picture and sound are when they do is the preview's own doing.
    std::vector<double> flashMs;
    std::vector<double> offsets;
    std::vector<double> quantisedMs;
    QStringList table;
    for (size_t i = 0; i < flashes.size(); ++i) {
        const double v = msSince(origin, flashes[i].swappedAt);
        double best = 1e9;
        for (size_t onset : onsets) {
            const double a = onset * 1000.0 / MonitorRecorder::kRate;
            if (std::abs(a - v) < std::abs(best))
                best = a - v;
        }
        const bool judged = i > 0 && v >= 0 && flashes[i].windowOnTime
                            && flashes[i].settled && flashes[i].troublesAfter == flashes[i - 1].troubles;
        const int64_t decodeMs = flashes[i].decodeMs;
        const double quantised = decodeMs >= 0 ? double(decodeMs % options.flashPeriodMs) / speed : 0.0;
        const QString entry = QStringLiteral("%1/%2/%3")
                                  .arg(best, 0, 'f', 1)
                                  .arg(flashes[i].windowMs, 0, 'f', 0)
                                  .arg(quantised, 0, 'f', 0);
        table << (judged ? entry : QStringLiteral("(%1)").arg(entry));
        if (!judged)
            continue;
        // A picture shown without its sound (or sound without its picture) is a fault of its own.
        QVERIFY2(std::abs(best) < 500, qPrintable(QStringLiteral("flash at %1 ms without its beep; offsets %2")
                                                      .arg(v, 0, 'f', 0).arg(table.join(QStringLiteral(" ")))));
        flashMs.push_back(v);
        offsets.push_back(best);
        // The picture shows a flash at the first composition past its time, up to a frame later:
        // at another speed than 1.0 that lateness ramps from flash to flash (a saw-tooth), which
        // a line through a few judged flashes would take for drift.
        quantisedMs.push_back(quantised);
    }
    const QString summary = QStringLiteral("%1 flashes (%2 judged), %3 beeps; sound minus picture / picture handed on to "
                                           "its swap / composed past the flash (ms): %4; the monitor's datings within %5 ms")
                                .arg(flashes.size()).arg(offsets.size()).arg(onsets.size())
                                .arg(table.join(QStringLiteral(" ")), monitor.datingSpread());
    qInfo().noquote() << summary;
    if (offsets.size() < 5)
        QSKIP(qPrintable(QStringLiteral("the machine was too busy to judge: ") + summary));
    for (double offset : offsets)
        QVERIFY2(offset >= earliestMs && offset <= latestMs, qPrintable(summary));

    // Drift: the straight line through the judged offsets, each without its frame quantisation
    // (how far past the flash the picture was composed), over 20 s; the line needs flashes over
    // most of the run.
    if (offsets.size() < 10 || flashMs.back() - flashMs.front() < 12000) {
        qInfo().noquote() << "drift not judged: too few flashes in seconds the preview kept up";
        return;
    }
    const auto slopeOver20s = [&flashMs](const std::vector<double> &y) {
        const double n = double(y.size());
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < y.size(); ++i) {
            sx += flashMs[i];
            sy += y[i];
            sxx += flashMs[i] * flashMs[i];
            sxy += flashMs[i] * y[i];
        }
        return (n * sxy - sx * sy) / (n * sxx - sx * sx) * 20000.0;
    };
    std::vector<double> unquantised(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        unquantised[i] = offsets[i] + quantisedMs[i];
    const double drift = slopeOver20s(unquantised);
    qInfo().noquote() << QStringLiteral("drift over 20 s: %1 ms (%2 ms with the frame quantisation)")
                             .arg(drift, 0, 'f', 1)
                             .arg(slopeOver20s(offsets), 0, 'f', 1);
    QVERIFY2(std::abs(drift) <= 20.0, qPrintable(QStringLiteral("drift %1 ms; %2").arg(drift).arg(summary)));
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestPreviewAvSync test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preview_av_sync.moc"
