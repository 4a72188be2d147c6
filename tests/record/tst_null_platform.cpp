// The null platform behind the platform seam: the audio manager records system audio, the
// microphone and mixed applications from null captures, and the mouse tracker turns a scripted
// pointer into zoom events and a track file, with no sound server or pointer of the machine.
#include "audio/AudioCapture.h"
#include "audio/AudioManager.h"
#include "mousetrack/MouseTrackTypes.h"
#include "mousetrack/MouseTracker.h"
#include "mousetrack/TrackFile.h"
#include "platform/PlatformLoader.h"
#include "platform/null/NullAudioCapture.h"
#include "platform/null/NullPlatform.h"
#include "platform/null/NullPointerSource.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEventListModel.h"
#include "recording/ZoomEventTracker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// `frames` stereo S16 frames whose every sample is `value`.
QByteArray constantPcm(int frames, qint16 value)
{
    // A stereo S16 frame takes 4 bytes, so 480 frames give 1920 bytes and 960 samples. The buffer
    // may start uninitialized because the loop writes all `frames * 2` samples.
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < frames * 2; ++i)
        samples[i] = value;
    return pcm;
}

// Every sample of the blocks, in order.
QList<qint16> samplesOf(const QSignalSpy &spy)
{
    QList<qint16> samples;
    for (const QList<QVariant> &call : spy) {
        const QByteArray data = call.at(0).value<AudioData>().data;
        // The bound leaves out an odd last byte, so the two-byte copy below never reads past the
        // block.
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
            qint16 s;
            // Copied rather than cast, so the read does not depend on how the bytes are aligned.
            std::memcpy(&s, data.constData() + i, 2);
            samples.append(s);
        }
    }
    return samples;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every case
// starts with a fresh null platform in the loader and no scripted state carries over.
class TestNullPlatform : public QObject
{
    Q_OBJECT

private:
    // Kept beside the loader's so that a test can reach the scripted pointer of the very platform
    // that the tracker uses.
    std::shared_ptr<NullPlatform> m_platform;

private slots:
    void initTestCase()
    {
        // The spies store signal arguments as QVariant, so both types are registered before any
        // spy is made.
        qRegisterMetaType<AudioData>();
        qRegisterMetaType<MouseTrack::MouseState>();
    }
    void init()
    {
        m_platform = std::make_shared<NullPlatform>();
        PlatformLoader::install(m_platform);
    }
    void cleanup()
    {
        // The loader is emptied before the test gives up its own pointer.
        PlatformLoader::install(nullptr);
        m_platform.reset();
    }

    void loaderPicksByEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("platform");
        // A null byte array stands for a variable that is not set at all.
        QTest::newRow("unset") << QByteArray() << QStringLiteral("native");
        QTest::newRow("null") << QByteArray("null") << QStringLiteral("null");
        // Case and surrounding spaces do not matter, while an unknown value falls back to the
        // native platform.
        QTest::newRow("Null, spaced") << QByteArray(" Null ") << QStringLiteral("null");
        QTest::newRow("native") << QByteArray("native") << QStringLiteral("native");
        QTest::newRow("unknown") << QByteArray("wayland") << QStringLiteral("native");
    }
    void loaderPicksByEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, platform);
        if (value.isNull())
            qunsetenv("VELREC_PLATFORM");
        else
            qputenv("VELREC_PLATFORM", value);
        // Takes out the platform that init() installed; otherwise the loader would return that one
        // and the environment would not be consulted.
        PlatformLoader::install(nullptr);
        const QString picked = PlatformLoader::platform()->name();
        // Unset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the variable set for the tests that follow.
        qunsetenv("VELREC_PLATFORM");
        QCOMPARE(picked, platform);
    }

    // System audio and microphone reach the manager's two streams; a disabled capture gives
    // silence of the same length.
    void managerRecordsNullCaptures()
    {
        AudioManager manager;
        QVERIFY(manager.initAudioCapture());
        QVERIFY(manager.initMicrophoneCapture());
        // The casts succeed only if the manager got its captures from the installed null platform.
        auto *system = qobject_cast<NullAudioCapture *>(manager.audioCapture());
        auto *microphone = qobject_cast<NullAudioCapture *>(manager.microphoneCapture());
        QVERIFY(system && microphone);
        QCOMPARE(system->captureType(), AudioCapture::SystemAudio);
        QCOMPARE(microphone->captureType(), AudioCapture::Microphone);

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(manager.startDeviceCapture(QStringLiteral("sink.monitor"), elapsed));
        manager.startMicrophoneOnDevice(QStringLiteral("mic"));
        QCOMPARE(system->deviceId(), QStringLiteral("sink.monitor"));
        QCOMPARE(microphone->deviceId(), QStringLiteral("mic"));
        QVERIFY(manager.hasActiveAudioCapture());

        // The spies are in place before the first block, and their counts are read below without
        // waiting, so the blocks must come through during deliver() itself.
        QSignalSpy systemBlocks(&manager, &AudioManager::audioCaptured);
        QSignalSpy microphoneBlocks(&manager, &AudioManager::microphoneCaptured);
        QVERIFY(system->deliver(constantPcm(480, 1200), 1000));
        QVERIFY(microphone->deliver(constantPcm(240, -300), 1005));
        system->setEnabledRecord(false);
        // A disabled capture still accepts the block: deliver() returns true and the manager still
        // signals, which keeps the stream's length.
        QVERIFY(system->deliver(constantPcm(480, 1200), 1010));

        QCOMPARE(systemBlocks.count(), 2);
        QCOMPARE(microphoneBlocks.count(), 1);
        const AudioData first = systemBlocks.at(0).at(0).value<AudioData>();
        QCOMPARE(first.timestamp, 1000);
        QCOMPARE(first.frameCount, 480);
        const QList<qint16> systemSamples = samplesOf(systemBlocks);
        // Two blocks of 480 stereo frames make 1920 samples: the first 960 hold 1200, the other
        // 960 come from the disabled capture and hold 0.
        QCOMPARE(systemSamples.size(), 2 * 480 * 2);
        QCOMPARE(systemSamples.mid(0, 960), QList<qint16>(960, 1200));
        QCOMPARE(systemSamples.mid(960), QList<qint16>(960, 0));
        QCOMPARE(samplesOf(microphoneBlocks), QList<qint16>(480, -300));

        manager.stopAudioCapture();
        manager.stopMicrophoneCapture();
        QVERIFY(!system->isCapturing());
        // Once stopped, a capture refuses blocks and deliver() returns false.
        QVERIFY(!microphone->deliver(constantPcm(10, 1), 0));
    }

    // Several applications: one capture per process, summed by the manager's mixer.
    void managerMixesApplications()
    {
        AudioManager manager;
        QVERIFY(manager.initAudioCapture());
        QElapsedTimer elapsed;
        elapsed.start();
        QSignalSpy mixed(&manager, &AudioManager::audioCaptured);
        QVERIFY(manager.startApplicationCapture({101, 202}, elapsed));
        const QList<AudioCapture *> captures = manager.applicationCaptures();
        QCOMPARE(captures.size(), 2);
        auto *first = qobject_cast<NullAudioCapture *>(captures.at(0));
        auto *second = qobject_cast<NullAudioCapture *>(captures.at(1));
        QVERIFY(first && second);
        QCOMPARE(first->processId(), 101u);
        QCOMPARE(second->processId(), 202u);

        // 40 ms from each: two whole 20 ms chunks of the mix.
        QVERIFY(first->deliver(constantPcm(1920, 1000), 0));
        QVERIFY(second->deliver(constantPcm(1920, 2500), 0));
        // The mix is waited for, unlike the single captures above: 1920 stereo frames from each
        // application must come out as 3840 samples, not 7680, since they are summed and not
        // joined.
        QTRY_COMPARE_WITH_TIMEOUT(samplesOf(mixed).size(), 1920 * 2, 5000);
        // 1000 + 2500 = 3500, well inside the 16-bit range, so no clipping hides a wrong sum.
        QCOMPARE(samplesOf(mixed), QList<qint16>(1920 * 2, 3500));
        manager.stopAudioCapture();
    }

    // The scripted pointer drives the tracker: a press on the screen opens a zoom event, the
    // track file holds the press where the pointer was.
    void trackerFollowsScriptedPointer()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Declared before the tracker that is given its address, so it is destroyed after it.
        RecordMetadata metadata;
        ZoomEventTracker tracker;
        tracker.initialize();
        tracker.setMetadata(&metadata);
        QElapsedTimer clock;
        clock.start();
        tracker.setTimestampCallback([&clock] { return clock.elapsed(); });
        tracker.resetZoomState();

        NullPointerSource &pointer = m_platform->pointer();
        // Off every screen the recording is refused, as with a real pointer.
        pointer.moveTo(QPoint(-5000, -5000));
        QVERIFY(!tracker.startRecording(folder.path()));

        pointer.moveTo(QPoint(300, 200));
        tracker.startTracking();
        QVERIFY(tracker.startRecording(folder.path()));
        QSignalSpy states(tracker.mouseTracker(), &MouseTrack::MouseTracker::mouseStateChanged);
        pointer.press(MouseTrack::Left);
        pointer.release(MouseTrack::Left);
        // The zoom event opens some time after the press, so the test waits for it before moving
        // the pointer on.
        QTRY_VERIFY_WITH_TIMEOUT(tracker.isZoomActive(), 5000);
        // Moved away from the press, so that a track storing the latest position instead of the
        // pressed one would fail the last check.
        pointer.moveTo(QPoint(340, 260));
        // The emptiness check comes first because last() must not be called on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty()
                                     && states.last().at(0).value<MouseTrack::MouseState>().globalPosition
                                            == QPoint(340, 260),
                                 5000);
        // The zoom event is closed while recording still runs, then recording ends, then tracking;
        // the event list and the track file are read only after that.
        tracker.endActiveZoomEvent();
        tracker.stopRecording();
        tracker.stopTracking();

        QCOMPARE(metadata.zoomEventListModel()->records().size(), 1);
        const QMap<int, QString> tracks = tracker.savedTrackPaths();
        QVERIFY(tracks.contains(0));
        QString error;
        const std::unique_ptr<MouseTrack::Track> track = MouseTrack::readBinaryTrack(&error, tracks.value(0));
        QVERIFY2(track, qPrintable(error));
        QList<uint8_t> events;
        QPoint down;
        for (const MouseTrack::TrackPoint &point : track->points) {
            // Moves are left out, so the result does not depend on how many of them the track
            // holds.
            if (point.event != MouseTrack::Move)
                events.append(point.event);
            if (point.event == MouseTrack::Down)
                down = QPoint(point.x, point.y);
        }
        // Exactly one press then one release, which also proves that `down` was set once. The
        // extra parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(events, (QList<uint8_t>{MouseTrack::Down, MouseTrack::Up}));
        // The first screen starts at the desktop's origin.
        QCOMPARE(down, QPoint(300, 200));
    }
};

QTEST_MAIN(TestNullPlatform)
#include "tst_null_platform.moc"
