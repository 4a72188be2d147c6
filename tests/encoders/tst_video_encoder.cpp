// The software path of the recording video encoder end to end: frames by reference through the
// bounded queue, the pts rule, BT.709 limited range, fragmented MP4, drain at stop.
#include "MediaProbe.h"
#include "TestFrames.h"
#include "recording/VideoEncoder.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

namespace {

// frameEncoded arrives on the encoder thread; collected under a lock.
struct EncodedLog
{
    std::mutex mutex;
    QList<qint64> stamps;
    void attach(VideoEncoder &encoder)
    {
        QObject::connect(&encoder, &VideoEncoder::frameEncoded, &encoder, [this](qlonglong pts) {
            std::lock_guard<std::mutex> lock(mutex);
            stamps << pts;
        }, Qt::DirectConnection);
    }
    QList<qint64> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stamps;
    }
};

} // namespace

class TestVideoEncoder : public QObject
{
    Q_OBJECT

private slots:
    void encodesTimestampTableToMp4();
    void fullQueueDropsOldestAndStopDrains();
    void lifecycleRefusals();
};

void TestVideoEncoder::encodesTimestampTableToMp4()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested/layer_1.mp4"));  // folder made by initialize
    const QSize size(1920, 1080);

    // Mostly 33 ms apart; every 50 frames one duplicate stamp and one stamp that goes backwards.
    QList<qint64> stamps;
    for (int i = 0; i < 300; ++i) {
        qint64 t = i == 0 ? 0 : stamps.last() + 33;
        if (i % 50 == 10)
            t = stamps.last();
        else if (i % 50 == 20)
            t = stamps.last() - 40;
        stamps << t;
    }
    QList<qint64> expectedPts;
    qint64 last = -1;
    for (qint64 t : stamps) {
        qint64 pts = t * 90;
        if (last != -1 && pts <= last)
            pts = last + 1500;  // half a frame period at 30 fps
        expectedPts << pts;
        last = pts;
    }

    VideoEncoder encoder;
    EncodedLog log;
    log.attach(encoder);
    QSignalSpy initSpy(&encoder, &VideoEncoder::initialized);
    QSignalSpy finishedSpy(&encoder, &VideoEncoder::encodingFinished);
    QVERIFY(encoder.initialize(TestFrames::softwareConfig(path, size)));
    QCOMPARE(initSpy.count(), 1);
    QCOMPARE(initSpy.first().at(0).toBool(), true);
    QCOMPARE(initSpy.first().at(1).toString(), QStringLiteral("x264 (H.264)"));
    QVERIFY(encoder.start());

    // A small pool: the producer waits for buffers the encoder has finished with.
    auto pool = FrameBufferPool::create(4);
    for (int i = 0; i < stamps.size(); ++i) {
        auto buffer = TestFrames::acquire(*pool, size);
        TestFrames::paint(buffer.get(), i);
        auto *frame = new CpuFrameData(std::move(buffer));
        encoder.pushFrame(frame, stamps.at(i));
        delete frame;  // the encoder keeps the pixels by reference
    }
    encoder.stop();
    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(encoder.framesDropped(), 0);
    QCOMPARE(log.snapshot(), stamps);
    QCOMPARE(pool->available(), 4);  // every buffer went back

    const QJsonObject info = MediaProbe::probe(path, QStringLiteral("v"),
                                               QStringLiteral("stream=codec_name,pix_fmt,time_base,color_range,color_space,color_primaries,color_transfer,width,height"));
    const QJsonObject stream = info.value(QStringLiteral("streams")).toArray().first().toObject();
    QCOMPARE(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    QCOMPARE(stream.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    QCOMPARE(stream.value(QStringLiteral("time_base")).toString(), QStringLiteral("1/90000"));
    QCOMPARE(stream.value(QStringLiteral("color_range")).toString(), QStringLiteral("tv"));
    QCOMPARE(stream.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    QCOMPARE(stream.value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt709"));
    QCOMPARE(stream.value(QStringLiteral("color_transfer")).toString(), QStringLiteral("bt709"));
    QCOMPARE(stream.value(QStringLiteral("width")).toInt(), 1920);

    const QList<qint64> pts = MediaProbe::packetPts(path);
    QCOMPARE(pts, expectedPts);
    QCOMPARE(MediaProbe::decodedVideoFrames(path), 300);

    // The patches of a frame in the middle come back within 3 levels of the source colours.
    const QString mismatch = TestFrames::patchMismatch(MediaProbe::decodeVideoFrame(path, 150), size, 3);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestVideoEncoder::fullQueueDropsOldestAndStopDrains()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.mp4"));
    const QSize size(320, 240);
    VideoEncoder encoder;
    EncodedLog log;
    log.attach(encoder);

    // The first encoded frame holds the encoder thread until the test lets it go.
    QSemaphore entered, release;
    bool first = true;
    connect(&encoder, &VideoEncoder::frameEncoded, &encoder, [&](qlonglong) {
        if (std::exchange(first, false)) {
            entered.release();
            release.acquire();
        }
    }, Qt::DirectConnection);

    QVERIFY(encoder.initialize(TestFrames::softwareConfig(path, size)));
    QVERIFY(encoder.start());
    auto pool = FrameBufferPool::create(16);
    auto push = [&](qint64 t) {
        auto buffer = TestFrames::acquire(*pool, size);
        TestFrames::paint(buffer.get(), int(t));
        CpuFrameData frame(std::move(buffer));
        encoder.pushFrame(&frame, t);
    };
    push(0);
    QVERIFY(entered.tryAcquire(1, 10000));
    // Ten wait in the queue; the eleventh pushes out the oldest (stamp 33) with one warning.
    for (int i = 1; i <= 10; ++i)
        push(i * 33);
    QTest::ignoreMessage(QtWarningMsg, "编码队列满，丢帧");
    push(11 * 33);
    QCOMPARE(encoder.framesDropped(), 1);

    // stop() right after the thread is let go still encodes all ten queued frames.
    release.release();
    encoder.stop();
    QList<qint64> expected{0};
    for (int i = 2; i <= 11; ++i)
        expected << i * 33;
    QCOMPARE(log.snapshot(), expected);
    QCOMPARE(MediaProbe::decodedVideoFrames(path), 11);
}

void TestVideoEncoder::lifecycleRefusals()
{
    QTemporaryDir dir;
    VideoEncoder encoder;
    QTest::ignoreMessage(QtWarningMsg, "编码器未初始化");
    QVERIFY(!encoder.start());

    QSignalSpy initSpy(&encoder, &VideoEncoder::initialized);
    QSignalSpy finishedSpy(&encoder, &VideoEncoder::encodingFinished);
    const QString path = dir.filePath(QStringLiteral("life.mp4"));
    QVERIFY(encoder.initialize(TestFrames::softwareConfig(path, QSize(320, 240))));
    QTest::ignoreMessage(QtWarningMsg, "编码器已初始化");
    QVERIFY(!encoder.initialize(TestFrames::softwareConfig(path, QSize(320, 240))));
    QCOMPARE(initSpy.count(), 1);

    auto pool = FrameBufferPool::create(4);
    CpuFrameData early(pool->acquire(FrameData::TextureFormat_BGRA8, QSize(320, 240)));
    encoder.pushFrame(&early, 0);  // before start: ignored
    encoder.stop();                // never started: nothing
    QCOMPARE(finishedSpy.count(), 0);

    QVERIFY(encoder.start());
    QTest::ignoreMessage(QtWarningMsg, "编码器已在运行");
    QVERIFY(!encoder.start());
    encoder.pushFrame(&early, 0);
    encoder.pause();
    encoder.pushFrame(&early, 100);  // paused: ignored
    encoder.resume();
    encoder.pushFrame(&early, 200);
    encoder.stop();
    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(encoder.framesEncoded(), 2);
    QCOMPARE(MediaProbe::packetPts(path), (QList<qint64>{0, 200 * 90}));

    // An unwritable output fails cleanly and may be retried elsewhere.
    VideoEncoder broken;
    QSignalSpy brokenSpy(&broken, &VideoEncoder::initialized);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("无法打开输出文件")));
    QTest::ignoreMessage(QtWarningMsg, "创建输出文件失败");
    QVERIFY(!broken.initialize(TestFrames::softwareConfig(QStringLiteral("/proc/velrec-none/out.mp4"), QSize(320, 240))));
    QCOMPARE(brokenSpy.count(), 1);
    QCOMPARE(brokenSpy.first().at(0).toBool(), false);
    QVERIFY(broken.initialize(TestFrames::softwareConfig(dir.filePath(QStringLiteral("retry.mp4")), QSize(320, 240))));
}

QTEST_GUILESS_MAIN(TestVideoEncoder)
#include "tst_video_encoder.moc"
