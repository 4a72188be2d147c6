// Per-application capture, the list of playing applications and the audio manager's modes,
// with tone players as separate processes.
#include "BlockCollector.h"
#include "PulseTestKit.h"

#include "values/AudioAppInfo.h"
#include "values/AudioDeviceInfo.h"
#include "audio/AudioEnumeration.h"
#include "audio/AudioManager.h"
#include "devices/AudioAppSourceListModel.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "devices/MicrophoneListModel.h"
#include "platform/pulse/PulseAudioCapture.h"
#include "platform/pulse/PulseAudioEnumeration.h"

#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <thread>

using namespace PulseTestKit;

namespace {
// This test process playing silence, so that it has a sink input of its own to be left out.
class OwnPlayback
{
public:
    // Plays zeros from a thread of its own because the simple API blocks. The test keeps its event
    // loop running meanwhile and polls ready() until the stream is open.
    explicit OwnPlayback(const QString &sink)
    {
        // The thread starts in the constructor body, when both atomics are already initialised
        // although they are declared after it. The closure holds its own converted copy of the
        // sink name, so it does not depend on the caller's string.
        m_thread = std::thread([this, device = sink.toUtf8()] {
            pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
            pa_simple *stream = pa_simple_new(nullptr, "tst_application_audio", PA_STREAM_PLAYBACK,
                                              device.constData(), "own", &spec, nullptr, nullptr, nullptr);
            // On failure m_ready stays false, and a test that waits for it times out instead of
            // going on without a stream of its own.
            if (!stream)
                return;
            m_ready = true;
            // 20 ms of stereo 16-bit silence: 48000 / 50 = 960 frames of 4 bytes, 3840 bytes. The
            // write blocks while the buffer is full, which paces the loop, and m_stop is looked at
            // between writes.
            const QByteArray zeros(48000 / 50 * 4, '\0');
            while (!m_stop && pa_simple_write(stream, zeros.constData(), size_t(zeros.size()), nullptr) == 0) {
            }
            pa_simple_free(stream);
        });
    }
    // The flag must be set before the join, or the thread would keep writing and the join would
    // not return. The join is needed even when the stream never opened, since destroying a
    // joinable thread ends the program.
    ~OwnPlayback()
    {
        m_stop = true;
        m_thread.join();
    }
    bool ready() const { return m_ready; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
};

// Takes the block from the first argument of each recorded signal and joins them in the order
// received, so an index divided by 48000 is a time in seconds.
std::vector<double> leftOfManagerBlocks(const QSignalSpy &spy)
{
    QList<AudioData> blocks;
    for (const QList<QVariant> &arguments : spy)
        blocks.append(arguments.first().value<AudioData>());
    return leftChannel(blocks);
}

// Whether a pacat process has reached the server with a sink input.
bool listed(const QList<PulseAudioEnumeration::App> &apps, qint64 pid)
{
    return std::any_of(apps.cbegin(), apps.cend(), [pid](const auto &app) { return app.processId == uint(pid); });
}
} // namespace

// The test functions run in the order of their declaration and share one sink and two players.
// Those that need an application to come or go start a process of their own, so the shared players
// keep sounding for the functions that follow.
class TestApplicationAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void playingApplicationsAreListed();
    void oneApplicationCarriesOnlyItsTone();
    void severalApplicationsAreMixedWithSaturation();
    void applicationThatExitsLeavesSilence();
    void childThatStartsPlayingLaterIsFollowed();
    void mixCatchesUpAfterAStall();
    void deviceModeThroughTheManager();
    void invalidProcessStarts();
    void managerFollowsTheModels();

private:
    // Members are destroyed in reverse order, so the players go before the sink they play into.
    std::unique_ptr<PrivateSink> m_sink;
    std::unique_ptr<QProcess> m_low;   // 440 Hz
    std::unique_ptr<QProcess> m_high;  // 1000 Hz
};

void TestApplicationAudio::initTestCase()
{
    m_sink = std::make_unique<PrivateSink>(QStringLiteral("apps"));
    QVERIFY(m_sink->isValid());
    QVERIFY(PulseAudioCapture::probeProcessCapture());
    // An amplitude of 0.7 leaves each tone unclipped on its own while their sum peaks near 1.4,
    // which the saturation test relies on. Each file lasts 60 s, so the functions that use these
    // players have to be through by then.
    m_low = playTone(m_sink->name(), QStringLiteral("tone-low"), 440.0, 0.7, 60);
    m_high = playTone(m_sink->name(), QStringLiteral("tone-high"), 1000.0, 0.7, 60);
    // A started pacat process does not have its sink input at once, so both are polled for before
    // a test picks them by process id.
    QTRY_VERIFY_WITH_TIMEOUT(listed(PulseAudioEnumeration::audioApps(), m_low->processId())
                                 && listed(PulseAudioEnumeration::audioApps(), m_high->processId()),
                             5000);
}

void TestApplicationAudio::cleanupTestCase()
{
    // stopProcess() accepts null, so this also works when initTestCase() gave up before it created
    // the players.
    stopProcess(m_low.get());
    stopProcess(m_high.get());
}

void TestApplicationAudio::playingApplicationsAreListed()
{
    // Without a live stream of our own, our absence from the list would prove nothing.
    OwnPlayback own(m_sink->name());
    QTRY_VERIFY_WITH_TIMEOUT(own.ready(), 5000);
    const QList<PulseAudioEnumeration::App> apps = PulseAudioEnumeration::audioApps();
    // Counted rather than flagged, so that an application listed twice fails as well as one that
    // is missing.
    int low = 0, high = 0;
    for (const PulseAudioEnumeration::App &app : apps) {
        QVERIFY2(app.processId != uint(QCoreApplication::applicationPid()), "our own process is listed");
        QCOMPARE(app.sessionId, QStringLiteral("process_%1").arg(app.processId));
        if (app.processId == uint(m_low->processId())) {
            ++low;
            QCOMPARE(app.displayName, QStringLiteral("tone-low"));
            QCOMPARE(app.processName, QStringLiteral("pacat"));
        } else if (app.processId == uint(m_high->processId())) {
            ++high;
            QCOMPARE(app.displayName, QStringLiteral("tone-high"));
        }
    }
    QCOMPARE(low, 1);
    QCOMPARE(high, 1);

    // Output devices carry the default sink once; our private sink is there with its name.
    const QList<PulseAudioEnumeration::Endpoint> sinks = PulseAudioEnumeration::endpoints(false);
    QCOMPARE(std::count_if(sinks.cbegin(), sinks.cend(), [](const auto &e) { return e.isDefault; }), 1);
    // PrivateSink sets the description to the sink's name, so id and name carry the same text
    // here.
    QVERIFY(std::any_of(sinks.cbegin(), sinks.cend(), [this](const auto &e) {
        return e.id == m_sink->name() && e.name == m_sink->name() && e.isLoopback && !e.isDefault;
    }));
    // Microphones: real sources and the default one; monitors of other sinks stay out.
    const QList<PulseAudioEnumeration::Endpoint> sources = PulseAudioEnumeration::endpoints(true);
    const QString defaultSource = pactl({QStringLiteral("get-default-source")});
    QVERIFY(std::any_of(sources.cbegin(), sources.cend(), [&](const auto &e) { return e.id == defaultSource && e.isDefault; }));
    QVERIFY(std::none_of(sources.cbegin(), sources.cend(), [this](const auto &e) { return e.id == m_sink->monitor(); }));
    QVERIFY(std::none_of(sources.cbegin(), sources.cend(), [](const auto &e) { return e.isLoopback; }));
}

// Both tones play into the same sink, so its monitor would carry 1000 Hz as well. That tone's
// absence shows that only the chosen process is captured.
void TestApplicationAudio::oneApplicationCarriesOnlyItsTone()
{
    PulseAudioCapture capture(AudioCapture::SystemAudio);
    BlockCollector collector(&capture);
    QVERIFY(capture.startWithProcess(uint(m_low->processId())));
    QTRY_COMPARE_WITH_TIMEOUT(capture.monitorStreamCount(), 1, 5000);
    QTest::qWait(2000);
    capture.stop();

    const std::vector<double> left = leftChannel(collector.blocks());
    QVERIFY(left.size() > 48000);
    // The last second: 96000 samples give a start of 1.0 s, so samples 48000 to 95999. The size
    // check before it keeps the start from going negative, which window() could not turn into an
    // index.
    const std::vector<double> tail = window(left, double(left.size()) / 48000.0 - 1.0, 1.0);
    const double low = medianToneAmplitude(tail, 440.0);
    const double high = medianToneAmplitude(tail, 1000.0);
    QVERIFY2(low > 0.3, qPrintable(QStringLiteral("440 Hz %1").arg(low)));
    QVERIFY2(high < 0.01, qPrintable(QStringLiteral("1000 Hz %1").arg(high)));
}

void TestApplicationAudio::severalApplicationsAreMixedWithSaturation()
{
    AudioManager manager;
    QVERIFY(manager.initAudioCapture());
    QSignalSpy mixed(&manager, &AudioManager::audioCaptured);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(manager.startApplicationCapture({quint32(m_low->processId()), quint32(m_high->processId())}, elapsed));
    QCOMPARE(manager.applicationCaptures().size(), 2);
    QVERIFY(manager.hasActiveAudioCapture());
    // While several applications are mixed, the manager reports no established input format and a
    // default-constructed AudioFormat. Device mode and a single application do report an
    // established one.
    QVERIFY(!manager.isSystemAudioInputFormatEstablished());
    QCOMPARE(manager.currentAudioFormat(), AudioFormat());
    // Each application's monitor stream starts on its own time; measure once both run.
    const auto running = [&manager] {
        for (AudioCapture *capture : manager.applicationCaptures()) {
            if (static_cast<PulseAudioCapture *>(capture)->monitorStreamCount() != 1)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(running(), 5000);
    // Held by pointer because a collector cannot be copied or moved: it owns a mutex, and its
    // connection refers to it by address.
    std::vector<std::unique_ptr<BlockCollector>> delivered;
    for (AudioCapture *capture : manager.applicationCaptures())
        delivered.push_back(std::make_unique<BlockCollector>(capture));
    QTest::qWait(300);
    // The spy and the collectors are emptied together, so the start-up sound counts in neither and
    // both cover about the same stretch.
    mixed.clear();
    for (const std::unique_ptr<BlockCollector> &collector : delivered)
        collector->clear();
    // Normally enough for the condition that follows: 48000 * 12 / 10 = 57600 frames is 1.2 s per
    // application, 0.2 s more than the second judged.
    QTest::qWait(1500);
    // A busy sound server may hand an application's sound on late; it is still that sound, and
    // the mix is judged once both have handed on more than the second judged.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(delivered.cbegin(), delivered.cend(),
                                         [](const auto &collector) { return collector->frames() >= 48000 * 12 / 10; }),
                             5000);
    // The captures are stopped before the collectors go out of scope, since their connections
    // still point to them.
    manager.stopAudioCapture();
    QVERIFY(!manager.hasActiveAudioCapture());

    const std::vector<double> left = leftOfManagerBlocks(mixed);
    QVERIFY(left.size() > 48000);
    const std::vector<double> tail = window(left, double(left.size()) / 48000.0 - 1.0, 1.0);
    // Clipping takes a little from each tone.
    QVERIFY2(medianToneAmplitude(tail, 440.0) > 0.25, qPrintable(QString::number(medianToneAmplitude(tail, 440.0))));
    QVERIFY2(medianToneAmplitude(tail, 1000.0) > 0.25, qPrintable(QString::number(medianToneAmplitude(tail, 1000.0))));
    // Two tones at 0.7 add up past full scale about a fifth of the time. Saturated, those
    // samples sit exactly at the limits; wrapped around, they would scatter.
    const auto [lowest, highest] = std::minmax_element(tail.cbegin(), tail.cend());
    // Exact comparison works because dividing a 16-bit sample by 32768 loses nothing in a double:
    // 32767 gives this value and -32768 gives -1.0.
    QCOMPARE(*highest, 32767.0 / 32768.0);
    QCOMPARE(*lowest, -1.0);
    const auto atLimit = std::count_if(tail.cbegin(), tail.cend(), [](double v) { return v == -1.0 || v == 32767.0 / 32768.0; });
    // More than 5 % must be at the limits, which is over 2400 of 48000 samples. The expected fifth
    // is about 9600, so a saturated mix passes with room while a few stray peaks do not.
    QVERIFY2(atLimit * 20 > qint64(tail.size()), qPrintable(QStringLiteral("%1 of %2 at the limits").arg(atLimit).arg(tail.size())));
}

void TestApplicationAudio::applicationThatExitsLeavesSilence()
{
    // This test kills its player, so it does not use the shared ones.
    auto player = playTone(m_sink->name(), QStringLiteral("tone-short"), 700.0, 0.5, 30);
    QTRY_VERIFY_WITH_TIMEOUT(listed(PulseAudioEnumeration::audioApps(), player->processId()), 5000);
    PulseAudioCapture capture(AudioCapture::SystemAudio);
    QSignalSpy errors(&capture, &AudioCapture::captureError);
    BlockCollector collector(&capture, true);
    QVERIFY(capture.startWithProcess(uint(player->processId())));
    QTRY_COMPARE_WITH_TIMEOUT(capture.monitorStreamCount(), 1, 3000);
    QTest::qWait(800);
    // A kill gives the player no chance to drain its buffer or close its stream, as in a crash.
    player->kill();
    player->waitForFinished(3000);
    QTRY_COMPARE_WITH_TIMEOUT(capture.monitorStreamCount(), 0, 3000);
    // These counts mark where the silence begins. The clock starts after them and is read after
    // the later frame count, so blocks that arrive in between shift the result slightly; the 100
    // ms added to the upper limit leaves room for that.
    const qint64 framesAtExit = collector.frames();
    const qsizetype blocksAtExit = collector.blocks().size();
    QElapsedTimer sinceExit;
    sinceExit.start();
    QTest::qWait(1000);
    const qint64 framesLater = collector.frames();
    const qint64 windowMs = sinceExit.elapsed();
    // The loss of the application neither ends the capture nor raises an error; the caller decides
    // when to stop.
    QVERIFY(capture.isCapturing());
    capture.stop();
    QCOMPARE(errors.count(), 0);

    const QList<AudioData> blocks = collector.blocks();
    const std::vector<double> left = leftChannel(blocks);
    // From 0.1 to 0.6 s, which lies within the 800 ms waited before the kill. It makes ten 50 ms
    // pieces, each with 35 whole periods of 700 Hz.
    QVERIFY2(medianToneAmplitude(window(left, 0.1, 0.5), 700.0) > 0.2,
             qPrintable(QString::number(medianToneAmplitude(window(left, 0.1, 0.5), 700.0))));
    // After the exit the stream goes on, in silence, at the pace of the clock: block by block
    // as the time passes, not a second held back (the stall wait for a stream that may still
    // deliver) and handed on at once. A block spans the time since the one before; half a
    // second of that is left to a busy machine, more only as long as the capture's way stood
    // waiting for a processor.
    const QList<qint64> emittedAt = collector.emittedAt();
    const QList<qint64> waitNs = collector.waitNs();
    qint64 starvedMs = 0;
    // Starts at 1 or later because each block is compared with the one before it; with no block at
    // the exit, index -1 would be read.
    for (qsizetype i = qMax<qsizetype>(1, blocksAtExit); i < blocks.size(); ++i) {
        // The traced wait is a running total in nanoseconds, so the difference belongs to this
        // block alone. From 120000000 to 150000000 is 30 ms, and the block may then span up to 530
        // ms.
        const qint64 starved = (waitNs.at(i) - waitNs.at(i - 1)) / 1000000;
        starvedMs += starved;
        const qint64 spanMs = qint64(blocks.at(i).frameCount) * 1000 / 48000;
        QVERIFY2(spanMs <= 500 + starved,
                 qPrintable(QStringLiteral("block %1 after the exit spans %2 ms; emitted %3 ms after the one before, "
                                           "%4 ms of it waiting for a processor")
                                .arg(i - blocksAtExit)
                                .arg(spanMs)
                                .arg(emittedAt.at(i) - emittedAt.at(i - 1))
                                .arg(starved)));
    }
    const qint64 after = framesLater - framesAtExit;
    const QString summary = QStringLiteral("%1 frames in %2 ms (%3 ms starved)").arg(after).arg(windowMs).arg(starvedMs);
    // There are 48 frames to a millisecond. A window of 1000 ms without starvation must bring
    // between 500 * 48 = 24000 and 1100 * 48 = 52800 frames: fewer means the stream stalled, more
    // means it ran ahead of the clock.
    QVERIFY2(after <= (windowMs + 100) * 48, qPrintable(summary));
    QVERIFY2(after >= (windowMs - 500 - starvedMs) * 48, qPrintable(summary));
    const std::vector<double> tail = window(left, double(left.size()) / 48000.0 - 0.5, 0.5);
    // The filler is compared with exact zero, so even a faint remainder of the tone in the last
    // half second fails.
    QVERIFY(std::all_of(tail.cbegin(), tail.cend(), [](double v) { return v == 0.0; }));
}

void TestApplicationAudio::childThatStartsPlayingLaterIsFollowed()
{
    // A shell that starts its player only later: the capture follows the new sink input of a
    // child process.
    QProcess parent;
    // The tone file is written while the arguments are built, before the shell starts. The closing
    // "true" keeps a shell from replacing itself with its last command, which would give pacat the
    // shell's own process id and leave no child to follow.
    parent.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("sleep 2; pacat --playback --raw --format=s16le --rate=48000 "
                                                       "--channels=2 --latency-msec=200 --client-name=tone-child "
                                                       "--device=%1 %2; true")
                                            .arg(m_sink->name(), toneFile(1000.0, 0.5, 5))});
    QVERIFY(parent.waitForStarted(5000));
    PulseAudioCapture capture(AudioCapture::SystemAudio);
    BlockCollector collector(&capture);
    QVERIFY(capture.startWithProcess(uint(parent.processId())));
    // The shell is still in its two-second sleep, so the start succeeds for a process that plays
    // nothing yet. The next wait allows 5 s for the child's stream to appear.
    QCOMPARE(capture.monitorStreamCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(capture.monitorStreamCount(), 1, 5000);
    // Longer than the 0.8 s judged at the end, so that the judged part lies after the child's
    // stream was picked up.
    QTest::qWait(1200);
    capture.stop();
    stopProcess(&parent);

    const std::vector<double> left = leftChannel(collector.blocks());
    const std::vector<double> tail = window(left, double(left.size()) / 48000.0 - 0.8, 0.8);
    QVERIFY2(medianToneAmplitude(tail, 1000.0) > 0.2, qPrintable(QString::number(medianToneAmplitude(tail, 1000.0))));
    QVERIFY(medianToneAmplitude(tail, 440.0) < 0.01);  // the other players on this sink stay out
}

void TestApplicationAudio::mixCatchesUpAfterAStall()
{
    AudioManager manager;
    QVERIFY(manager.initAudioCapture());
    QSignalSpy mixed(&manager, &AudioManager::audioCaptured);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(manager.startApplicationCapture({quint32(m_low->processId()), quint32(m_high->processId())}, elapsed));
    QTest::qWait(500);
    // Unlike qWait(), msleep() runs no event loop, so nothing that depends on this thread's events
    // happens during these 200 ms.
    QThread::msleep(200);  // the GUI thread stalls; the captures keep queueing blocks
    QTest::qWait(300);
    const qsizetype afterStall = manager.pendingMixBytes();
    QTest::qWait(500);
    const qsizetype later = manager.pendingMixBytes();
    manager.stopAudioCapture();

    // One tick after the stall takes everything that piled up: what is left is less than a
    // chunk plus one capture pass, and it does not grow.
    const qsizetype bound = 3840 + 48 * 4 * 40;
    // The bound is 3840 + 7680 = 11520 bytes, or 60 ms at 192 bytes per millisecond. A stall of
    // 200 ms piles up about 38400 bytes per application, so a backlog that was kept would exceed
    // it. The second reading, 500 ms later, catches one that grows slowly.
    QVERIFY2(afterStall <= bound, qPrintable(QString::number(afterStall)));
    QVERIFY2(later <= bound, qPrintable(QString::number(later)));
    // A small backlog alone could also come from a mixer that delivers too little. The run lasts
    // about 1.5 s, so asking for more than 57600 frames (1.2 s) leaves 0.3 s for the start-up.
    qint64 frames = 0;
    for (const QList<QVariant> &arguments : std::as_const(mixed))
        frames += arguments.first().value<AudioData>().frameCount;
    QVERIFY2(frames > 48000 * 12 / 10, qPrintable(QString::number(frames)));
}

void TestApplicationAudio::deviceModeThroughTheManager()
{
    AudioManager manager;
    QVERIFY(manager.initAudioCapture());
    QVERIFY(manager.initMicrophoneCapture());
    QSignalSpy system(&manager, &AudioManager::audioCaptured);
    QSignalSpy microphone(&manager, &AudioManager::microphoneCaptured);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(manager.startDeviceCapture(m_sink->name(), elapsed));
    // The sink's monitor stands in for a microphone, so the test needs no recording hardware and
    // both captures hear the same sink.
    manager.startMicrophoneOnDevice(m_sink->monitor());
    QVERIFY(manager.hasActiveAudioCapture());
    QVERIFY(manager.isSystemAudioInputFormatEstablished());
    QTRY_VERIFY_WITH_TIMEOUT(system.count() > 10 && microphone.count() > 10, 3000);
    QCOMPARE(manager.microphoneCapture()->audioFormat().channels, 1);
    // The expected warning has to be registered before the call, and QtTest fails the function if
    // it does not come. A second start while capturing only warns.
    QTest::ignoreMessage(QtWarningMsg, "[AudioManager] 系统音频已在捕获中");
    manager.startAudioCapture();
    manager.stopAudioCapture();
    manager.stopMicrophoneCapture();
    QVERIFY(!manager.hasActiveAudioCapture());
    QVERIFY(!manager.microphoneCapture()->isCapturing());
    // Stopping also resets the reported format to its default.
    QCOMPARE(manager.currentAudioFormat(), AudioFormat());
}

void TestApplicationAudio::invalidProcessStarts()
{
    PulseAudioCapture capture(AudioCapture::SystemAudio);
    QTest::ignoreMessage(QtWarningMsg, "[AudioCapture] 无效进程 ID");
    // Process id 0 is turned down with a message of its own, different from the one for a process
    // that does not exist.
    QVERIFY(!capture.startWithProcess(0));
    QProcess gone;
    gone.start(QStringLiteral("true"));
    gone.waitForFinished(3000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[AudioCapture\\] 无法打开目标进程 PID:")));
    // QProcess reports 0 once its process has finished, so the fallback 999999 is what gets tried.
    // Passing that 0 on would only repeat the check for an invalid id.
    QVERIFY(!capture.startWithProcess(uint(gone.processId() > 0 ? gone.processId() : 999999)));
    QVERIFY(!capture.isCapturing());
}

void TestApplicationAudio::managerFollowsTheModels()
{
    // The three models are declared before the manager, which is given pointers to them, so they
    // outlive it.
    AudioOutputDeviceListModel outputs;
    for (AudioDeviceInfo *device : enumerateEndpoints(false))
        outputs.addDevice(device);
    MicrophoneListModel microphones;
    for (AudioDeviceInfo *device : enumerateEndpoints(true))
        microphones.addDevice(device);
    AudioAppSourceListModel apps;
    for (AudioAppInfo *app : enumerateAudioApps()) {
        // A refused entry stays ours, so it is deleted here; an accepted one is left to the model.
        if (!apps.addApp(app))
            delete app;
    }
    QVERIFY(outputs.selectedIndex() >= 0);  // the default sink arrived and was selected
    QVERIFY(microphones.selectedIndex() >= 0);

    AudioManager manager;
    // The order of setup is checked step by step: a start before initialisation warns, and so does
    // a start after it while no output model is set.
    QTest::ignoreMessage(QtWarningMsg, "[AudioManager] 系统音频未初始化");
    manager.startAudioCapture();
    QVERIFY(manager.initAudioCapture());
    QVERIFY(manager.initMicrophoneCapture());
    QTest::ignoreMessage(QtWarningMsg, "[AudioManager] 设备模式: audioOutputDeviceListModel 未设置");
    manager.startAudioCapture();
    manager.setAudioOutputDeviceListModel(&outputs);
    manager.setAudioAppSourceListModel(&apps);
    manager.setMicrophoneListModel(&microphones);

    // Device mode: the chosen output device.
    outputs.selectDeviceById(m_sink->name());
    manager.startAudioCapture();
    // The pointer is kept to show later that application mode with one process uses this same
    // capture object.
    auto *system = static_cast<PulseAudioCapture *>(manager.audioCapture());
    QVERIFY(system->isCapturing());
    // Choosing an output device means recording its monitor, so the source name is not the id that
    // was selected.
    QCOMPARE(system->sourceName(), m_sink->monitor());
    manager.startMicrophoneCapture();
    QVERIFY(manager.microphoneCapture()->isCapturing());
    QCOMPARE(static_cast<PulseAudioCapture *>(manager.microphoneCapture())->sourceName(),
             microphones.selectedDeviceId());
    manager.stopAudioCapture();
    manager.stopMicrophoneCapture();

    // Application mode with one checked application: the system-audio capture itself follows it.
    QSignalSpy modeChanged(&manager, &AudioManager::audioSourceModeChanged);
    manager.setAudioSourceMode(AudioManager::AudioSourceMode_App);
    // Setting the mode it already has must not signal again, hence one change for two calls.
    manager.setAudioSourceMode(AudioManager::AudioSourceMode_App);
    QCOMPARE(modeChanged.count(), 1);
    // With no application checked the start fails and gives two warnings, first the reason and
    // then the failure itself. Checking one afterwards is enough for the next start to succeed.
    QTest::ignoreMessage(QtWarningMsg, "[AudioManager] 应用模式: 未选中应用");
    QTest::ignoreMessage(QtWarningMsg, "[AudioManager] 系统音频启动失败");
    manager.startAudioCapture();
    apps.setSelectedByProcessId(uint(m_low->processId()), true);
    manager.startAudioCapture();
    QVERIFY(system->isCapturing());
    QCOMPARE(system->processId(), uint(m_low->processId()));
    // A single application needs no mixing, so no separate captures are created, unlike the two in
    // the saturation test.
    QVERIFY(manager.applicationCaptures().isEmpty());
    QVERIFY(manager.isSystemAudioInputFormatEstablished());
    // In application mode this stays at the default even though the input format counts as
    // established, so the two queries are not interchangeable.
    QCOMPARE(manager.currentAudioFormat(), AudioFormat());
    manager.stopAudioCapture();
    QVERIFY(!manager.hasActiveAudioCapture());
}

QTEST_MAIN(TestApplicationAudio)
#include "tst_application_audio.moc"
