// RecordSession with real encoders: folder and naming, rate limit, lazy and resized layer
// encoders, paths of failed encoders, pause accounting, frames stored at their capture times and
// the completion signal, a still screen's picture held until the stop.
#include "RecordTestSupport.h"

#include "layers/LayerListModel.h"
#include "platform/linux/TickThread.h"
#include "project/RecordMetadata.h"
#include "recording/AudioEncoder.h"
#include "recording/FrameRateLimiter.h"
#include "recording/RecordSession.h"
#include "recording/VideoEncoder.h"
#include "values/LayerInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace RecordTest;

namespace {

AudioData toneBlock(int frames, int index)
{
    AudioData block;
    block.format = AudioFormat();
    block.frameCount = frames;
    block.data.resize(frames * block.format.bytesPerFrame());
    auto *samples = reinterpret_cast<qint16 *>(block.data.data());
    for (int i = 0; i < frames; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440.0 * (index * frames + i) / 48000.0));
        samples[2 * i] = v;
        samples[2 * i + 1] = v;
    }
    return block;
}

} // namespace

class TestRecordSession : public QObject
{
    Q_OBJECT

private:
    // A model with the given layers; the layer objects live as long as the test function.
    LayerInfo *addLayer(const QString &id, LayerInfo::LayerType type, const QSize &videoSize = {})
    {
        auto *layer = new LayerInfo(id, type);
        layer->setLayerName(id + QStringLiteral(" name"));
        layer->setVideoSize(videoSize);
        layer->setParent(m_model.get());
        m_model->addLayer(layer);
        return layer;
    }

    std::unique_ptr<RecordSession> newSession(int fps = 30)
    {
        auto session = std::make_unique<RecordSession>();
        session->setLayerListModel(m_model.get());
        if (!session->initialize(m_root->path(), QSize(320, 240), fps))
            return nullptr;
        return session;
    }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<LayerListModel> m_model;
    std::shared_ptr<FrameBufferPool> m_pool = FrameBufferPool::create(16);

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_model = std::make_unique<LayerListModel>();
    }

    void cleanup()
    {
        m_model.reset();
        m_root.reset();
    }

    void folderAndIds()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        QVERIFY(session);
        QVERIFY(QRegularExpression(QStringLiteral("^session_\\d{8}_\\d{6}_[0-9a-f]{8}$"))
                    .match(session->sessionId()).hasMatch());
        QCOMPARE(session->sessionFolder(),
                 QDir(m_root->path()).filePath(QStringLiteral("assets/") + session->sessionId()));
        QVERIFY(QFileInfo(session->sessionFolder()).isDir());
        QCOMPARE(session->metadata()->projectFilePath(),
                 QDir(m_root->path()).filePath(session->sessionId() + QStringLiteral(".kwtp")));
        QVERIFY(!session->initialize(m_root->path(), QSize(320, 240), 30));

        // A root that cannot be a folder (a file stands there) fails cleanly.
        QFile blocker(QDir(m_root->path()).filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordSession other;
        QVERIFY(!other.initialize(blocker.fileName() + QStringLiteral("/sub"), QSize(320, 240), 30));
    }

    void projectName_data()
    {
        QTest::addColumn<int>("layerType");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("whole screen") << int(LayerInfo::LayerType_Screen) << QRect() << QString()
                                      << QStringLiteral("Full Screen ");
        QTest::newRow("window") << int(LayerInfo::LayerType_Screen) << QRect(10, 10, 300, 200)
                                << QStringLiteral("Notes") << QStringLiteral("Window Notes ");
        QTest::newRow("custom area") << int(LayerInfo::LayerType_Screen) << QRect(10, 10, 300, 200) << QString()
                                     << QStringLiteral("Custom ");
        QTest::newRow("camera only") << int(LayerInfo::LayerType_Camera) << QRect() << QString()
                                     << QStringLiteral("Recording ");
    }

    void projectName()
    {
        QFETCH(int, layerType);
        QFETCH(QRect, region);
        QFETCH(QString, windowName);
        QFETCH(QString, prefix);
        LayerInfo *layer = addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType(layerType), QSize(320, 240));
        layer->setSourceRegion(region);
        layer->setWindowName(windowName);
        auto session = newSession();
        QVERIFY(session->start());
        const QString name = session->metadata()->projectName;
        QVERIFY2(name.startsWith(prefix), qPrintable(name));
        QVERIFY(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}$")).match(name).hasMatch());
        QCOMPARE(session->metadata()->initialLayers.size(), 1);
        const LayerProperties props = session->metadata()->initialLayers.first();
        QCOMPARE(props.orginSourceRegion, region);
        QCOMPARE(props.screenCaptureMode,
                 layerType != 0 ? 0 : (region.isEmpty() ? 0 : (windowName.isEmpty() ? 1 : 2)));
        session->stop();
    }

    void imageLayerAloneFailsStart()
    {
        LayerInfo *image = addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Image);
        image->setBackgroundType(2);
        image->setBackgroundColor(QStringLiteral("#112233"));
        auto session = newSession();
        QVERIFY(!session->start());
        QVERIFY(!session->isRecording());
        QCOMPARE(session->metadata()->background.backgroundColor, QStringLiteral("#112233"));
    }

    void rateLimit_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("interval");
        QTest::newRow("60 fps") << 60 << 16;
        QTest::newRow("30 fps") << 30 << 33;
    }

    // Frames offered every few milliseconds reach the file at most once per interval of
    // recording time.
    void rateLimit()
    {
        QFETCH(int, fps);
        QFETCH(int, interval);
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession(fps);
        QVERIFY(session->start());
        QSignalSpy encoded(session.get(), &RecordSession::frameEncoded);
        // Frames come in bursts of four at once, so that however seldom a busy machine runs this
        // loop the limiter has frames to turn away, and for at least one burst per interval.
        int offered = 0;
        int bursts = 0;
        QSet<qint64> offerIntervals;  // the intervals of recording time that saw offers
        while (session->currentTimestamp() < 600 || bursts < 600 / interval) {
            offerIntervals.insert(session->currentTimestamp() / interval);
            for (int i = 0; i < 4; ++i) {
                std::unique_ptr<CpuFrameData> frame(makeFrame(*m_pool, QSize(320, 240), offered++));
                session->pushFrame(QStringLiteral("layer_1"), frame.get());
            }
            ++bursts;
            QThread::msleep(3);
        }
        const qint64 recordedMs = session->currentTimestamp();
        const QString path = session->metadata()->layerVideoPaths.value(QStringLiteral("layer_1"));
        session->stop();
        const QList<double> times = videoPacketTimes(path);
        const QString counts = QStringLiteral("%1 frames of %2 offered in %3 bursts over %4 intervals, %5 ms")
                                   .arg(times.size()).arg(offered).arg(bursts).arg(offerIntervals.size()).arg(recordedMs);
        // A stalled loop offers in fewer intervals; of two intervals with offers at least one
        // lets a frame through.
        QVERIFY2(times.size() >= offerIntervals.size() / 2, qPrintable(counts));
        QVERIFY2(times.size() <= recordedMs / interval + 2, qPrintable(counts));
        QVERIFY2(times.size() <= offered / 2, qPrintable(counts));
        // Frames count against a grid of periods; a late one and the next are half a period apart
        // at least.
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= 0.5 * interval / 1000.0 - 0.0015,
                     qPrintable(QStringLiteral("%1 -> %2").arg(times.at(i - 1)).arg(times.at(i))));
    }

    void rateLimiterPatterns_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QList<qint64>>("frameTimes");
        QTest::addColumn<QList<bool>>("accepted");
        // A capture at the recording rate whose ticks wander by a few milliseconds loses nothing.
        QTest::newRow("30 fps capture with jitter")
            << 30 << QList<qint64>{1000, 1033, 1061, 1106, 1128, 1172, 1200, 1233}
            << QList<bool>{true, true, true, true, true, true, true, true};
        QTest::newRow("60 fps capture at 30") << 30 << QList<qint64>{0, 17, 33, 50, 67, 83, 100, 117}
                                              << QList<bool>{true, false, true, false, true, false, true, false};
        QTest::newRow("120 fps capture at 30")
            << 30 << QList<qint64>{0, 8, 17, 25, 33, 42, 50, 58, 67}
            << QList<bool>{true, false, false, false, true, false, false, false, true};
        QTest::newRow("one tick delivered twice") << 60 << QList<qint64>{0, 17, 17, 33, 33, 50}
                                                  << QList<bool>{true, true, false, true, false, true};
        // After a stall the grid starts again instead of letting a burst through.
        QTest::newRow("late frame, then one on time") << 30 << QList<qint64>{0, 48, 60, 66, 100}
                                                     << QList<bool>{true, true, false, true, true};
        QTest::newRow("gap then burst") << 30 << QList<qint64>{0, 33, 500, 505, 510, 533}
                                        << QList<bool>{true, true, true, false, false, true};
        QTest::newRow("clock set back") << 30 << QList<qint64>{100000, 100033, 5000, 5033, 5050}
                                        << QList<bool>{true, true, true, true, false};
    }

    void rateLimiterPatterns()
    {
        QFETCH(int, fps);
        QFETCH(QList<qint64>, frameTimes);
        QFETCH(QList<bool>, accepted);
        FrameRateLimiter limiter(fps);
        QList<bool> got;
        for (qint64 t : frameTimes)
            got.append(limiter.accept(t));
        QCOMPARE(got, accepted);
    }

    // A camera without a known resolution gets its encoder from its first frame, in even sizes.
    void cameraEncoderFromFirstFrame()
    {
        addLayer(QStringLiteral("layer_2"), LayerInfo::LayerType_Camera);
        auto session = newSession();
        QSignalSpy sizeFound(session.get(), &RecordSession::layerVideoSizeFound);
        QVERIFY(session->start());
        QCOMPARE(session->layerEncoderCount(), 0);
        QVERIFY(!session->metadata()->layerVideoPaths.contains(QStringLiteral("layer_2")));
        std::unique_ptr<CpuFrameData> frame(makeFrame(*m_pool, QSize(1279, 721), 0));
        session->pushFrame(QStringLiteral("layer_2"), frame.get());
        VideoEncoder *encoder = session->layerEncoder(QStringLiteral("layer_2"));
        QVERIFY(encoder);
        QCOMPARE(encoder->config().width, 1280);
        QCOMPARE(encoder->config().height, 722);
        // The layer manager applies the size to the layer (through the record controller).
        QCOMPARE(sizeFound.count(), 1);
        QCOMPARE(sizeFound.at(0).at(0).toString(), QStringLiteral("layer_2"));
        QCOMPARE(sizeFound.at(0).at(1).toSize(), QSize(1279, 721));
        const QString path = session->metadata()->layerVideoPaths.value(QStringLiteral("layer_2"));
        QVERIFY(QFileInfo::exists(path));
        session->stop();
        QCOMPARE(videoSize(path), QSize(1280, 722));
    }

    // A frame size change mid-recording keeps the file and what it holds: the encoder scales.
    void sizeChangeKeepsRecordedFrames()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession(30);
        QVERIFY(session->start());
        VideoEncoder *encoder = session->layerEncoder(QStringLiteral("layer_1"));
        const QList<QSize> sizes = {QSize(320, 240), QSize(322, 240), QSize(400, 300)};
        int index = 0;
        qint64 last = -1000;
        for (const QSize &size : sizes) {
            for (int i = 0; i < 4; ++i, ++index) {
                // Well past the 33 ms rate limit, counted from after the frame before.
                QVERIFY(waitForClock([&] { return session->currentTimestamp(); }, last + 40));
                std::unique_ptr<CpuFrameData> frame(makeFrame(*m_pool, size, index));
                session->pushFrame(QStringLiteral("layer_1"), frame.get());
                last = session->currentTimestamp();
                QCOMPARE(session->layerEncoder(QStringLiteral("layer_1")), encoder);
            }
        }
        const QString path = session->metadata()->layerVideoPaths.value(QStringLiteral("layer_1"));
        session->stop();
        QCOMPARE(MediaProbe::decodedVideoFrames(path), index);
        QCOMPARE(videoSize(path), QSize(320, 240));
    }

    // An encoder that cannot write its file leaves no path in the project.
    void failedEncodersLeaveNoPath()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        const QDir folder(session->sessionFolder());
        QVERIFY(folder.mkpath(QStringLiteral("layer_1.mp4/blocker")));
        QVERIFY(folder.mkpath(QStringLiteral("system_audio.m4a/blocker")));
        session->setSystemAudioEnabled(true);
        QVERIFY(!session->initSystemAudioEncoder(AudioFormat()));
        QVERIFY(!session->audioEncoder());
        QVERIFY(session->start());  // a video layer exists, its frames will retry the encoder
        QCOMPARE(session->layerEncoderCount(), 0);
        std::unique_ptr<CpuFrameData> frame(makeFrame(*m_pool, QSize(320, 240), 0));
        session->pushFrame(QStringLiteral("layer_1"), frame.get());
        QCOMPARE(session->layerEncoderCount(), 0);
        const QString projectPath = session->metadata()->projectFilePath();
        session->stop();

        RecordMetadata saved;
        QVERIFY(saved.load(projectPath));
        QVERIFY(saved.layerVideoPaths.isEmpty());
        QVERIFY(saved.audioPath.isEmpty());
    }

    void systemAudioDisabledMakesNothing()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        QVERIFY(session->initSystemAudioEncoder(AudioFormat()));
        QVERIFY(!session->audioEncoder());
        QVERIFY(!QFileInfo::exists(QDir(session->sessionFolder()).filePath(QStringLiteral("system_audio.m4a"))));
        QVERIFY(session->metadata()->audioPath.isEmpty());
    }

    // The recording time stands still while paused; pause and resume are idempotent; a stop
    // while paused stores the time of the pause.
    void pauseAccounting()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        QSignalSpy paused(session.get(), &RecordSession::recordingPaused);
        QSignalSpy resumed(session.get(), &RecordSession::recordingResumed);
        QCOMPARE(session->currentTimestamp(), 0);
        QVERIFY(session->start());
        session->resume();
        QCOMPARE(resumed.count(), 0);
        QVERIFY(waitForClock([&] { return session->currentTimestamp(); }, 100));
        session->pause();
        session->pause();
        QCOMPARE(paused.count(), 1);
        const qint64 atPause = session->currentTimestamp();
        QThread::msleep(150);
        QCOMPARE(session->currentTimestamp(), atPause);
        session->resume();
        QCOMPARE(resumed.count(), 1);
        QVERIFY(session->currentTimestamp() - atPause < 100);
        QVERIFY(waitForClock([&] { return session->currentTimestamp(); }, atPause + 50));
        session->pause();
        const qint64 secondPause = session->currentTimestamp();
        const QString projectPath = session->metadata()->projectFilePath();
        session->stop();
        QCOMPARE(session->currentTimestamp(), 0);
        RecordMetadata saved;
        QVERIFY(saved.load(projectPath));
        QCOMPARE(saved.duration, secondPause);
    }

    // Frames handed over from another thread, late and in a burst, are stored at the times
    // they were captured; those captured before the start or inside a pause are left out.
    void capturedFramesKeepTheirCaptureTimes()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        const qint64 beforeStart = TickThread::nowNs();
        QVERIFY(session->start());
        const qint64 afterStart = TickThread::nowNs();
        const QString path = session->metadata()->layerVideoPaths.value(QStringLiteral("layer_1"));
        constexpr qint64 kPeriod = 1000000000LL / 30;

        std::atomic<int> index{0};
        std::atomic<int> refused{0};
        const auto deliver = [&](const QList<qint64> &captureTimes) {
            std::thread capture([&] {
                for (const qint64 at : captureTimes) {
                    std::unique_ptr<CpuFrameData> frame(makeFrame(*m_pool, QSize(320, 240), index++));
                    frame->setCaptureTimeNs(at);
                    if (!session->takeCapturedFrame(QStringLiteral("layer_1"), frame.get()))
                        ++refused;
                }
            });
            capture.join();
        };
        // Ten frames of the first third of a second after start() returned, delivered together
        // once it has passed. The session's clock started before the encoders did, which on a
        // busy machine can take longer than a frame or two: by that clock alone the last frames
        // could still lie ahead at the pause, and the frames after the resume land on them.
        QList<qint64> first{beforeStart - 5 * kPeriod};
        for (int k = 1; k <= 10; ++k)
            first << afterStart + k * kPeriod;
        QVERIFY(waitForClock([&] { return (TickThread::nowNs() - afterStart) / 1000000; }, 400));
        deliver(first);

        session->pause();
        const qint64 pausedAt = TickThread::nowNs();
        deliver({pausedAt + 1000000});
        QThread::msleep(100);
        session->resume();
        const qint64 resumedAt = TickThread::nowNs();
        // One captured inside the pause but delivered after it, then two after the resume.
        deliver({pausedAt + 2000000, resumedAt + kPeriod, resumedAt + 2 * kPeriod});
        // No encoder for a layer that was never added: the frame goes on to pushFrame.
        std::unique_ptr<CpuFrameData> stray(makeFrame(*m_pool, QSize(320, 240), 0));
        QVERIFY(!session->takeCapturedFrame(QStringLiteral("layer_9"), stray.get()));
        session->stop();
        QVERIFY(session->takeCapturedFrame(QStringLiteral("layer_1"), stray.get()));
        QCOMPARE(refused.load(), 0);

        QList<double> times = videoPacketTimes(path);
        // A stop that came late on a busy machine holds the last picture until then.
        if (times.size() == 13) {
            QVERIFY(times.last() >= times.at(11) + kPeriod / 1e9 - 0.0015);
            QVERIFY(times.last() <= session->metadata()->duration / 1000.0);
            times.removeLast();
        }
        const qint64 slack = (afterStart - beforeStart) / 1000000 + 1;
        QStringList seen;
        for (double t : std::as_const(times))
            seen << QString::number(t, 'f', 3);
        QVERIFY2(times.size() == 12, qPrintable(QStringLiteral("%1 frames at %2 s; start() took %3 ms")
                                                    .arg(times.size()).arg(seen.join(QLatin1Char(' '))).arg(slack)));
        for (int k = 0; k < 10; ++k) {
            const double expected = (k + 1) * kPeriod / 1e9;
            QVERIFY2(times.at(k) >= expected - 0.0015 && times.at(k) <= expected + slack / 1000.0 + 0.0015,
                     qPrintable(QStringLiteral("frame %1 at %2 s, captured at %3 s").arg(k).arg(times.at(k)).arg(expected)));
        }
        // After the resume the pause is left out: the step over it is the time recorded between.
        const double beforePause = (pausedAt - afterStart) / 1e9;
        QVERIFY2(std::fabs(times.at(10) - (beforePause + kPeriod / 1e9)) <= slack / 1000.0 + 0.005,
                 qPrintable(QStringLiteral("%1 s after the resume, paused at %2 s").arg(times.at(10)).arg(beforePause)));
        QVERIFY(std::fabs(times.at(11) - times.at(10) - kPeriod / 1e9) <= 0.0015);
    }

    // A screen that stops changing sends no frames: its last picture still lasts until the stop.
    void stillScreenLastsUntilStop()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        QVERIFY(session->start());
        const QString path = session->metadata()->layerVideoPaths.value(QStringLiteral("layer_1"));
        std::unique_ptr<CpuFrameData> frame(makeFrame(*m_pool, QSize(320, 240), 3));
        frame->setCaptureTimeNs(TickThread::nowNs());
        QVERIFY(session->takeCapturedFrame(QStringLiteral("layer_1"), frame.get()));
        QVERIFY(waitForClock([&] { return session->currentTimestamp(); }, 700));
        session->stop();

        const double recorded = session->metadata()->duration / 1000.0;
        const double end = streamEnd(path, QStringLiteral("v"));
        QVERIFY2(end <= recorded + 0.001 && end >= recorded - 1.0 / 30 - 0.001,
                 qPrintable(QStringLiteral("video ends at %1 s of %2 s").arg(end).arg(recorded)));
        QCOMPARE(MediaProbe::decodedVideoFrames(path), 2);
    }

    void sessionFinishedOnce_data()
    {
        QTest::addColumn<bool>("systemAudio");
        QTest::addColumn<bool>("microphone");
        QTest::newRow("video only") << false << false;
        QTest::newRow("video, system audio, microphone") << true << true;
    }

    // sessionFinished comes once, after the last encoder (video or audio) has finished.
    void sessionFinishedOnce()
    {
        QFETCH(bool, systemAudio);
        QFETCH(bool, microphone);
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        session->setSystemAudioEnabled(systemAudio);
        session->setMicrophoneEnabled(microphone);
        QVERIFY(session->initSystemAudioEncoder(AudioFormat()));
        QVERIFY(session->initMicrophoneEncoder(AudioFormat()));
        QVERIFY(session->start());
        QCOMPARE(bool(session->audioEncoder()), systemAudio);
        QCOMPARE(bool(session->microphoneEncoder()), microphone);

        // Encoders that have reported their end (an audio encoder reports again when deleted).
        QSet<const QObject *> finished;
        VideoEncoder *video = session->layerEncoder(QStringLiteral("layer_1"));
        connect(video, &VideoEncoder::encodingFinished, this, [&finished, video] { finished << video; });
        int encoders = 1;
        for (AudioEncoder *audio : {session->audioEncoder(), session->microphoneEncoder()}) {
            if (!audio)
                continue;
            ++encoders;
            connect(audio, &AudioEncoder::encodingFinished, this, [&finished, audio] { finished << audio; });
        }
        QList<int> finishedAtSignal;
        connect(session.get(), &RecordSession::sessionFinished, this,
                [&] { finishedAtSignal << int(finished.size()); });

        for (int i = 0; i < 5; ++i) {
            std::unique_ptr<CpuFrameData> frame(makeFrame(*m_pool, QSize(320, 240), i));
            QVERIFY(waitForClock([&] { return session->currentTimestamp(); }, i * 40));
            session->pushFrame(QStringLiteral("layer_1"), frame.get());
            if (systemAudio) {
                session->audioEncoder()->pushAudio(toneBlock(1920, i), session->currentTimestamp());
                session->microphoneEncoder()->pushAudio(toneBlock(1920, i), session->currentTimestamp());
            }
        }
        session->stop();
        session->stop();
        // The session's own connection to an encoder runs before ours, so the signal comes while
        // the last encoder reports: all others have finished by then, and it comes only once.
        QCOMPARE(finishedAtSignal, QList<int>{encoders - 1});
        QCOMPARE(int(finished.size()), encoders);
    }

    // A system-audio format that arrives after start creates the encoder and starts it at once.
    void lateSystemAudioEncoderStarts()
    {
        addLayer(QStringLiteral("layer_1"), LayerInfo::LayerType_Screen, QSize(320, 240));
        auto session = newSession();
        session->setSystemAudioEnabled(true);
        QVERIFY(session->start());
        QVERIFY(waitForClock([&] { return session->currentTimestamp(); }, 300));
        QVERIFY(session->initSystemAudioEncoder(AudioFormat()));
        AudioEncoder *encoder = session->audioEncoder();
        QVERIFY(encoder);
        for (int i = 0; i < 25; ++i)  // 0.5 s
            encoder->pushAudio(toneBlock(960, i), session->currentTimestamp());
        const QString path = session->metadata()->audioPath;
        session->stop();
        QVERIFY(QFileInfo::exists(path));
        const double end = streamEnd(path, QStringLiteral("a"));
        QVERIFY2(qAbs(end - 0.5) < 0.05, qPrintable(QString::number(end)));
    }
};

QTEST_MAIN(TestRecordSession)
#include "tst_record_session.moc"
