// Tempo change at constant pitch (SoundTouch, float build behind 16-bit samples) and the audio
// device that pulls the preview's sound (miniaudio on PulseAudio, and on its null back-end).
#include "RunQueueWait.h"

#include "playback/AudioPlayer.h"
#include "playback/AudioStretch.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

constexpr int kRate = 48000;

std::vector<int16_t> tone(double hz, double seconds, int channels = 2, double amplitude = 0.5)
{
    const int frames = int(seconds * kRate);
    std::vector<int16_t> samples(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / kRate)));
        for (int c = 0; c < channels; ++c)
            samples[size_t(i) * size_t(channels) + size_t(c)] = v;
    }
    return samples;
}

// Frequency of the left channel from its upward zero crossings over the middle of the signal.
double frequency(const std::vector<int16_t> &interleaved, int channels)
{
    const size_t frames = interleaved.size() / size_t(channels);
    const size_t from = frames / 4, to = frames * 3 / 4;
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (interleaved[(i - 1) * channels] < 0 && interleaved[i * channels] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? double(crossings - 1) * kRate / double(last - first) : 0.0;
}

// Everything the stretcher gives for `input` at `tempo`, fed in blocks of 1024 frames and flushed.
std::vector<int16_t> stretchAll(AudioStretch &stretch, const std::vector<int16_t> &input, double tempo)
{
    stretch.setSampleRate(kRate);
    stretch.setChannels(2);
    stretch.setTempo(tempo);
    std::vector<int16_t> out;
    std::vector<int16_t> block(4096 * 2);
    auto takeAll = [&] {
        while (int n = stretch.take(block.data(), 4096))
            out.insert(out.end(), block.begin(), block.begin() + n * 2);
    };
    for (size_t at = 0; at < input.size(); at += 1024 * 2) {
        const int frames = int(std::min<size_t>(1024, (input.size() - at) / 2));
        stretch.feed(frames, input.data() + at);
        takeAll();
    }
    stretch.flush();
    takeAll();
    return out;
}

} // namespace

class TestAudioStretch : public QObject
{
    Q_OBJECT

private slots:
    void tempoChangesLengthNotPitch_data()
    {
        QTest::addColumn<double>("tempo");
        QTest::newRow("twice as fast") << 2.0;
        QTest::newRow("half speed") << 0.5;
        QTest::newRow("slightly faster") << 1.25;
    }
    void tempoChangesLengthNotPitch()
    {
        QFETCH(double, tempo);
        AudioStretch stretch;
        const std::vector<int16_t> input = tone(1000.0, 2.0);
        const std::vector<int16_t> out = stretchAll(stretch, input, tempo);
        const double expectedFrames = 2.0 * kRate / tempo;
        const double frames = double(out.size()) / 2.0;
        QVERIFY2(std::abs(frames - expectedFrames) < expectedFrames * 0.03,
                 qPrintable(QStringLiteral("%1 frames, expected %2").arg(frames).arg(expectedFrames)));
        const double hz = frequency(out, 2);
        QVERIFY2(std::abs(hz - 1000.0) < 10.0, qPrintable(QStringLiteral("%1 Hz").arg(hz)));
    }

    void unitTempoPassesThrough_data()
    {
        QTest::addColumn<double>("tempo");
        QTest::newRow("1.0") << 1.0;
        QTest::newRow("1.0005 counts as 1") << 1.0005;
    }
    void unitTempoPassesThrough()
    {
        QFETCH(double, tempo);
        AudioStretch stretch;
        stretch.setTempo(tempo);
        const std::vector<int16_t> input = tone(440.0, 0.1);
        std::vector<int16_t> output(input.size() + 200, 7);
        const int frames = int(input.size() / 2);
        QCOMPARE(stretch.process(frames, input.data(), output.data(), frames + 100), frames);
        QVERIFY(std::equal(input.begin(), input.end(), output.begin()));
        QCOMPARE(output[input.size()], int16_t(7));  // nothing written past what was copied
        QCOMPARE(stretch.bufferedFrames(), 0);
    }

    // process always hands out the frames asked for; what is not ready yet is silence.
    void processFillsWithSilence()
    {
        AudioStretch stretch;
        stretch.setSampleRate(kRate);
        stretch.setTempo(1.002);  // beyond the pass-through margin: SoundTouch runs
        QCOMPARE(stretch.tempo(), 1.002);
        const std::vector<int16_t> input = tone(1000.0, 1024.0 / kRate);
        std::vector<int16_t> output(2048, 7);
        QCOMPARE(stretch.process(1024, input.data(), output.data(), 1024), 1024);
        // SoundTouch holds back its first window, so the end of this first output is silence.
        QCOMPARE(output[2046], int16_t(0));
        QCOMPARE(output[2047], int16_t(0));
        stretch.setTempo(1.0025);  // within 0.001: ignored
        QCOMPARE(stretch.tempo(), 1.002);
    }

    void clearDropsEverythingOld()
    {
        AudioStretch stretch;
        stretch.setSampleRate(kRate);
        stretch.setTempo(2.0);
        const std::vector<int16_t> loud = tone(1000.0, 0.5, 2, 0.9);
        std::vector<int16_t> sink(loud.size());
        stretch.process(int(loud.size() / 2), loud.data(), sink.data(), 256);
        QVERIFY(stretch.bufferedFrames() > 0);
        stretch.clear();
        QCOMPARE(stretch.bufferedFrames(), 0);
        const std::vector<int16_t> silence(48000 * 2, 0);
        std::vector<int16_t> out(silence.size(), 1);
        QCOMPARE(stretch.process(48000, silence.data(), out.data(), 48000), 48000);
        stretch.flush();
        std::vector<int16_t> rest(96000, 1);
        const int n = stretch.take(rest.data(), 48000);
        for (int16_t v : out)
            QCOMPARE(v, int16_t(0));
        for (int i = 0; i < n * 2; ++i)
            QCOMPARE(rest[size_t(i)], int16_t(0));
    }

    void playerPullsAtItsPeriod_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("pulseaudio") << int(AudioPlayerBackend::PulseAudio);
        QTest::newRow("null") << int(AudioPlayerBackend::Null);
    }
    // The device asks for about one second of sound per second, in periods of its own size.
    void playerPullsAtItsPeriod()
    {
        QFETCH(int, backend);
        std::atomic<qint64> frames{0};
        std::atomic<int> calls{0};
        std::atomic<qint64> waitNs{0};
        RunQueueWait::Chain chain;  // device thread only
        std::mutex lock;
        std::vector<uint32_t> sizes;
        AudioPlayerConfig config;
        config.sampleFormat = AV_SAMPLE_FMT_S16;
        config.channels = 2;
        config.sampleRate = kRate;
        config.backend = AudioPlayerBackend(backend);
        config.callback = [&](void *output, uint32_t count) {
            auto *samples = static_cast<int16_t *>(output);
            for (uint32_t i = 0; i < count * 2; ++i)
                samples[i] = int16_t((i % 64) * 100);
            frames += count;
            ++calls;
            if (backend == int(AudioPlayerBackend::PulseAudio))
                waitNs = chain.nowNs();
            std::lock_guard<std::mutex> guard(lock);
            sizes.push_back(count);
        };
        AudioPlayer player;
        QVERIFY(player.init(config));
        QVERIFY(player.periodFrames() > 0);
        QCOMPARE(player.sampleRate(), kRate);
        QCOMPARE(calls.load(), 0);  // not started yet
        QVERIFY(player.start());
        QTest::qWait(300);  // the device fills its first buffers at once; measure after that
        const qint64 startFrames = frames.load();
        const qint64 startWaitNs = waitNs.load();
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(1500);  // real time on purpose: the pull rate over it is the measure
        const double seconds = timer.elapsed() / 1000.0;
        const double rate = double(frames.load() - startFrames) / seconds;
        // Never faster than the clock. Slower only by the time the sound's way (the sound
        // server's threads and the device's) stood ready without a processor: the server's
        // stream underruns then and waits for its buffer again, which a loaded machine causes.
        const double waited = std::min(seconds, double(waitNs.load() - startWaitNs) / 1e9);
        const QString figures = QStringLiteral("%1 frames/s; the sound's way waited %2 s for a processor in %3 s")
                                    .arg(rate).arg(waited).arg(seconds);
        QVERIFY2(rate < kRate * 1.3, qPrintable(figures));
        QVERIFY2(rate * seconds > kRate * 0.7 * (seconds - waited), qPrintable(figures));
        {
            std::lock_guard<std::mutex> guard(lock);
            QVERIFY(sizes.size() > 5);
            for (uint32_t size : sizes)
                QVERIFY2(size <= player.periodFrames() * 4, qPrintable(QString::number(size)));
        }
        player.stop();
        const int stoppedAt = calls.load();
        QTest::qWait(200);  // on purpose: nothing may be pulled after the stop
        QCOMPARE(calls.load(), stoppedAt);
    }

    void unsupportedFormatStillOpens()
    {
        AudioPlayerConfig config;
        config.sampleFormat = AV_SAMPLE_FMT_DBL;
        config.backend = AudioPlayerBackend::Null;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("不支持的采样格式.*dbl")));
        AudioPlayer player;
        QVERIFY(player.init(config));
    }
};

QTEST_GUILESS_MAIN(TestAudioStretch)
#include "tst_audio_stretch.moc"
