// RecordController on the test X server with real captures and encoders: the refusals of a
// start, the disk guard, restart and delete, frame ownership and the frame-rate choice.
#include "RecordTestSupport.h"

#include "AnimatedWindow.h"

#include "audio/AudioManager.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "recording/ZoomEventTracker.h"
#include "platform/DisplaySession.h"
#include "project/RecordMetadata.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"
#include "media/HardwareEncoderProbe.h"
#include "recording/VideoEncoder.h"
#include "screen/X11ScreenCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QPainter>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

using namespace RecordTest;

namespace {

// JavaScript callbacks that write what they were called with into the engine's globals.
// A window that paints once when exposed and never again: a still screen.
class WhiteWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), Qt::white);
    }
};

struct Callbacks
{
    QJSEngine engine;
    QJSValue onSuccess = engine.evaluate(QStringLiteral("var succeeded = false; (function() { succeeded = true; })"));
    QJSValue onFailure = engine.evaluate(QStringLiteral("var failure; (function(m) { failure = m; })"));

    bool succeeded() { return engine.globalObject().property(QStringLiteral("succeeded")).toBool(); }
    QString failure() { return engine.globalObject().property(QStringLiteral("failure")).toString(); }
};

// A real x264 behind the hardware seam, set to a slow search on one thread: the frames of a
// short recording are still queued when it stops.
class SlowEncoderProbe : public HardwareEncoderProbe
{
public:
    QList<HardwareEncoderCandidate> candidates(const VideoEncoderConfig &) const override
    {
        return {{QStringLiteral("h264_vaapi"), EncoderType::VAAPI, QStringLiteral("/dev/dri/renderD128"), QString()}};
    }
    AVCodecContext *open(const HardwareEncoderCandidate &, const VideoEncoderConfig &config, QString *) override
    {
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        ctx->width = config.width;
        ctx->height = config.height;
        ctx->time_base = AVRational{1, 90000};
        ctx->framerate = AVRational{config.fps, 1};
        ctx->pix_fmt = AV_PIX_FMT_NV12;
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ctx->thread_count = 1;
        av_opt_set(ctx->priv_data, "preset", "slower", 0);
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            avcodec_free_context(&ctx);
        return ctx;
    }
};

qint64 megabytes(qint64 mb)
{
    return mb * 1024 * 1024;
}

} // namespace

class TestRecordController : public QObject
{
    Q_OBJECT

private:
    struct Rig
    {
        QTemporaryDir folder;
        LayerManager layers;
        ZoomEventTracker tracker;
        HistoryListModel history;
        RecordController controller;

        Rig(bool withScreenLayer = true, bool initializeTracker = true)
        {
            history.setStoragePath(folder.filePath(QStringLiteral("history")));
            controller.setRecordOutputDir(folder.filePath(QStringLiteral("out")));
            controller.setLayerManager(&layers);
            controller.setZoomEventTracker(&tracker);
            controller.setHistoryListModel(&history);
            controller.setRecordFps(30);
            if (initializeTracker)
                tracker.initialize();
            QObject::connect(&layers, &LayerManager::frameReceived, &controller, &RecordController::onFrameReceived);
            if (withScreenLayer)
                layers.addScreenLayer(0, QString(), QJSValue(), QJSValue());
        }

        QString outputDir() const { return controller.recordOutputDir(); }
        // Session folders and project files under the output folder.
        QStringList leftovers() const
        {
            QStringList found = QDir(outputDir()).entryList({QStringLiteral("*.kwtp")}, QDir::Files);
            found += QDir(outputDir() + QStringLiteral("/assets")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            return found;
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DISPLAY"));
    }

    void failureTable_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("recording") << "recording" << QStringLiteral("录制已在进行中");
        QTest::newRow("paused") << "paused" << QStringLiteral("录制已在进行中");
        QTest::newRow("no layer manager") << "no layer manager" << QStringLiteral("LayerManager 未设置");
        QTest::newRow("no layers") << "no layers" << QStringLiteral("没有可录制的图层");
        QTest::newRow("capture unavailable") << "capture unavailable" << QStringLiteral("no capture here");
        QTest::newRow("wayland") << "wayland" << DisplaySession::unsupportedReason(DisplaySession::Type::Wayland);
        QTest::newRow("session folder") << "session folder" << QStringLiteral("录制会话初始化失败");
        QTest::newRow("image layer only") << "image layer only" << QStringLiteral("录制会话启动失败");
        QTest::newRow("no zoom tracker") << "no zoom tracker" << QStringLiteral("鼠标追踪器未初始化，已取消开始录制");
        QTest::newRow("no mouse tracker") << "no mouse tracker" << QStringLiteral("无法获取鼠标坐标，已取消开始录制");
    }

    // Every refusal reports its exact message and leaves status, session and captures as they were.
    void failureTable()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        const bool screenLayer = situation != "no layers" && situation != "image layer only";
        Rig rig(screenLayer, situation != "no mouse tracker");
        if (situation == "no layer manager")
            rig.controller.setLayerManager(nullptr);
        if (situation == "no zoom tracker")
            rig.controller.setZoomEventTracker(nullptr);
        if (situation == "capture unavailable")
            rig.controller.setCaptureCheck([] { return QStringLiteral("no capture here"); });
        if (situation == "image layer only")
            QVERIFY(rig.layers.addImageLayer(2, QString(), QString(), QStringLiteral("#202020"), QString()));
        if (situation == "session folder") {
            QFile blocker(rig.folder.filePath(QStringLiteral("file")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            rig.controller.setRecordOutputDir(blocker.fileName() + QStringLiteral("/out"));
        }
        if (situation == "wayland")
            qputenv("WAYLAND_DISPLAY", "wayland-0");
        const auto restoreEnvironment = qScopeGuard([] { qunsetenv("WAYLAND_DISPLAY"); });

        // System audio whose encoder is made once the capture's format is known, after start.
        AudioOutputDeviceListModel outputs;
        AudioManager audio;
        if (situation == "recording") {
            QVERIFY(audio.initAudioCapture());
            audio.setMicrophoneEnabled(false);
            audio.setAudioOutputDeviceListModel(&outputs);
            rig.controller.setAudioManager(&audio);
        }
        RecordSession *running = nullptr;
        if (situation == "recording" || situation == "paused") {
            QVERIFY(rig.controller.startRecord(RecordController::RecordQuality_High, -1, QJSValue(), QJSValue()));
            if (situation == "paused")
                rig.controller.pauseRecord();
            running = rig.controller.recordSession();
        }
        const RecordController::RecordStatus before = rig.controller.recordStatus();
        QSignalSpy statusChanged(&rig.controller, &RecordController::recordStatusChanged);

        Callbacks callbacks;
        QVERIFY(!rig.controller.startRecord(RecordController::RecordQuality_High, -1, callbacks.onSuccess,
                                            callbacks.onFailure));
        QCOMPARE(callbacks.failure(), message);
        QVERIFY(!callbacks.succeeded());
        QCOMPARE(rig.controller.recordStatus(), before);
        QCOMPARE(statusChanged.count(), 0);
        QCOMPARE(rig.controller.recordSession(), running);
        if (running) {
            QVERIFY(running->isRecording());
            QCOMPARE(running->isPaused(), situation == "paused");
            if (situation == "recording")
                QTRY_VERIFY(running->audioEncoder());
            // The refused start left the running recording's system-audio set-up and mouse
            // tracks alone: the recording still stops into a whole project.
            QSignalSpy stopped(running, &RecordSession::recordingStopped);
            rig.controller.stopRecord(QJSValue(), QJSValue());
            QTRY_COMPARE(stopped.count(), 1);
            QTRY_COMPARE(rig.history.count(), 1);
        } else {
            QVERIFY2(rig.leftovers().isEmpty(), qPrintable(rig.leftovers().join(u' ')));
        }
    }

    void stopWhenNotRecording()
    {
        Rig rig;
        Callbacks callbacks;
        rig.controller.stopRecord(callbacks.onSuccess, callbacks.onFailure);
        QCOMPARE(callbacks.failure(), QStringLiteral("当前未在录制状态"));
        QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Idle);
    }

    void frameRate_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("engine default") << -1 << 30;
        QTest::newRow("above refresh") << 144 << 60;
        QTest::newRow("below 30") << 24 << 30;
        QTest::newRow("invalid") << 0 << 30;
    }

    void frameRate()
    {
        QFETCH(int, requested);
        QFETCH(int, expected);
        Rig rig;
        QVERIFY(rig.controller.startRecord(RecordController::RecordQuality_Low, requested, QJSValue(), QJSValue()));
        QCOMPARE(rig.controller.recordSession()->fps(), expected);
        QCOMPARE(rig.controller.recordSession()->qp(), 28);
        rig.controller.stopRecord(QJSValue(), QJSValue());
    }

    void diskGuard_data()
    {
        QTest::addColumn<qint64>("freeMB");
        QTest::addColumn<bool>("stops");
        QTest::newRow("499 MB") << qint64(499) << true;
        QTest::newRow("500 MB") << qint64(500) << false;
    }

    // Below 500 MB the recording stops, is saved and reported; at 500 MB it goes on.
    void diskGuard()
    {
        QFETCH(qint64, freeMB);
        QFETCH(bool, stops);
        Rig rig;
        QStringList askedPaths;
        rig.controller.setFreeSpaceSource([&](const QString &path) {
            askedPaths << path;
            return megabytes(freeMB) + 1024 * 1024 - 1;
        });
        QSignalSpy lowDisk(&rig.controller, &RecordController::recordStoppedDueToDiskSpace);
        QVERIFY(rig.controller.startRecord(RecordController::RecordQuality_High, -1, QJSValue(), QJSValue()));
        const QString folder = rig.controller.recordSession()->sessionFolder();
        const QString projectPath = rig.controller.recordSession()->metadata()->projectFilePath();
        // The tenth duration tick checks the disk: within about a second.
        QTRY_VERIFY_WITH_TIMEOUT(!askedPaths.isEmpty(), 5000);
        QCOMPARE(askedPaths.first(), folder);
        if (stops) {
            QTRY_COMPARE(lowDisk.count(), 1);
            QCOMPARE(lowDisk.first().at(0).toLongLong(), freeMB);
            QCOMPARE(lowDisk.first().at(1).toString(), projectPath);
            QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Idle);
            RecordMetadata saved;
            QVERIFY(saved.load(projectPath));
            QCOMPARE(rig.history.count(), 1);
        } else {
            QTest::qWait(300);
            QCOMPARE(lowDisk.count(), 0);
            QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Recording);
            rig.controller.stopRecord(QJSValue(), QJSValue());
        }
    }

    // A stop returns at once: the encoders drain on their own threads while the GUI thread goes
    // on (a timer keeps firing), and the project, the history entry and the callback come when
    // the files are complete.
    void stopDrainsOffTheGuiThread()
    {
        // Frames on every tick, so that the slow encoder has a backlog to drain whatever else
        // the machine does (a still screen sends none, and the drain is over within a tick).
        AnimatedWindow screen(movingStripe(80));
        screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        Rig rig;
        rig.controller.setHardwareProbe(std::make_shared<SlowEncoderProbe>());
        QVERIFY(rig.controller.startRecord(RecordController::RecordQuality_High, 30, QJSValue(), QJSValue()));
        const QString layerId = rig.layers.layerListModel()->layerInfoAt(0)->layerId();
        RecordSession *session = rig.controller.recordSession();
        const QString projectPath = session->metadata()->projectFilePath();
        QTRY_VERIFY(session->layerEncoder(layerId));
        QTRY_VERIFY(session->currentTimestamp() >= 700);
        VideoEncoder *encoder = session->layerEncoder(layerId);
        QVERIFY(encoder->encoderType() == EncoderType::VAAPI);

        QSignalSpy finished(session, &RecordSession::sessionFinished);
        QSignalSpy status(&rig.controller, &RecordController::recordStatusChanged);
        Callbacks callbacks;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        rig.controller.stopRecord(callbacks.onSuccess, callbacks.onFailure);
        QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Stopped);
        QVERIFY(!callbacks.succeeded());
        QVERIFY2(!QFileInfo::exists(projectPath), "the project is written once its files are complete");

        QTRY_VERIFY_WITH_TIMEOUT(callbacks.succeeded(), 120000);
        timer.stop();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Idle);
        QCOMPARE(status.count(), 2);  // Stopped, then Idle
        qInfo().noquote() << ticks << "timer ticks while the encoders drained";
        QVERIFY2(ticks >= 3, qPrintable(QStringLiteral("%1 timer ticks while the encoders drained").arg(ticks)));
        QCOMPARE(rig.history.count(), 1);

        RecordMetadata saved;
        QVERIFY(saved.load(projectPath));
        QString video = saved.layerVideoPaths.value(layerId);
        if (QFileInfo(video).isRelative())
            video = QDir(saved.assetPath()).filePath(video);
        // Complete: every packet decodes, and the picture held to the stop, which is queued last,
        // is in the file (on the frame grid, so up to two periods before the stop).
        QCOMPARE(MediaProbe::decodedVideoFrames(video), int(MediaProbe::packetPts(video).size()));
        const double videoEnd = streamEnd(video, QStringLiteral("v"));
        QVERIFY2(videoEnd >= saved.duration / 1000.0 - 2.0 / 30,
                 qPrintable(QStringLiteral("video %1 s, recording %2 ms").arg(videoEnd).arg(saved.duration)));
    }

    // A capture hands on a picture when the screen changes, and the one it sent before the start
    // (or during a pause) is not recorded: a still screen must still give a video from the start,
    // and what changed during a pause must show after the resume.
    void stillScreenIsRecordedFromTheStart()
    {
        Rig rig(false);
        std::atomic<int> pictures{0};
        std::atomic<bool> lastWhite{false};
        rig.layers.setScreenCaptureFactory([&](QObject *owner) -> ScreenCapture * {
            auto *capture = new X11ScreenCapture(owner);
            QObject::connect(capture, &ScreenCapture::frameCaptured, capture, [&](FrameData *frame) {
                // The top-left pixel of the BGRX picture.
                const auto *pixel = frame ? static_cast<const uchar *>(frame->nativeTexture()) : nullptr;
                lastWhite = pixel && pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
                ++pictures;
            }, Qt::DirectConnection);
            return capture;
        });
        QVERIFY(rig.layers.addScreenLayer(0, QString(), QJSValue(), QJSValue()));
        // The capture's first picture goes by, unrecorded; nothing on this display moves.
        QTRY_VERIFY_WITH_TIMEOUT(pictures.load() > 0, 10000);
        QVERIFY(rig.controller.startRecord(RecordController::RecordQuality_High, 30, QJSValue(), QJSValue()));
        const QString layerId = rig.layers.layerListModel()->layerInfoAt(0)->layerId();
        RecordSession *session = rig.controller.recordSession();
        const QString projectPath = session->metadata()->projectFilePath();
        QTRY_VERIFY(session->currentTimestamp() >= 500);

        // Shown, painted and captured during the pause; then the screen stays as it is.
        rig.controller.pauseRecord();
        WhiteWindow cover;
        cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTRY_VERIFY_WITH_TIMEOUT(lastWhite.load(), 10000);
        rig.controller.resumeRecord();
        QTRY_VERIFY(session->currentTimestamp() >= 1000);

        Callbacks callbacks;
        rig.controller.stopRecord(callbacks.onSuccess, callbacks.onFailure);
        QTRY_VERIFY_WITH_TIMEOUT(callbacks.succeeded(), 60000);
        RecordMetadata saved;
        QVERIFY(saved.load(projectPath));
        QString video = saved.layerVideoPaths.value(layerId);
        if (QFileInfo(video).isRelative())
            video = QDir(saved.assetPath()).filePath(video);
        const int frames = MediaProbe::decodedVideoFrames(video);
        QVERIFY2(frames > 0, "a still screen recorded no picture");
        // The first picture is the black screen at the start, the last the white one after the resume.
        const auto lumaAt = [&video](int index) {
            const QByteArray yuv = MediaProbe::decodeVideoFrame(video, index);
            return yuv.isEmpty() ? -1 : int(uchar(yuv.at(yuv.size() / 8)));
        };
        const int firstLuma = lumaAt(0), lastLuma = lumaAt(frames - 1);
        QVERIFY2(firstLuma >= 0 && firstLuma < 40, qPrintable(QStringLiteral("first picture luma %1").arg(firstLuma)));
        QVERIFY2(lastLuma > 200, qPrintable(QStringLiteral("last picture luma %1").arg(lastLuma)));
    }

    // Restart and delete throw the recording away: no folder, no project file, no history row.
    void restartAndDeleteLeaveNothing()
    {
        Rig rig;
        QVERIFY(rig.controller.startRecord(RecordController::RecordQuality_Low, -1, QJSValue(), QJSValue()));
        const QString firstFolder = rig.controller.recordSession()->sessionFolder();
        QTest::qWait(300);
        rig.controller.pauseRecord();
        rig.controller.restartRecord();
        QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Recording);
        QCOMPARE(rig.controller.recordSession()->qp(), 10);  // a restart records at the best quality
        QVERIFY(!QFileInfo::exists(firstFolder));
        QCOMPARE(rig.leftovers().size(), 1);  // the new session's folder only
        QTest::qWait(300);

        rig.controller.deleteRecord();
        QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Idle);
        QVERIFY(!rig.controller.recordSession());
        QVERIFY2(rig.leftovers().isEmpty(), qPrintable(rig.leftovers().join(u' ')));
        QCOMPARE(rig.history.count(), 0);
        QCOMPARE(rig.layers.layerListModel()->rowCount(), 0);
        QCOMPARE(rig.controller.recordDuration(), 0);

        rig.controller.deleteRecord();  // while idle: nothing to remove
        QCOMPARE(rig.controller.recordStatus(), RecordController::RecordStatus_Idle);
    }

    // The controller releases every frame it is handed, whatever its state.
    void framesReleasedInEveryState()
    {
        Rig rig(true);
        std::atomic<int> deleted{0};
        int handed = 0;
        auto pool = FrameBufferPool::create(4);
        const auto hand = [&](const QString &layerId) {
            std::shared_ptr<FrameBuffer> buffer = TestFrames::acquire(*pool, QSize(64, 48));
            rig.controller.onFrameReceived(layerId, new CountingFrame(std::move(buffer), &deleted));
            ++handed;
        };
        const QString layerId = rig.layers.layerListModel()->layerInfoAt(0)->layerId();
        hand(layerId);  // idle
        QVERIFY(rig.controller.startRecord(RecordController::RecordQuality_High, -1, QJSValue(), QJSValue()));
        hand(layerId);
        hand(QString());
        hand(QStringLiteral("layer_unknown"));
        rig.controller.pauseRecord();
        hand(layerId);
        rig.controller.resumeRecord();
        hand(layerId);
        rig.controller.onFrameReceived(layerId, nullptr);
        rig.controller.stopRecord(QJSValue(), QJSValue());
        hand(layerId);
        QCOMPARE(deleted.load(), handed);
    }
};

QTEST_MAIN(TestRecordController)
#include "tst_record_controller.moc"
