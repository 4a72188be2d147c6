// Audio decoding to S16 stereo 48 kHz, seeking, the bounded frame pool and the resampler.
#include "FfmpegTool.h"
#include "TestWait.h"

#include "playback/AudioDecoder.h"
#include "media/FfmpegErrorString.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
}

using namespace VelRecTest;

namespace {

// Only looks at the front frame and leaves it queued; the caller must pass it to releaseFrame to
// move on. The lock is needed because the decoder's thread fills the queue meanwhile. An empty
// queue gives an empty wrapper.
FrameWrapper takeFront(AudioDecoder &decoder)
{
    std::lock_guard<std::mutex> guard(decoder.lock);
    return decoder.frames.front();
}

uint32_t queued(AudioDecoder &decoder)
{
    std::lock_guard<std::mutex> guard(decoder.lock);
    return decoder.frames.size();
}

// Only the pts is set and no sample buffer is allocated, since the pool tests look at order and
// identity, not at sound.
FrameWrapper wrapperWithPts(int64_t pts)
{
    AVFrame *f = av_frame_alloc();
    f->pts = pts;
    return FrameWrapper(f);
}

} // namespace

// Most tests write a tone with makeTone, open it, start the decoder and then act as its consumer:
// look at the front frame, use it, release it. Each release makes room for the decoder's thread to
// queue another frame.
class TestAudioDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void decodesToS16Stereo48k_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // False only if format, rate and layout already match the target. The AAC row differs in
        // sample format alone, the mono row in rate and channel count.
        QTest::addColumn<bool>("resampled");
        QTest::newRow("aac 48k stereo (planar float)") << "aac" << 48000 << 2 << true;
        QTest::newRow("pcm s16 48k stereo") << "pcm_s16le" << 48000 << 2 << false;
        QTest::newRow("pcm 44.1k mono") << "pcm_s16le" << 44100 << 1 << true;
    }

    void decodesToS16Stereo48k()
    {
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, resampled);
        // Codec, rate and channels go into the name, such as aac_48000_2.m4a, so rows never share
        // a file.
        const QString path = m_dir.filePath(QStringLiteral("%1_%2_%3.%4").arg(codec).arg(rate).arg(channels)
                                                .arg(codec == "aac" ? "m4a" : "wav"));
        QVERIFY(makeTone(path, codec, rate, channels, 2.0));

        AudioDecoder decoder;
        QVERIFY(decoder.open(path));
        QCOMPARE(decoder.hasResampler(), resampled);
        QCOMPARE(decoder.targetRate(), 48000);
        QCOMPARE(decoder.targetFormat(), AV_SAMPLE_FMT_S16);
        QCOMPARE(decoder.targetLayout().nb_channels, 2);
        decoder.start();

        // Consume the whole file: every frame S16 stereo 48 kHz, in order, up to the end.
        int64_t samples = 0;
        int64_t lastEndMs = 0;
        // The lowest possible value lets the first frame pass the strict order check even if its
        // pts is zero or negative.
        int64_t previousPts = INT64_MIN;
        QString bad;
        QVERIFY(waitFor([&] {
            for (;;) {
                const FrameWrapper f = takeFront(decoder);
                // An empty queue may only mean that the decoder is behind, so the answer depends
                // on how far the sound has got: 1990 ms of a 2000 ms file counts as the end.
                if (f.isEmpty())
                    return lastEndMs >= 1990;
                if (f.frame->format != AV_SAMPLE_FMT_S16 || f.frame->sample_rate != 48000
                    || f.frame->ch_layout.nb_channels != 2 || f.pts <= previousPts) {
                    // Keeps the details and returns true to stop waiting at once; the check after
                    // the wait then fails with this text.
                    bad = QStringLiteral("fmt %1 rate %2 ch %3 pts %4 after %5")
                              .arg(f.frame->format).arg(f.frame->sample_rate).arg(f.frame->ch_layout.nb_channels)
                              .arg(f.pts).arg(previousPts);
                    return true;
                }
                previousPts = f.pts;
                samples += f.frame->nb_samples;
                // End time of the frame in whole milliseconds: 1024 samples give 1024000 / 48000 =
                // 21.
                lastEndMs = decoder.ptsToMs(f.pts) + f.frame->nb_samples * 1000 / 48000;
                // Without this the front would stay the same frame, and the next pass would report
                // it as out of order.
                decoder.releaseFrame(f);
            }
        }));
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        // The upper limit leaves room for encoder padding, as one AAC frame of 1024 samples lasts
        // about 21 ms. The sample count below may differ from 2 x 48000 by less than two such
        // frames.
        QVERIFY2(lastEndMs >= 1990 && lastEndMs <= 2030, qPrintable(QString::number(lastEndMs)));
        // The drained decoder's last frames are there: about two seconds of samples.
        QVERIFY2(qAbs(samples - 96000) < 2048, qPrintable(QString::number(samples)));
    }

    void seekLandsWithinOnePacket()
    {
        const QString path = m_dir.filePath(QStringLiteral("long.m4a"));
        QVERIFY(makeTone(path, QStringLiteral("aac"), 48000, 2, 8.0));
        AudioDecoder decoder;
        QVERIFY(decoder.open(path));
        decoder.start();
        // With the pool full of frames from the start of the file, the seek has to discard them
        // before new ones can appear.
        QVERIFY(waitFor([&] { return queued(decoder) == AudioDecoder::kPoolCapacity; }));
        decoder.seek(5000);
        QVERIFY(waitFor([&] {
            const FrameWrapper f = takeFront(decoder);
            // A front later than 1000 ms can no longer be one of the frames queued before the
            // seek.
            return !f.isEmpty() && decoder.ptsToMs(f.pts) > 1000;
        }));
        const FrameWrapper first = takeFront(decoder);
        const int64_t firstMs = decoder.ptsToMs(first.pts);
        // The added 1 makes up for the integer division: 1024 samples give 21 + 1 = 22, so the
        // first frame may start from 4978 to 5000 ms.
        const int64_t packetMs = first.frame->nb_samples * 1000 / 48000 + 1;
        QVERIFY2(firstMs <= 5000 && firstMs >= 5000 - packetMs, qPrintable(QString::number(firstMs)));
    }

    void poolNeverExceedsItsCapacity()
    {
        const QString path = m_dir.filePath(QStringLiteral("pool.m4a"));
        QVERIFY(makeTone(path, QStringLiteral("aac"), 48000, 2, 4.0));
        AudioDecoder decoder;
        QVERIFY(decoder.open(path));
        decoder.start(5);
        for (int round = 0; round < 20; ++round) {
            QVERIFY(waitFor([&] { return queued(decoder) == 5; }));
            // Gives the decoder's thread time to go over the limit if it were going to; the first
            // round waits longest.
            QThread::msleep(round == 0 ? 50 : 1);
            {
                // Both counts are read under one lock, so they belong to the same moment. The
                // block must end before takeFront below, which locks the same mutex.
                std::lock_guard<std::mutex> guard(decoder.lock);
                QCOMPARE(decoder.frames.size(), 5u);
                QVERIFY(decoder.frames.heldFrames() <= 5);
            }
            // Frees one place per round. Four seconds hold about 187 frames of 1024 samples, so
            // the file does not run out within 20 rounds.
            decoder.releaseFrame(takeFront(decoder));
        }
    }

    void fileWithoutAudioFails()
    {
        const QString path = m_dir.filePath(QStringLiteral("video.mp4"));
        QString error;
        QVERIFY2(runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc2=size=64x64:duration=0.2"), path },
                           &error),
                 qPrintable(error));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("cannot find audio stream, path: .*video.mp4")));
        AudioDecoder decoder;
        QVERIFY(!decoder.open(path));
        decoder.start(); // nothing open: no thread
    }

    void framePool()
    {
        DecodedFramePool pool;
        pool.resize(5);
        QCOMPARE(pool.at(0).pts, -1);
        // Inserted out of order on purpose: the front must be the smallest pts and index 4 the
        // largest.
        for (int64_t pts : { 40, 10, 30, 20, 50 })
            QVERIFY(pool.insert(wrapperWithPts(pts)));
        QVERIFY(!pool.insert(wrapperWithPts(60))); // full: dropped
        QCOMPARE(pool.front().pts, 10);
        QCOMPARE(pool.at(4).pts, 50);
        QVERIFY(pool.at(5).isEmpty());
        pool.release(10);
        pool.release(999); // unknown: nothing
        QCOMPARE(pool.size(), 4u);
        QVERIFY(pool.insert(wrapperWithPts(60)));
        QCOMPARE(pool.heldFrames(), 5u);

        // An equal pts replaces the entry, keeping entries + free slots at the capacity.
        FrameWrapper replacement = wrapperWithPts(30);
        // Leaves 30, 40, 50 and 60, so that 30 is the front and the replaced entry can be looked
        // at there.
        pool.release(20);
        QVERIFY(pool.insert(replacement));
        QCOMPARE(pool.size(), 4u);
        // Compares the frame pointers, because old and new entry have the same pts.
        QCOMPARE(pool.front().frame.get(), replacement.frame.get());
        QVERIFY(pool.heldFrames() <= 5);

        // Empties the queue but leaves the pool usable: five inserts succeed again without a
        // resize. clear() further down also lets go of the held frames.
        pool.flush();
        QCOMPARE(pool.size(), 0u);
        QVERIFY(pool.front().isEmpty());
        for (int64_t pts = 0; pts < 5; ++pts)
            QVERIFY(pool.insert(wrapperWithPts(pts)));
        QCOMPARE(pool.heldFrames(), 5u);
        pool.clear();
        QCOMPARE(pool.heldFrames(), 0u);

        DecodedFramePool single;
        single.resize(5);
        single.insert(wrapperWithPts(7));
        // Index 1 is within the capacity but not filled, so it yields the empty entry with pts -1.
        QCOMPARE(single.at(1).pts, -1);
        QCOMPARE(single.at(1).empty, 1);
    }

    void errorStrings()
    {
        QCOMPARE(ffmpegErrorString(AVERROR_EOF), QByteArray("End of file"));
        // A number for which FFmpeg has no text gives the fallback string.
        QCOMPARE(ffmpegErrorString(-0x7A6B5C4D), QByteArray("Unkown ffmpeg error"));
    }

private:
    // The output path comes last and its extension picks the container. Failure is printed and
    // returned, so that the caller's QVERIFY ends the test itself.
    bool makeTone(const QString &path, const QString &codec, int rate, int channels, double seconds)
    {
        QString error;
        const bool ok = runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                                    QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"), codec, path },
                                  &error);
        if (!ok)
            qWarning() << error;
        return ok;
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestAudioDecoder)
#include "tst_audio_decoder.moc"
