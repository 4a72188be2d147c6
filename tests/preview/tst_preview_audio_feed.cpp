// The preview's sound per device period: how many source frames a period takes at a clip's
// speed (exactly, over any number of periods), the saturating mix and the mute switches, on real
// decoders of generated files.
#include "FfmpegTool.h"
#include "TestWait.h"

#include "playback/AudioDecoder.h"
#include "preview/AudioClockSync.h"
#include "preview/PreviewAudioFeed.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <vector>

using namespace VelRecTest;

class TestPreviewAudioFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sourceFramesPerPeriod_data();
    void sourceFramesPerPeriod();
    void saturatingMix_data();
    void saturatingMix();
    void mixesAndMutesRealDecoders_data();
    void mixesAndMutesRealDecoders();
    void doubleSpeedPullsTwicePerPeriod();
    void soundStaysInPlace_data();
    void soundStaysInPlace();
    void soundKeptOnTheClock_data();
    void soundKeptOnTheClock();

private:
    QString constantWav(const QString &name, int value);
    QString rampWav();
    QTemporaryDir m_dir;
};

void TestPreviewAudioFeed::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestPreviewAudioFeed::constantWav(const QString &name, int value)
{
    const QString path = m_dir.filePath(name);
    QString error;
    const QString expr = QStringLiteral("%1/32768").arg(value);
    if (!runFfmpeg({ "-f", "lavfi", "-i",
                     QStringLiteral("aevalsrc=%1|%1:s=48000:d=5").arg(expr), "-c:a", "pcm_s16le", path },
                   &error))
        qWarning() << error;
    return path;
}

// Every sample says where it lies: sample n holds n mod 30000, on both channels.
QString TestPreviewAudioFeed::rampWav()
{
    const QString path = m_dir.filePath(QStringLiteral("ramp.wav"));
    if (QFile::exists(path))
        return path;
    QString error;
    if (!runFfmpeg({ "-f", "lavfi", "-i", "aevalsrc=mod(n\\,30000)/32768|mod(n\\,30000)/32768:s=48000:d=5", "-c:a",
                     "pcm_s16le", path },
                   &error))
        qWarning() << error;
    return path;
}

namespace {

// Waits until the decoder holds at least `frames` sample frames ready to pull.
bool waitForDecoded(AudioDecoder &decoder, int64_t frames)
{
    return waitFor([&] {
        std::lock_guard<std::mutex> guard(decoder.lock);
        int64_t held = 0;
        for (uint32_t i = 0; i < decoder.frames.size(); ++i) {
            const FrameWrapper queued = decoder.frames.at(i);
            if (!queued.isEmpty())
                held += queued.frame->nb_samples;
        }
        return held >= frames;
    });
}

} // namespace

void TestPreviewAudioFeed::sourceFramesPerPeriod_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("periods");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("normal speed") << 1.0 << 1000 << qint64(480000);
    QTest::newRow("double speed, 3840 bytes a period") << 2.0 << 1 << qint64(960);
    QTest::newRow("1.33 over 1000 periods") << 1.33 << 1000 << qint64(638400);
    QTest::newRow("0.7 over 999 periods") << 0.7 << 999 << qint64(335664);
    QTest::newRow("7.77 over 500 periods") << 7.77 << 500 << qint64(1864800);
}

void TestPreviewAudioFeed::sourceFramesPerPeriod()
{
    QFETCH(double, speed);
    QFETCH(int, periods);
    QFETCH(qint64, expected);
    PreviewAudioFeed feed(48000, 2);
    qint64 total = 0;
    for (int i = 0; i < periods; ++i)
        total += feed.sourceFramesFor(480, speed);
    // Whole sample frames only, and the fractions add up instead of being lost every period.
    QVERIFY2(std::llabs(total - expected) <= 1, qPrintable(QString::number(total)));
}

void TestPreviewAudioFeed::saturatingMix_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("sum");
    QTest::newRow("clips high") << 30000 << 10000 << 32767;
    QTest::newRow("clips low") << -30000 << -10000 << -32768;
    QTest::newRow("plain sum") << 1000 << -250 << 750;
}

void TestPreviewAudioFeed::saturatingMix()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, sum);
    int16_t into[2] = { int16_t(a), int16_t(b) };
    const int16_t add[2] = { int16_t(b), int16_t(a) };
    PreviewAudioFeed::mixSaturating(into, add, 2);
    QCOMPARE(int(into[0]), sum);
    QCOMPARE(int(into[1]), sum);
}

void TestPreviewAudioFeed::mixesAndMutesRealDecoders_data()
{
    QTest::addColumn<bool>("muteSystem");
    QTest::addColumn<bool>("muteMicrophone");
    QTest::addColumn<int>("expected");
    QTest::newRow("both") << false << false << 32767;
    QTest::newRow("system muted") << true << false << 10000;
    QTest::newRow("microphone muted") << false << true << 30000;
    QTest::newRow("both muted") << true << true << 0;
}

void TestPreviewAudioFeed::mixesAndMutesRealDecoders()
{
    QFETCH(bool, muteSystem);
    QFETCH(bool, muteMicrophone);
    QFETCH(int, expected);
    AudioDecoder system;
    AudioDecoder microphone;
    QVERIFY(system.open(constantWav("system.wav", 30000)));
    QVERIFY(microphone.open(constantWav("microphone.wav", 10000)));
    system.start();
    microphone.start();
    const auto ready = [](AudioDecoder &d) {
        std::lock_guard<std::mutex> guard(d.lock);
        return d.frames.size() >= 10;
    };
    QVERIFY(waitFor([&] { return ready(system) && ready(microphone); }));

    PreviewAudioFeed feed(48000, 2);
    PreviewAudioFeed::Sources sources { &system, &microphone, muteSystem, muteMicrophone };
    std::vector<int16_t> out(480 * 2, 1234);
    for (int period = 0; period < 20; ++period) {
        feed.fill(out.data(), 480, 1.0, sources);
        for (int16_t s : out)
            QCOMPARE(int(s), expected);
    }
    // A muted source keeps its place in time: it is read all the same.
    QCOMPARE(feed.pulledSystemFrames(), 20 * 480);
    QCOMPARE(feed.pulledMicrophoneFrames(), 20 * 480);
}

void TestPreviewAudioFeed::doubleSpeedPullsTwicePerPeriod()
{
    AudioDecoder system;
    QVERIFY(system.open(constantWav("system2.wav", 20000)));
    system.start();
    // Everything the periods below take is decoded first: sound not decoded in time is not
    // pulled but played as silence (a busy machine's decoder falls that far behind).
    QVERIFY(waitForDecoded(system, 51 * 960));
    PreviewAudioFeed feed(48000, 2);
    PreviewAudioFeed::Sources sources { &system, nullptr, false, false };
    std::vector<int16_t> out(480 * 2);
    feed.fill(out.data(), 480, 2.0, sources);
    QVERIFY(feed.hasStretch());
    // 480 output frames at speed 2: 960 source frames, 3840 bytes of 16-bit stereo.
    QCOMPARE(feed.requestedSourceFrames(), 960);
    QCOMPARE(feed.pulledSystemFrames(), 960);
    for (int i = 1; i < 50; ++i)
        feed.fill(out.data(), 480, 2.0, sources);
    QCOMPARE(feed.pulledSystemFrames(), 50 * 960);
    // Once the stretcher has started, the output carries the source level (not silence).
    int loud = 0;
    for (int16_t s : out)
        loud += std::abs(int(s)) > 10000 ? 1 : 0;
    QVERIFY2(loud > 400, qPrintable(QString::number(loud)));
    // A seek told from another thread empties the stretcher before the next period; the
    // feed then reads from the place sought (here where it was already).
    feed.requestSeek(1000);
    feed.fill(out.data(), 480, 2.0, sources);
    QCOMPARE(feed.pulledSystemFrames(), 51 * 960);
}

// Sound goes out at its place in time: a period the decoder had nothing for yet stays silent
// and its sound is not played late, and after a seek the frames the decoder had queued before
// it are played at most once, whether or not it has flushed them yet.
void TestPreviewAudioFeed::soundStaysInPlace_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("decoder started three periods late") << QStringLiteral("late start");
    QTest::newRow("resume, the queue flushed before the next period") << QStringLiteral("flushed");
    QTest::newRow("resume, the decoder not at the seek yet") << QStringLiteral("not flushed");
}

void TestPreviewAudioFeed::soundStaysInPlace()
{
    QFETCH(QString, situation);
    AudioDecoder system;
    QVERIFY(system.open(rampWav()));
    PreviewAudioFeed feed(48000, 2);
    PreviewAudioFeed::Sources sources { &system, nullptr, false, false };
    std::vector<int16_t> out(480 * 2);
    // The period holds the source's sample frames from `start` on.
    const auto startsAt = [&](int start) {
        for (size_t i = 0; i < 480; ++i) {
            if (out[2 * i] != start + int(i) || out[2 * i + 1] != start + int(i))
                return false;
        }
        return true;
    };
    const auto firstSample = [&] { return QStringLiteral("starts at %1").arg(out[0]); };
    // The decoder has served the seek to 100 ms: its queue starts there (the frames before it
    // start at multiples of 1024 sample frames).
    const auto flushed = [&] {
        return waitFor([&] {
            std::lock_guard<std::mutex> guard(system.lock);
            const FrameWrapper front = system.frames.front();
            return !front.isEmpty() && system.ptsToMs(front.pts) == 100;
        }) && waitForDecoded(system, 960);
    };
    feed.requestSeek(0);
    if (situation == QLatin1String("late start")) {
        for (int period = 0; period < 3; ++period) {
            feed.fill(out.data(), 480, 1.0, sources);
            QVERIFY(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
        }
        system.start();
        QVERIFY(waitForDecoded(system, 48000));
        feed.fill(out.data(), 480, 1.0, sources);
        QVERIFY2(startsAt(1440), qPrintable(firstSample()));
        return;
    }
    system.start();
    QVERIFY(waitForDecoded(system, 48000));
    for (int period = 0; period < 10; ++period)
        feed.fill(out.data(), 480, 1.0, sources);
    QVERIFY2(startsAt(4320), qPrintable(firstSample()));
    // A resume: the decoder is sought to where playing stopped, with that sound still queued.
    feed.requestSeek(100);
    if (situation == QLatin1String("flushed")) {
        system.seek(100);
        QVERIFY(flushed());
        feed.fill(out.data(), 480, 1.0, sources);
    } else {
        feed.fill(out.data(), 480, 1.0, sources);
        system.seek(100);
        QVERIFY(flushed());
    }
    QVERIFY2(startsAt(4800), qPrintable(firstSample()));
    feed.fill(out.data(), 480, 1.0, sources);
    QVERIFY2(startsAt(5280), qPrintable(firstSample()));
}

// The device's rhythm as gaps (µs) between the starts of 10 ms periods: what it would be made
// to skip to keep the sound on the wall clock.
void TestPreviewAudioFeed::soundKeptOnTheClock_data()
{
    QTest::addColumn<QList<int>>("gapsUs");
    QTest::addColumn<int>("expectSkippedMs");
    QTest::addColumn<int>("withinMs");
    QList<int> steady(100, 10000);
    // A device that fills its queue at once and then pulls in step.
    QList<int> prefilled = QList<int>(8, 0) + QList<int>(100, 10000);
    // Late periods made up by quick ones: the queue absorbs it, nothing is lost.
    QList<int> bursty;
    for (int i = 0; i < 50; ++i)
        bursty << 25000 << 0 << 5000;
    // A device whose periods come alternately early and late, as a sound server's do.
    QList<int> alternating;
    for (int i = 0; i < 100; ++i)
        alternating << 6000 << 14000;
    // A stall of 120 ms (an underrun) that the device never makes up.
    QList<int> stalled = steady;
    stalled[50] = 130000;
    // Stalls shorter than a period: they add up unless each is made up.
    QList<int> shortStall = steady;
    shortStall[50] = 18000;
    QList<int> shortStalls = steady;
    for (int at : { 20, 40, 60 })
        shortStalls[at] = 16000;
    // A device slow by 2 % for 10 s: the sound falls 200 ms behind, in small steps.
    QList<int> slow(1000, 10200);
    QTest::newRow("steady") << steady << 0 << 0;
    QTest::newRow("prefilled queue") << prefilled << 0 << 0;
    QTest::newRow("late then quick") << bursty << 0 << 0;
    QTest::newRow("alternately early and late") << alternating << 0 << 0;
    QTest::newRow("one stall") << stalled << 120 << 1;
    QTest::newRow("a stall shorter than a period") << shortStall << 8 << 1;
    QTest::newRow("three stalls shorter than a period") << shortStalls << 18 << 1;
    QTest::newRow("slow device") << slow << 200 << 4;
}

void TestPreviewAudioFeed::soundKeptOnTheClock()
{
    QFETCH(QList<int>, gapsUs);
    QFETCH(int, expectSkippedMs);
    QFETCH(int, withinMs);
    constexpr int64_t kPeriodUs = 10000;
    AudioClockSync sync;
    int64_t now = 1000000;
    for (int gap : gapsUs) {
        now += gap;
        sync.lagToSkipUs(now, kPeriodUs);
        sync.handed(kPeriodUs);
    }
    // What was lost and lasted is made up, never more: the sound is not moved ahead of the
    // clock, and no remainder is left behind to add up with the next stall's.
    QVERIFY2(std::abs(sync.skippedUs() / 1000.0 - expectSkippedMs) <= withinMs,
             qPrintable(QStringLiteral("skipped %1 ms").arg(sync.skippedUs() / 1000.0)));

    // A seek measures afresh: the lost time before it is not made up after it.
    sync.restart();
    const int64_t before = sync.skippedUs();
    for (int i = 0; i < 50; ++i) {
        now += kPeriodUs;
        sync.lagToSkipUs(now, kPeriodUs);
        sync.handed(kPeriodUs);
    }
    QCOMPARE(sync.skippedUs(), before);
}

QTEST_GUILESS_MAIN(TestPreviewAudioFeed)
#include "tst_preview_audio_feed.moc"
