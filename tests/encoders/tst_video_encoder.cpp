// The software path of the recording video encoder end to end: frames by reference and then as
// copies through the queue, the pts rule, BT.709 limited range, fragmented MP4, drain at stop and
// the still picture held until it.
#include "MediaProbe.h"
#include "TestFrames.h"
#include "recording/VideoEncoder.h"

#include <QScopeGuard>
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

// Where the moving white marker of TestFrames::paint begins in a decoded frame (its top row).
int markerColumn(const QByteArray &yuv, const QSize &size)
{
    const auto *row = reinterpret_cast<const uint8_t *>(yuv.constData()) + 8 * size.width();
    for (int x = 0; x < size.width(); ++x) {
        if (row[x] > 200 && row[x + 8] > 200)
            return x;
    }
    return -1;
}

} // namespace

class TestVideoEncoder : public QObject
{
    Q_OBJECT

private slots:
    void encodesTimestampTableToMp4();
    void softwareThreadsFollowTheMachine_data();
    void softwareThreadsFollowTheMachine();
    void stalledEncoderCopiesFramesAndStopDrains();
    void stillPictureHeldUntilStop_data();
    void stillPictureHeldUntilStop();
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

    // libx264 ran with a frame thread for each share of the machine, not slices of one frame
    // (its settings are written into the stream). The frames it still held at stop are above.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch settings = QRegularExpression(QStringLiteral("threads=(\\d+) lookahead_threads=\\d+ sliced_threads=(\\d)"))
                                                 .match(QString::fromLatin1(file.readAll()));
    QVERIFY(settings.hasMatch());
    QCOMPARE(settings.captured(1).toInt(), VideoEncoder::softwareThreads(QThread::idealThreadCount(), 1080).encoder);
    QCOMPARE(settings.captured(2), QStringLiteral("0"));
}

// Threads follow the machine: half as many again as processors for libx264 (as many as libx264
// would choose itself), at most 16 and one per two macroblock rows; a conversion band each.
void TestVideoEncoder::softwareThreadsFollowTheMachine_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("encoder");
    QTest::addColumn<int>("bands");
    QTest::newRow("unknown") << 0 << 1080 << 1 << 1;
    QTest::newRow("one processor") << 1 << 1080 << 1 << 1;
    QTest::newRow("two") << 2 << 1080 << 3 << 2;
    QTest::newRow("eight") << 8 << 1080 << 12 << 8;
    QTest::newRow("ten") << 10 << 1080 << 15 << 8;
    QTest::newRow("many") << 64 << 1080 << 16 << 8;
    QTest::newRow("many, 240 rows") << 64 << 240 << 7 << 8;
}

void TestVideoEncoder::softwareThreadsFollowTheMachine()
{
    QFETCH(int, processors);
    QFETCH(int, height);
    const VideoEncoder::SoftwareThreads threads = VideoEncoder::softwareThreads(processors, height);
    QTEST(threads.encoder, "encoder");
    QTEST(threads.conversionBands, "bands");
}

void TestVideoEncoder::stalledEncoderCopiesFramesAndStopDrains()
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
    // Room for five copies.
    auto pool = FrameBufferPool::create(VideoEncoder::kFramesHeldByReference + 2);
    const qint64 frameBytes = qint64(TestFrames::acquire(*pool, size)->byteSize());
    encoder.setQueueByteLimit(5 * frameBytes);
    QVERIFY(encoder.start());
    // As a capture does: without a free buffer the frame is not taken.
    auto push = [&](int index) {
        auto buffer = pool->acquire(FrameData::TextureFormat_BGRA8, size);
        if (!buffer)
            return false;
        TestFrames::paint(buffer.get(), index);
        CpuFrameData frame(std::move(buffer));
        encoder.pushFrame(&frame, index * 33);
        return true;
    };
    QVERIFY(push(0));
    QVERIFY(entered.tryAcquire(1, 10000));
    // A failed check must not leave the encoder thread waiting.
    auto letGo = qScopeGuard([&] { release.release(); });
    // Frame 0 in the encoder and three queued hold four of the producer's buffers; every later
    // frame is copied, so the producer's last buffer keeps coming back.
    for (int i = 1; i <= 8; ++i) {
        QVERIFY2(push(i), qPrintable(QStringLiteral("no buffer for frame %1").arg(i)));
        QCOMPARE(pool->available(), VideoEncoder::kFramesHeldByReference + 1 - qMin(i, VideoEncoder::kFramesHeldByReference));
    }
    QCOMPARE(encoder.framesCopied(), 5);
    // Past the byte limit a frame waits by reference again (one warning): the producer's last
    // buffer stays out, and only the producer, without buffers, loses the next frame.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("编码队列已满")));
    QVERIFY(push(9));
    QCOMPARE(pool->available(), 0);
    QVERIFY(!push(10));
    QCOMPARE(encoder.framesCopied(), 5);
    QCOMPARE(encoder.longestQueue(), 9);

    // stop() right after the thread is let go still encodes every queued frame, the copies
    // with the pixels they were given.
    letGo.dismiss();
    release.release();
    encoder.stop();
    QCOMPARE(encoder.framesDropped(), 0);
    QList<qint64> expected;
    for (int i = 0; i <= 9; ++i)
        expected << i * 33;
    QCOMPARE(log.snapshot(), expected);
    QCOMPARE(MediaProbe::decodedVideoFrames(path), 10);
    QCOMPARE(pool->available(), VideoEncoder::kFramesHeldByReference + 2);
    for (const int index : {2, 7}) {
        const QByteArray yuv = MediaProbe::decodeVideoFrame(path, index);
        QCOMPARE(markerColumn(yuv, size), index * 8);
        const QString mismatch = TestFrames::patchMismatch(yuv, size, 3);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
}

// A still picture at the end (no frame since) lasts until the time stop() is given, on the
// frames' grid and never past it.
void TestVideoEncoder::stillPictureHeldUntilStop_data()
{
    QTest::addColumn<QList<qint64>>("stamps");
    QTest::addColumn<qint64>("holdUntil");
    QTest::addColumn<QList<qint64>>("expectedMs");
    QTest::newRow("still for most of a second") << QList<qint64>{0, 33, 67} << qint64(1000)
                                                << QList<qint64>{0, 33, 67, 934};
    QTest::newRow("frames up to the end") << QList<qint64>{0, 33, 67} << qint64(110) << QList<qint64>{0, 33, 67};
    QTest::newRow("two periods after the last") << QList<qint64>{0, 33} << qint64(100) << QList<qint64>{0, 33, 66};
    QTest::newRow("no frame at all") << QList<qint64>{} << qint64(1000) << QList<qint64>{};
}

void TestVideoEncoder::stillPictureHeldUntilStop()
{
    QFETCH(QList<qint64>, stamps);
    QFETCH(qint64, holdUntil);
    QFETCH(QList<qint64>, expectedMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.mp4"));
    const QSize size(320, 240);
    VideoEncoder encoder;
    QVERIFY(encoder.initialize(TestFrames::softwareConfig(path, size)));
    QVERIFY(encoder.start());
    auto pool = FrameBufferPool::create(4);
    for (int i = 0; i < stamps.size(); ++i) {
        auto buffer = TestFrames::acquire(*pool, size);
        TestFrames::paint(buffer.get(), i);
        CpuFrameData frame(std::move(buffer));
        encoder.pushFrame(&frame, stamps.at(i));
    }
    encoder.stop(holdUntil);

    QList<qint64> expectedPts;
    for (const qint64 ms : std::as_const(expectedMs))
        expectedPts << ms * 90;
    QCOMPARE(MediaProbe::packetPts(path), expectedPts);
    if (stamps.isEmpty())
        return;
    // The repeat shows the last picture, and the video ends within a period of the stop.
    const QByteArray last = MediaProbe::decodeVideoFrame(path, int(expectedMs.size()) - 1);
    QCOMPARE(markerColumn(last, size), int(stamps.size() - 1) * 8);
    const double end = MediaProbe::streamEnd(path, QStringLiteral("v"));
    QVERIFY2(end <= holdUntil / 1000.0 + 0.001 && end >= holdUntil / 1000.0 - 0.067,
             qPrintable(QStringLiteral("video ends at %1 s").arg(end)));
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
