// Peek and playback decoders on generated H.264 files with B-frames and a key frame every
// second (30 fps, 3 s: frames at 0, 33, ..., 2967 ms).
#include "ProjectFixture.h"
#include "TestWait.h"

#include "playback/PeekVideoDecoder.h"
#include "playback/PlaybackVideoDecoder.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

using namespace VelRecTest;

namespace {

// 89 * 1000 / 30 = 2966.67, rounded to 2967.
constexpr qint64 kLastFrameMs = 2967; // frame 89 of 90

// Frame i's time in whole ms, rounded as the decoder reports it.
qint64 indexMs(qint64 i)
{
    // Adding 15, half the divisor, rounds to the nearest millisecond: frame 1 gives 1015 / 30 = 33
    // and frame 2 gives 2015 / 30 = 67.
    return (i * 1000 + 15) / 30;
}

// The time of the first frame at or after ms.
qint64 frameMs(qint64 ms)
{
    // The division rounds down, so the guess cannot skip a frame and the loop only moves forward.
    // For 1010 ms it starts at frame 30 (1000 ms) and stops at frame 31 (1033 ms).
    qint64 i = ms * 30 / 1000;
    while (indexMs(i) < ms)
        ++i;
    return indexMs(i);
}

} // namespace

// One generated video serves most tests. PeekVideoDecoder is asked for single times and answers
// directly; PlaybackVideoDecoder fills a bounded pool on its own thread, so its tests wait with
// waitFor before they look. Expected times come from indexMs and frameMs, which repeat the
// decoder's rounding; a change of frame rate or key frame distance in the fixture would invalidate
// them and the literal times in the tables.
class TestVideoDecoders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ProjectFixtureOptions o;
        o.screenSize = QSize(320, 180);
        m_video = m_dir.filePath(QStringLiteral("layer.mp4"));
        QString error;
        QVERIFY2(generateScreenVideo(m_video, o, &error), qPrintable(error));
    }

    // A peek returns the first frame at or after the requested time, not the nearest one.
    void peek_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("expectedMs"); // -1: no frame
        QTest::newRow("first frame") << qint64(0) << qint64(0);
        QTest::newRow("on a key frame") << qint64(1000) << qint64(1000);
        QTest::newRow("between frames") << qint64(1010) << frameMs(1010);
        QTest::newRow("mid gop, after b-frames") << qint64(2500) << frameMs(2500);
        QTest::newRow("last frame") << kLastFrameMs << kLastFrameMs;
        // Lies between frame 88 at 2933 ms and frame 89, so it must move on to the very last
        // frame, which a decoder may hand out only when it is drained.
        QTest::newRow("just before the last frame") << qint64(2950) << kLastFrameMs;
        QTest::newRow("past the end") << qint64(5000) << qint64(-1);
    }

    void peek()
    {
        QFETCH(qint64, ms);
        QFETCH(qint64, expectedMs);
        PeekVideoDecoder decoder;
        QVERIFY(decoder.init({ m_video, false, nullptr }));
        if (expectedMs < 0) {
            // Has to be announced before the peek. The test also fails if the message does not
            // appear. The time is fixed in the pattern because only the 5000 ms row expects no
            // frame.
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("peek 读帧失败 ms: 5000")));
        }
        const FrameWrapper frame = decoder.peek(ms);
        if (expectedMs < 0) {
            QVERIFY(frame.isEmpty());
            // The empty frame is marked by a pts of -1, which cannot be mistaken for the first
            // frame at 0.
            QCOMPARE(frame.pts, -1);
            return;
        }
        QVERIFY(!frame.isEmpty());
        QCOMPARE(qint64(decoder.ptsToMs(frame.pts)), expectedMs);
        // Peeking leaves timeMs unset, so the time is derived from pts here. Playback frames do
        // carry it.
        QCOMPARE(frame.timeMs, -1.0f);
        // Handed on as decoded YUV planes, not converted on the CPU.
        QCOMPARE(frame.frame->format, int(AV_PIX_FMT_YUV420P));
        QCOMPARE(frame.frame->width, 320);
    }

    void peekJumpsBackAndForth()
    {
        PeekVideoDecoder decoder;
        QVERIFY(decoder.init({ m_video, false, nullptr }));
        // Includes steps backwards and a jump from the last frame to the first, so a decoder that
        // has reached the end of the file must be able to start again.
        for (qint64 ms : { qint64(2000), qint64(500), kLastFrameMs, qint64(0), qint64(1500) }) {
            const FrameWrapper frame = decoder.peek(ms);
            QVERIFY(!frame.isEmpty());
            QCOMPARE(qint64(decoder.ptsToMs(frame.pts)), frameMs(ms));
        }
    }

    void peekBeforeTheFirstFrameOfAnOffsetFile()
    {
        ProjectFixtureOptions o;
        o.screenSize = QSize(160, 90);
        o.durationMs = 1500;
        // 500 ms is exactly 15 frames, so the shifted file stays on the time grid that frameMs
        // assumes.
        o.screenStartOffsetMs = 500;
        const QString path = m_dir.filePath(QStringLiteral("offset.mp4"));
        QString error;
        QVERIFY2(generateScreenVideo(path, o, &error), qPrintable(error));
        PeekVideoDecoder decoder;
        QVERIFY(decoder.init({ path, false, nullptr }));
        // After reading near the end, a time before the first frame still finds the first frame.
        QCOMPARE(qint64(decoder.ptsToMs(decoder.peek(1400).pts)), frameMs(1400));
        QCOMPARE(qint64(decoder.ptsToMs(decoder.peek(0).pts)), qint64(500));
        QCOMPARE(qint64(decoder.ptsToMs(decoder.peek(499).pts)), qint64(500));
    }

    void initFailures_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << false << QStringLiteral("avformat_open_input fail, path: ");
        QTest::newRow("no video stream") << true << QStringLiteral("cannot find video stream, path: ");
    }

    void initFailures()
    {
        QFETCH(bool, audioOnly);
        QFETCH(QString, message);
        QString path = m_dir.filePath(QStringLiteral("missing.mp4"));
        if (audioOnly) {
            path = m_dir.filePath(QStringLiteral("tone.m4a"));
            ProjectFixtureOptions o;
            // Leaves system audio as the separate sound file that is opened below as input without
            // a video stream.
            o.camera = o.microphone = o.mouseTrack = false;
            const GeneratedProject p = generateProject(m_dir.filePath(QStringLiteral("audio")), o);
            QVERIFY2(p.ok, qPrintable(p.error));
            path = p.systemAudio;
        }
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(message)));
        PeekVideoDecoder decoder;
        QVERIFY(!decoder.init({ path, false, nullptr }));
        // Peeking after a failed init is allowed and gives an empty frame.
        QVERIFY(decoder.peek(0).isEmpty());
    }

    // Fills a pool of five, checks that it stops there, then frees one slot and expects exactly
    // one more frame to move in.
    void playbackPoolIsBounded()
    {
        PlaybackVideoDecoder decoder;
        QVERIFY(decoder.init({ m_video, false, nullptr }));
        decoder.start(5);
        QVERIFY(waitFor([&] { return decoder.queuedFrames() == 5; }));
        QThread::msleep(100); // the thread waits for room instead of decoding further
        QCOMPARE(decoder.queuedFrames(), 5u);
        QVERIFY(decoder.heldFrames() <= 5);
        // In presentation order even though the file stores B-frames out of order.
        for (uint32_t i = 0; i < 5; ++i)
            QCOMPARE(qint64(decoder.ptsToMs(decoder.frameAt(i).pts)), indexMs(i));
        // An index past the queued frames gives an empty frame instead of an error.
        QVERIFY(decoder.frameAt(5).isEmpty());

        // Kept so that its pts can still be compared after the release.
        const FrameWrapper first = decoder.frameAt(0);
        decoder.releaseFrame(first);
        // The count alone proves little, as the pool was full before the release too. The changed
        // front frame shows that the queue moved on.
        QVERIFY(waitFor([&] { return decoder.queuedFrames() == 5 && decoder.frameAt(0).pts != first.pts; }));
        // The pool now holds frames 1 to 5, so the last slot is frame 5 at 167 ms.
        QCOMPARE(qint64(decoder.ptsToMs(decoder.frameAt(4).pts)), indexMs(5));
        QVERIFY(decoder.heldFrames() <= 5);
    }

    void playbackDeliversEveryFrameToTheEnd()
    {
        PlaybackVideoDecoder decoder;
        QVERIFY(decoder.init({ m_video, false, nullptr }));
        decoder.start(5);
        // A full pool holding the first frames: the rest of the file is still to come.
        QVERIFY(waitFor([&] { return decoder.queuedFrames() == 5; }));
        // The decoder still has 85 frames to deliver, so a full pool must not count as the end.
        QVERIFY(!decoder.reachedEnd());
        QList<int64_t> times;
        // Takes at most one frame per call and returns false on an empty pool, so waitFor calls
        // again until the last frame has come through.
        QVERIFY(waitFor([&] {
            const FrameWrapper f = decoder.frameAt(0);
            if (f.isEmpty())
                return false;
            times.append(int64_t(f.timeMs));
            decoder.releaseFrame(f);
            return times.last() == kLastFrameMs;
        }));
        // 3 s at 30 fps make 90 frames; a dropped one would show in the count.
        QCOMPARE(times.size(), 90);
        QVERIFY(std::is_sorted(times.begin(), times.end()));
        // Idles at the end and stops promptly when destroyed.
        QThread::msleep(30);
        QCOMPARE(decoder.queuedFrames(), 0u);
        QVERIFY(waitFor([&] { return decoder.reachedEnd(); }));
        // A seek starts the file over.
        decoder.seek(0);
        // The end mark must be gone as soon as seek returns, not only after new frames have
        // arrived.
        QVERIFY(!decoder.reachedEnd());
        QVERIFY(waitFor([&] { return !decoder.frameAt(0).isEmpty(); }));
        QVERIFY(!decoder.reachedEnd());
    }

    // Playback starts at the key frame before the target and does not decode ahead to the exact
    // time: 2500 begins at 2000 and 400 at 0.
    void playbackSeek_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("firstMs");
        QTest::newRow("onto a key frame") << qint64(2000) << qint64(2000);
        QTest::newRow("mid gop starts at the key frame before") << qint64(2500) << qint64(2000);
        QTest::newRow("back to the start") << qint64(400) << qint64(0);
    }

    void playbackSeek()
    {
        QFETCH(qint64, target);
        QFETCH(qint64, firstMs);
        PlaybackVideoDecoder decoder;
        QVERIFY(decoder.init({ m_video, false, nullptr }));
        decoder.start(5);
        // Brings the pool to a known front frame of 1000 ms. None of the rows expects that time,
        // so the wait below can tell refilled frames from old ones.
        decoder.seek(1500);
        QVERIFY(waitFor([&] { return decoder.frameAt(0).timeMs == 1000.0f; }));
        decoder.seek(target);
        // The pool is flushed, then refilled from the key frame at or before the target.
        QVERIFY(waitFor([&] {
            const FrameWrapper f = decoder.frameAt(0);
            // The pool can be empty between flush and refill, and an empty frame is not yet the
            // answer.
            return !f.isEmpty() && f.timeMs != 1000.0f;
        }));
        QCOMPARE(qint64(decoder.frameAt(0).timeMs), firstMs);
    }

    // The clock stands at 5000 ms and a packet counts as late when it is more than a second
    // behind: 3500 is late, 4100 is not. Once skipping has begun, even a fresh packet such as 4900
    // is dropped until a key frame comes, because it depends on frames that were never decoded.
    void packetRule_data()
    {
        QTest::addColumn<bool>("key");
        QTest::addColumn<qint64>("packetMs");
        QTest::addColumn<bool>("skippingBefore");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("skippingAfter");
        // AV_NOPTS_VALUE is the smallest 64-bit number, so taken as a time it would look extremely
        // late. The rule has to treat it separately.
        const qint64 none = AV_NOPTS_VALUE;
        QTest::newRow("late non-key starts skipping") << false << qint64(3500) << false << false << true;
        QTest::newRow("skipping drops a fresh non-key") << false << qint64(4900) << true << false << true;
        QTest::newRow("key frame ends skipping") << true << qint64(3600) << true << true << false;
        QTest::newRow("within a second is decoded") << false << qint64(4100) << false << true << false;
        QTest::newRow("no pts is never late") << false << none << false << true << false;
    }

    void packetRule()
    {
        QFETCH(bool, key);
        QFETCH(qint64, packetMs);
        QFETCH(bool, skippingBefore);
        QFETCH(bool, accepted);
        QFETCH(bool, skippingAfter);
        // Passed in and out: acceptPacket reads the state left by the previous packet and updates
        // it for the next one.
        bool skipping = skippingBefore;
        QCOMPARE(PlaybackVideoDecoder::acceptPacket(key, packetMs, 5000, &skipping), accepted);
        QCOMPARE(skipping, skippingAfter);
    }

    void playbackSkipsToKeyFramesWhenBehind()
    {
        PlaybackVideoDecoder decoder;
        QVERIFY(decoder.init({ m_video, false, nullptr }));
        // Set before start, so that the very first packets are already judged against 2500 ms.
        decoder.setDecodeTimeMs(2500);
        decoder.start(5);
        QVERIFY(waitFor([&] { return decoder.queuedFrames() == 5; }));
        QList<qint64> times;
        for (uint32_t i = 0; i < 5; ++i)
            times.append(qint64(decoder.frameAt(i).timeMs));
        // Key frames 0 and 1000 are decoded, their followers dropped; from 2000 on it keeps up.
        QCOMPARE(times, (QList<qint64> { 0, 1000, 2000, frameMs(2001), frameMs(2034) }));
        // Frames 1 to 29 and 31 to 59 are dropped, 29 + 29 = 58. Those from 1500 ms on are less
        // than a second late, but they go too, because skipping lasts until the key frame at 2000
        // ms.
        QVERIFY(decoder.skippedPackets() >= 58);
    }

private:
    QTemporaryDir m_dir;
    QString m_video;
};

QTEST_GUILESS_MAIN(TestVideoDecoders)
#include "tst_video_decoders.moc"
