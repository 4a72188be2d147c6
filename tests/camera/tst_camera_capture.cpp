// The camera capture against the scripted fake camera: which native mode it picks, how it
// counts failures in a row and when it gives up, what its frames carry, and how it refuses
// to start; and that a camera's colour range survives the recording of its frames.
#include "../encoders/MediaProbe.h"
#include "../encoders/TestFrames.h"

#include "camera/CameraCapture.h"
#include "camera/CameraFormatChoice.h"
#include "camera/FakeCameraBackend.h"
#include "frames/CpuFrameData.h"
#include "recording/VideoEncoder.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// QTest stores data columns as QVariant values, which needs these types declared as metatypes, at
// global scope and before their first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(CameraFormatList)
Q_DECLARE_METATYPE(QList<FakeCameraRead>)

namespace {
const QString kCameraId = QStringLiteral("/dev/v4l/by-id/usb-Acme_Cam_0001-video-index0");
// Compared word for word with the reason that the capture signals, so a changed text in the
// capture has to be changed here too.
const QString kTooMany = QStringLiteral("摄像头读取失败次数过多，已自动停止");
const QString kOccupied = QStringLiteral("摄像头被其他应用程序占用，请关闭其他使用摄像头的程序后重试");

CameraFormat mode(CameraPixelFormat pixelFormat, int width, int height, int fpsNum, int fpsDen = 1, int index = 0)
{
    // The index is a value that the mode carries, not its place in a list; the tie row in
    // formatChoice_data depends on the two being different. The denominator allows rates such as
    // 30000/1001.
    CameraFormat format;
    format.index = index;
    format.pixelFormat = pixelFormat;
    format.size = QSize(width, height);
    format.fpsNumerator = fpsNum;
    format.fpsDenominator = fpsDen;
    return format;
}

// A 4x2 YUY2 picture: 2 pairs per row.
QByteArray tinyYuy2()
{
    // Two bytes per pixel, so 4 x 2 pixels need exactly the 16 bytes given as length.
    return QByteArray("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80", 16);
}

QList<FakeCameraRead> repeated(const FakeCameraRead &read, int count)
{
    QList<FakeCameraRead> list;
    for (int i = 0; i < count; ++i)
        list << read;
    return list;
}

FakeCameraRead ioFailure()
{
    // A general failure counts towards the limit of failures in a row, unlike InUse, which ends
    // the capture at once.
    return FakeCameraRead::failure(CameraReadStatus::GeneralFailure, EIO);
}

// Records the capture's signals in the order they came; frames are freed at once.
struct SignalLog
{
    // One list for all three signals keeps their order relative to each other. The frames stay
    // alive until the log is destroyed, so tests can look into them after they arrive.
    QStringList events;
    QList<QPointer<FrameData>> frames;

    void attach(CameraCapture *capture)
    {
        // The capture is the context object, so the lambdas run in its thread and the lists need
        // no lock. They hold a pointer to this log, which therefore has to be declared before the
        // capture and so be destroyed after it.
        QObject::connect(capture, &CameraCapture::captureStopped, capture, [this] { events << "stopped"; });
        QObject::connect(capture, &CameraCapture::captureFailed, capture,
                         [this](const QString &reason) { events << "failed:" + reason; });
        QObject::connect(capture, &CameraCapture::frameCaptured, capture, [this](FrameData *frame) {
            events << "frame";
            frames << frame;
        });
    }
    ~SignalLog()
    {
        // The frames come without a parent, so the log has to delete them. A QPointer whose frame
        // is already gone is null, and deleting null does nothing.
        for (const auto &frame : frames)
            delete frame.data();
    }
};
} // namespace

class TestCameraCapture : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init() before and cleanup() after each test function and each of its data rows,
    // so scripts, formats and counters never carry over from one row to the next.
    void init();
    void cleanup();

    void formatChoice_data();
    void formatChoice();
    void frameRateRange();

    void failuresInARow_data();
    void failuresInARow();
    void framesCarryTheirFormat_data();
    void framesCarryTheirFormat();
    void restartAtAnotherSize();
    void rangeIsRecorded_data();
    void rangeIsRecorded();
    void answersOfAStoppedRunAreDropped();
    void refusedStarts_data();
    void refusedStarts();
    void secondStartWhileCapturing();

private:
    std::shared_ptr<FakeCameraBackend> m_backend;
    // The tests' handle on the fake camera: they set formats and script before start() and read
    // its counters afterwards.
    std::shared_ptr<FakeCameraState> m_camera;
};

void TestCameraCapture::init()
{
    m_backend = std::make_shared<FakeCameraBackend>();
    CameraDevice device;
    device.deviceId = kCameraId;
    device.displayName = QStringLiteral("Acme Cam");
    // The one default mode is 4 x 2 YUY2, which matches tinyYuy2(), so tests that leave the
    // formats alone can script that picture directly.
    m_camera = m_backend->addCamera(device, {mode(CameraPixelFormat::Yuy2, 4, 2, 30)});
    CameraBackend::setCurrent(m_backend);
}

void TestCameraCapture::cleanup()
{
    // The backend is set for the whole process, so it is unregistered before the fixture drops its
    // own references. The test's capture, a local, is already destroyed by then.
    CameraBackend::setCurrent(nullptr);
    m_camera.reset();
    m_backend.reset();
}

void TestCameraCapture::formatChoice_data()
{
    // The lowest score wins. It adds a base for the pixel format, the differences in width and
    // height, and 10 for each frame per second of difference. NV12 at 640x480 gives 1000 + 640 +
    // 240 = 1880, still below YUY2 at the exact size.
    QTest::addColumn<CameraFormatList>("formats");
    QTest::addColumn<int>("winner");
    QTest::addColumn<qint64>("winnerScore");

    using P = CameraPixelFormat;
    // Wanted 1280x720 at 30 throughout.
    QTest::newRow("NV12 640x480 beats YUY2 1280x720")
        << CameraFormatList {mode(P::Yuy2, 1280, 720, 30, 1, 0), mode(P::Nv12, 640, 480, 30, 1, 1)} << 1 << qint64(1880);
    QTest::newRow("30 fps beats 29.97 fps")
        << CameraFormatList {mode(P::Nv12, 1280, 720, 30000, 1001, 0), mode(P::Nv12, 1280, 720, 30, 1, 1)} << 1
        << qint64(1000);
    // 30000 / 1001 is 29.97, cut to 29; one frame per second short adds 10 to the NV12 base of
    // 1000.
    QTest::newRow("29.97 counts as 29")
        << CameraFormatList {mode(P::Nv12, 1280, 720, 30000, 1001, 0)} << 0 << qint64(1010);
    // The winner is a position in the list: position 1 wins because its index field is 2 against
    // 5.
    QTest::newRow("tie goes to the lower index")
        << CameraFormatList {mode(P::Mjpg, 1280, 720, 30, 1, 5), mode(P::Mjpg, 1280, 720, 30, 1, 2)} << 1
        << qint64(4000);
    // The best format stands last, so taking the first entry of the list would fail this row.
    QTest::newRow("rank order RGB32 YUY2 MJPG RGB24")
        << CameraFormatList {mode(P::Rgb24, 1280, 720, 30, 1, 0), mode(P::Mjpg, 1280, 720, 30, 1, 1),
                             mode(P::Yuy2, 1280, 720, 30, 1, 2), mode(P::Rgb32, 1280, 720, 30, 1, 3)}
        << 3 << qint64(2000);
    QTest::newRow("an unknown layout only when nothing else")
        << CameraFormatList {mode(P::Other, 1280, 720, 30, 1, 0)} << 0 << qint64(100000);
    // A denominator of zero must not be divided by. The rate counts as 0, which is 30 short and
    // adds 300.
    QTest::newRow("rate unknown counts as 0 fps")
        << CameraFormatList {mode(P::Nv12, 1280, 720, 0, 0, 0)} << 0 << qint64(1300);
    // 1920x1080 is 640 + 360 = 1000 away and 640x480 is 640 + 240 = 880 away, so the smaller mode
    // wins by 120.
    QTest::newRow("size distance: 640x480 is nearer than 1920x1080")
        << CameraFormatList {mode(P::Mjpg, 1920, 1080, 30, 1, 0), mode(P::Mjpg, 640, 480, 30, 1, 1)} << 1
        << qint64(4000 + 640 + 240);
    QTest::newRow("nothing to choose") << CameraFormatList {} << -1 << qint64(0);
}

void TestCameraCapture::formatChoice()
{
    QFETCH(CameraFormatList, formats);
    QFETCH(int, winner);
    QFETCH(qint64, winnerScore);
    const QSize wanted(1280, 720);
    QCOMPARE(chooseCameraFormat(formats, wanted, 30), winner);
    // With an empty list the winner is -1, which is no position to read a score from.
    if (winner >= 0)
        QCOMPARE(cameraFormatScore(formats[winner], wanted, 30), winnerScore);
}

void TestCameraCapture::frameRateRange()
{
    CameraCapture capture;
    QSignalSpy spy(&capture, &CameraCapture::frameRateChanged);
    // 0 and 121 lie just outside the accepted range: both are ignored, leaving the default of 30
    // and sending no signal.
    capture.setFrameRate(0);
    capture.setFrameRate(121);
    QCOMPARE(capture.frameRate(), 30);
    QCOMPARE(spy.count(), 0);
    capture.setFrameRate(60);
    // Setting the value it already has must not signal again, hence one signal for two calls.
    capture.setFrameRate(60);
    QCOMPARE(capture.frameRate(), 60);
    QCOMPARE(spy.count(), 1);
}

void TestCameraCapture::failuresInARow_data()
{
    // Each script entry answers one request of the capture, in order.
    QTest::addColumn<QList<FakeCameraRead>>("script");
    QTest::addColumn<QStringList>("expectedEnd");  // signals after the frames; empty: still running

    const FakeCameraRead picture = FakeCameraRead::picture(tinyYuy2());
    // 33 failures in total, but the picture starts the count again, and 29 in a row stay one below
    // the limit of 30.
    QTest::newRow("four failures, a picture and 29 failures keep running")
        << (repeated(ioFailure(), 4) << picture << repeated(ioFailure(), 29)) << QStringList();
    QTest::newRow("the thirtieth failure in a row stops")
        << (QList<FakeCameraRead> {picture} << repeated(ioFailure(), 30))
        << QStringList {"stopped", "failed:" + kTooMany};
    // 28 failed reads and 2 refused requests make 30, so both kinds share one counter.
    QTest::newRow("refused requests count with failed reads")
        << (repeated(ioFailure(), 28) << FakeCameraRead::refusal(EAGAIN) << FakeCameraRead::refusal(EAGAIN))
        << QStringList {"stopped", "failed:" + kTooMany};
    QTest::newRow("a refused request is retried")
        << QList<FakeCameraRead> {FakeCameraRead::refusal(EAGAIN), picture} << QStringList();
    // The picture after the failure must never be delivered, since the capture stops at the first
    // answer.
    QTest::newRow("occupied stops at once")
        << QList<FakeCameraRead> {FakeCameraRead::failure(CameraReadStatus::InUse, EBUSY), picture}
        << QStringList {"stopped", "failed:" + kOccupied};
    QTest::newRow("end of stream stops without a failure")
        << QList<FakeCameraRead> {picture, FakeCameraRead::endOfStream(), picture} << QStringList {"stopped"};
    // 40 failures in total would pass the limit, so the ticks between them must restart the count,
    // not just be left out of it. 150 of them also show that ticks do not add to it.
    QTest::newRow("ticks are no failures")
        << (repeated(ioFailure(), 20) << repeated(FakeCameraRead::tick(), 150) << repeated(ioFailure(), 20))
        << QStringList();
}

void TestCameraCapture::failuresInARow()
{
    QFETCH(QList<FakeCameraRead>, script);
    QFETCH(QStringList, expectedEnd);
    m_camera->script = script;
    // The answer that ends the run is counted too: picture, end of stream, picture gives 2. Where
    // the limit ends the run, the last failure is the last entry, so the whole script counts.
    int answered = 0;  // requests the script answers before it runs dry or the capture stops
    for (const FakeCameraRead &read : script) {
        ++answered;
        if (read.kind == FakeCameraRead::EndOfStream || read.status == CameraReadStatus::InUse)
            break;
    }

    SignalLog log;  // outlives the capture, which signals when it is destroyed
    CameraCapture capture;
    log.attach(&capture);
    QVERIFY(capture.start(kCameraId, QStringLiteral("layer_1")));

    QStringList expected;
    // Entries behind the ending answer are cut off, so their pictures are not expected. In these
    // scripts the delivered pictures come before the end, so the closing signals can simply be
    // appended.
    for (const FakeCameraRead &read : script.mid(0, answered)) {
        if (read.kind == FakeCameraRead::Picture)
            expected << "frame";
    }
    expected << expectedEnd;
    if (expectedEnd.isEmpty()) {
        // Running on: every scripted answer handled and one more request waiting.
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->requests, script.size() + 1, 5000);
        // The request count can reach its target before the signals of the last answers are
        // delivered; this lets queued ones arrive before the log is compared.
        QCoreApplication::processEvents();
        QVERIFY(capture.isCapturing());
        QVERIFY(m_camera->streaming);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!capture.isCapturing(), 5000);
        QTest::qWait(20);  // nothing may follow the stop
        // The camera must be closed exactly once, and no request may follow the answer that ended
        // the run.
        QCOMPARE(m_camera->stops, 1);
        QCOMPARE(m_camera->requests, answered);
    }
    // This checks the order as well: "stopped" has to come before "failed".
    QCOMPARE(log.events, expected);
}

void TestCameraCapture::framesCarryTheirFormat_data()
{
    // The enums travel as int, which spares them a metatype declaration of their own.
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("textureFormat");

    // 4x2 pictures; NV12 goes through as it is, the rest becomes BGRA.
    QTest::newRow("NV12") << int(CameraPixelFormat::Nv12) << QByteArray("ABCDEFGHuvUV", 12)
                          << int(FrameData::TextureFormat_NV12);
    // Each data size fits 4 x 2 pixels: 12 bytes for NV12 (8 luma, 4 chroma), 16 for YUY2, 32 for
    // RGB32 and 24 for RGB24.
    QTest::newRow("YUY2") << int(CameraPixelFormat::Yuy2) << tinyYuy2() << int(FrameData::TextureFormat_BGRA8);
    QTest::newRow("RGB32") << int(CameraPixelFormat::Rgb32) << QByteArray(32, '\x40')
                           << int(FrameData::TextureFormat_BGRA8);
    QTest::newRow("RGB24") << int(CameraPixelFormat::Rgb24) << QByteArray(24, '\x40')
                           << int(FrameData::TextureFormat_BGRA8);
}

void TestCameraCapture::framesCarryTheirFormat()
{
    QFETCH(int, pixelFormat);
    QFETCH(QByteArray, data);
    QFETCH(int, textureFormat);
    m_camera->formats = {mode(CameraPixelFormat(pixelFormat), 4, 2, 30)};
    m_camera->script = {FakeCameraRead::picture(data)};

    SignalLog log;  // outlives the capture, which signals when it is destroyed
    CameraCapture capture;
    capture.setCaptureSize(QSize(4, 2));
    log.attach(&capture);
    // Taken right before the start and right after the arrival, the two times bracket the frame's
    // timestamp, which shows that it is wall-clock time in milliseconds since the epoch.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(capture.start(kCameraId, QStringLiteral("layer_7")));
    QTRY_COMPARE(log.frames.size(), 1);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    auto *frame = qobject_cast<CpuFrameData *>(log.frames.first().data());
    QVERIFY(frame);
    QCOMPARE(int(frame->textureFormat()), textureFormat);
    QCOMPARE(frame->size(), QSize(4, 2));
    QCOMPARE(frame->geometry(), QRect(0, 0, 4, 2));
    QCOMPARE(frame->sourceType(), FrameData::SourceType_Camera);
    QCOMPARE(frame->layerId(), QStringLiteral("layer_7"));
    QVERIFY(frame->timestampMs() >= before && frame->timestampMs() <= after);
    // Without a parent nothing else deletes the frame, so whoever receives it owns it; here that
    // is the log.
    QCOMPARE(frame->parent(), nullptr);
    QCOMPARE(capture.captureSize(), QSize(4, 2));
    if (textureFormat == FrameData::TextureFormat_NV12) {
        // Rows may be padded, so the second one is found by the stride and not 4 bytes on. The
        // chroma plane has a single row, because one chroma row serves two luma rows.
        const auto &buffer = frame->buffer();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer->constData(0)), 4), QByteArray("ABCD"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer->constData(0)) + buffer->stride(0), 4),
                 QByteArray("EFGH"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer->constData(1)), 4), QByteArray("uvUV"));
    }
}

void TestCameraCapture::rangeIsRecorded_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("darkShown");
    QTest::addColumn<int>("lightShown");
    // Y 16 and 235 of a full-range camera are a dark and a light grey; of a video-range one,
    // black and white.
    QTest::newRow("full range") << int(CameraColorRange::Full) << 16 << 235;
    // Video range is stretched by 255 / 219: Y 16 becomes (16 - 16) x 255 / 219 = 0 and Y 235
    // becomes 219 x 255 / 219 = 255. Full range shows Y as it is.
    QTest::newRow("video range") << int(CameraColorRange::Limited) << 0 << 255;
}

// An NV12 camera picture recorded by the layer encoder shows as the camera meant it.
void TestCameraCapture::rangeIsRecorded()
{
    QFETCH(int, range);
    QFETCH(int, darkShown);
    QFETCH(int, lightShown);
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    // Left half Y 16, right half Y 235, no colour.
    QByteArray picture(kWidth * kHeight * 3 / 2, char(128));
    // This fills just the luma plane, the first 64 x 32 = 2048 bytes. The 1024 chroma bytes behind
    // it keep the neutral 128.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture[y * kWidth + x] = char(x < kWidth / 2 ? 16 : 235);
    m_camera->formats = {mode(CameraPixelFormat::Nv12, kWidth, kHeight, 30)};
    m_camera->script = {FakeCameraRead::picture(picture, kWidth, CameraColorRange(range))};
    SignalLog log;
    CameraCapture capture;
    capture.setCaptureSize(QSize(kWidth, kHeight));
    log.attach(&capture);
    QVERIFY(capture.start(kCameraId));
    QTRY_COMPARE(log.frames.size(), 1);
    QCOMPARE(log.frames.first()->textureFormat(), FrameData::TextureFormat_NV12);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("camera.mp4"));
    {
        // The encoder lives in a block of its own, so it is stopped and destroyed before ffmpeg
        // opens the file.
        VideoEncoder encoder;
        QVERIFY(encoder.initialize(TestFrames::softwareConfig(path, QSize(kWidth, kHeight))));
        QVERIFY(encoder.start());
        // Past the frames held by reference, so a copied frame is recorded as well.
        for (int i = 0; i < VideoEncoder::kFramesHeldByReference + 2; ++i)
            encoder.pushFrame(log.frames.first().data(), i * 33);
        encoder.stop();
    }
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, which the
    // exact size check below relies on. The conversion to RGB makes the recorded colour range
    // visible.
    const QByteArray rgb = MediaProbe::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-fps_mode"),
         QStringLiteral("passthrough"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-f"),
         QStringLiteral("rawvideo"), QStringLiteral("-")});
    const int frameBytes = kWidth * kHeight * 3;
    QCOMPARE(rgb.size(), frameBytes * (VideoEncoder::kFramesHeldByReference + 2));
    for (qsizetype at = 0; at < rgb.size(); at += frameBytes) {
        // The start of row 16, at byte 16 x 64 x 3 = 3072 of the frame. The samples are taken at
        // columns 16 and 48, the middle of each half, away from the edge at column 32 where lossy
        // coding blurs.
        const int middle = at + (kHeight / 2 * kWidth) * 3;
        // Grey has equal channels, so the red byte is enough. The cast to uchar matters where char
        // is signed: 235 would read as -21.
        const int dark = uchar(rgb.at(middle + kWidth / 4 * 3));
        const int light = uchar(rgb.at(middle + kWidth * 3 / 4 * 3));
        // The tolerance of 3 allows for coding and rounding losses and is far below the gap
        // between the two ranges, 16 or 20 levels.
        QVERIFY2(qAbs(dark - darkShown) <= 3 && qAbs(light - lightShown) <= 3,
                 qPrintable(QStringLiteral("dark %1, light %2").arg(dark).arg(light)));
    }
}

void TestCameraCapture::restartAtAnotherSize()
{
    // Both modes share format and rate, so the size alone decides which one is chosen.
    m_camera->formats = {mode(CameraPixelFormat::Rgb32, 4, 2, 30), mode(CameraPixelFormat::Rgb32, 8, 4, 30)};
    m_camera->script = {FakeCameraRead::picture(QByteArray(32, '\x10'))};
    SignalLog log;  // outlives the capture, which signals when it is destroyed
    CameraCapture capture;
    capture.setCaptureSize(QSize(4, 2));
    log.attach(&capture);
    QVERIFY(capture.start(kCameraId));
    QTRY_COMPARE(log.frames.size(), 1);
    capture.stop();

    // An 8 x 4 picture at 4 bytes per pixel takes 128 bytes. The new script is set while the
    // capture is stopped.
    m_camera->script = {FakeCameraRead::picture(QByteArray(128, '\x20'))};
    capture.setCaptureSize(QSize(8, 4));
    QVERIFY(capture.start(kCameraId));
    // The log spans both runs, so the new frame is the second one.
    QTRY_COMPARE(log.frames.size(), 2);
    QCOMPARE(m_camera->chosenFormat.size, QSize(8, 4));
    QCOMPARE(log.frames[1]->size(), QSize(8, 4));
    const auto &buffer = qobject_cast<CpuFrameData *>(log.frames[1].data())->buffer();
    // The last byte of the last row: row 3, offset 8 x 4 - 1 = 31. It is right only if the whole
    // larger picture was copied, with the new stride.
    QCOMPARE(buffer->constData(0)[3 * buffer->stride(0) + 31], uint8_t(0x20));
}

void TestCameraCapture::answersOfAStoppedRunAreDropped()
{
    // The fake answers at once, so the first run's picture is already posted when it stops;
    // neither it nor anything else of that run may reach the second run.
    m_camera->script = {FakeCameraRead::picture(tinyYuy2()), FakeCameraRead::picture(tinyYuy2())};
    SignalLog log;  // outlives the capture, which signals when it is destroyed
    CameraCapture capture;
    log.attach(&capture);
    QVERIFY(capture.start(kCameraId, QStringLiteral("first")));
    // No event loop runs between start() and stop(), so a picture already posted by the first run
    // is still undelivered here.
    capture.stop();
    QVERIFY(capture.start(kCameraId, QStringLiteral("second")));
    QTRY_COMPARE(log.frames.size(), 1);
    // Gives a late frame of the first run time to show up before the count is checked again.
    QTest::qWait(20);
    QCOMPARE(log.frames.size(), 1);
    QCOMPARE(log.frames.first()->layerId(), QStringLiteral("second"));
    // Stopping by hand gives "stopped" without a failure. The second run is still going when the
    // log is compared, so it adds just its frame.
    QCOMPARE(log.events, (QStringList {"stopped", "frame"}));
}

void TestCameraCapture::refusedStarts_data()
{
    // The log column is the start of the expected warning, the reason column the full text of the
    // signal. The two rows about formats share one reason and differ only in the warning.
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<bool>("noFormats");
    QTest::addColumn<bool>("refuseFormat");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("reason");

    // This id is not registered with the fake either, yet it gets its own message, so the check
    // for virtual cameras has to come before the device lookup.
    QTest::newRow("virtual id") << QStringLiteral("/dev/v4l/by-id/usb-OBS_Virtual_Camera-video-index0") << false
                                << false << QStringLiteral("[Camera] 暂不支持虚拟摄像头:")
                                << QStringLiteral("暂不支持虚拟摄像头");
    QTest::newRow("no such camera") << QStringLiteral("/dev/v4l/by-id/usb-Gone-video-index0") << false << false
                                    << QStringLiteral("[Camera] 未找到匹配设备:")
                                    << QStringLiteral("无法创建摄像头源");
    QTest::newRow("no formats") << kCameraId << true << false << QStringLiteral("[Camera] 无可用媒体类型")
                                << QStringLiteral("无法配置媒体类型");
    QTest::newRow("format refused") << kCameraId << false << true << QStringLiteral("[Camera] 设置原生媒体类型失败")
                                    << QStringLiteral("无法配置媒体类型");
}

void TestCameraCapture::refusedStarts()
{
    QFETCH(QString, deviceId);
    QFETCH(bool, noFormats);
    QFETCH(bool, refuseFormat);
    QFETCH(QString, log);
    QFETCH(QString, reason);
    if (noFormats)
        m_camera->formats.clear();
    m_camera->refuseFormat = refuseFormat;

    CameraCapture capture;
    QSignalSpy failed(&capture, &CameraCapture::captureFailed);
    // Set before start(), since the warning comes during that call; QTest fails the row if it
    // never comes. The brackets in "[Camera]" would be read as a character class without escape(),
    // and matching just the start leaves room for details behind it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(log)));
    QVERIFY(!capture.start(deviceId, QStringLiteral("layer_1")));
    // Checked without running the event loop, so the failure has to be signalled inside start()
    // itself.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), reason);
    QVERIFY(!capture.isCapturing());
    QCOMPARE(m_camera->opens, m_camera->stops);  // whatever was opened is closed again
    // A refused start must not have asked for a picture.
    QCOMPARE(m_camera->requests, 0);
}

void TestCameraCapture::secondStartWhileCapturing()
{
    CameraCapture capture;
    QVERIFY(capture.start(kCameraId));
    // Created after the first start, so it sees just what the second one signals.
    QSignalSpy failed(&capture, &CameraCapture::captureFailed);
    QTest::ignoreMessage(QtWarningMsg, "[Camera] 已在捕获中");
    QVERIFY(!capture.start(kCameraId));
    // The refusal shows in the return value and the warning. A failure signal would look to
    // listeners like the end of the capture that is still running.
    QCOMPARE(failed.count(), 0);
    QVERIFY(capture.isCapturing());
    // The second call must be turned away before it opens the device again.
    QCOMPARE(m_camera->opens, 1);
}

// The tests need an event loop for signals and timeouts but no window, so they also run without a
// display.
QTEST_GUILESS_MAIN(TestCameraCapture)
#include "tst_camera_capture.moc"
