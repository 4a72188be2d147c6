// System audio and microphone capture against the test environment's sound server.
#include "BlockCollector.h"
#include "PulseTestKit.h"

#include "audio/MicrophoneWatch.h"
#include "platform/pulse/PulseAudioCapture.h"

#include <QtTest>

using namespace PulseTestKit;

class TestPulseAudioCapture : public QObject
{
    Q_OBJECT

private slots:
    void pollInterval_data();
    void pollInterval();
    void systemAudioCarriesTheTone_data();
    void systemAudioCarriesTheTone();
    void suspendedSinkIsFilledWithSilence();
    void disabledRecordingDeliversSilence();
    void startAndStopRules();
    void unknownDeviceFails();
    void deadMicrophoneIsRestartedThenReportedOnce();
};

void TestPulseAudioCapture::pollInterval_data()
{
    QTest::addColumn<quint32>("bufferFrames");
    QTest::addColumn<int>("expected");
    QTest::newRow("480 frames") << 480u << 5;
    QTest::newRow("4800 frames") << 4800u << 10;
    QTest::newRow("tiny buffer") << 40u << 1;
    QTest::newRow("no buffer") << 0u << 1;
}

void TestPulseAudioCapture::pollInterval()
{
    QFETCH(quint32, bufferFrames);
    QFETCH(int, expected);
    QCOMPARE(PulseAudioCapture::pollIntervalMs(bufferFrames, 48000), expected);
}

void TestPulseAudioCapture::systemAudioCarriesTheTone_data()
{
    // Other tests play 1 kHz into the shared default sink as well, and two tones of one
    // frequency can cancel; there a frequency of our own is used.
    QTest::addColumn<bool>("defaultSink");
    QTest::addColumn<double>("frequency");
    QTest::newRow("default sink") << true << 1100.0;
    QTest::newRow("chosen sink") << false << 1000.0;
}

void TestPulseAudioCapture::systemAudioCarriesTheTone()
{
    QFETCH(bool, defaultSink);
    QFETCH(double, frequency);
    PrivateSink sink(QStringLiteral("tone"));
    QVERIFY(sink.isValid());

    PulseAudioCapture capture(AudioCapture::SystemAudio);
    BlockCollector collector(&capture, true);
    QSignalSpy started(&capture, &AudioCapture::captureStarted);
    QVERIFY(capture.start(defaultSink ? QString() : sink.name()));
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();  // the capture clock starts after this
    QCOMPARE(started.count(), 1);
    if (defaultSink)
        QCOMPARE(capture.sourceName(), pactl({QStringLiteral("get-default-sink")}) + QStringLiteral(".monitor"));
    else
        QCOMPARE(capture.sourceName(), sink.monitor());

    auto player = playTone(defaultSink ? QString() : sink.name(), QStringLiteral("tone"), frequency, 0.5, 5);
    QTest::qWait(3000);
    QSignalSpy stopped(&capture, &AudioCapture::captureStopped);
    capture.stop();
    QCOMPARE(stopped.count(), 1);
    stopProcess(player.get());

    const QList<AudioData> blocks = collector.blocks();
    const QList<qint64> emitted = collector.emittedAt();
    const QList<qint64> waitNs = collector.waitNs();
    QVERIFY(blocks.size() > 20);
    qint64 previous = 0;
    int late = 0;
    int lateWithoutWait = 0;
    qsizetype before = 0;  // the last block emitted by the time the current one ends
    for (int i = 0; i < blocks.size(); ++i) {
        const AudioData &block = blocks[i];
        QCOMPARE(block.format.sampleRate, 48000);
        QCOMPARE(block.format.channels, 2);
        QCOMPARE(block.format.bitsPerSample, 16);
        QVERIFY(!block.format.isFloat && !block.format.isNonInterleaved);
        QCOMPARE(block.data.size(), qsizetype(block.frameCount) * 4);
        QVERIFY2(block.timestamp >= previous, "time stamps go back");
        previous = block.timestamp;
        // A block is stamped with the moment its last sound was captured, as the server dates
        // it: a monitor's sound may still be on its way out of the sink when it is read, so a
        // little after the moment it was handed on; otherwise within 20 ms before it, unless the
        // machine kept the sound's way to us (the server's threads, libpulse's, the capture
        // thread) waiting for a processor in between: only lateness beyond that wait is ours.
        const qint64 end = block.timestamp;
        QVERIFY2(end <= emitted[i] + 50 && end >= emitted[i] - 200,
                 qPrintable(QStringLiteral("block %1 ends at %2, emitted %3").arg(i).arg(end).arg(emitted[i])));
        while (before + 1 < i && emitted[before + 1] <= end)
            ++before;
        const qint64 waitedMs = (waitNs[i] - waitNs[before]) / 1000000;
        late += end < emitted[i] - 20 ? 1 : 0;
        lateWithoutWait += end < emitted[i] - 20 - waitedMs ? 1 : 0;
    }
    const QString lateness = QStringLiteral("%1 of %2 blocks late, %3 of them beyond the time the sound's way waited "
                                            "for a processor (%4 ms in all)")
                                 .arg(late).arg(blocks.size()).arg(lateWithoutWait)
                                 .arg((waitNs.last() - waitNs.first()) / 1000000);
    qInfo().noquote() << lateness;
    QVERIFY2(lateWithoutWait * 20 <= blocks.size(), qPrintable(lateness));
    // The stream keeps the pace of the clock: never more than 20 ms ahead of it (silence is
    // only put where the server had no sound), and behind only by the server's latency (which a
    // loaded machine stretches).
    const qint64 elapsedFrames = (emitted.last() - startedAt) * 48;
    const qint64 frames = collector.frames();
    QVERIFY2(frames <= elapsedFrames + 20 * 48 && frames >= elapsedFrames - 400 * 48,
             qPrintable(QStringLiteral("%1 frames in %2 frames of time").arg(frames).arg(elapsedFrames)));
    const std::vector<double> left = leftChannel(blocks);
    const std::vector<double> playing = window(left, double(left.size()) / 48000.0 - 1.2, 1.0);
    const double amplitude = medianToneAmplitude(playing, frequency);
    // Played at 0.5; on a loaded machine the player may fall behind and the sink play silence,
    // so only a clear presence is asked for.
    QVERIFY2(amplitude > 0.2, qPrintable(QStringLiteral("%1 Hz amplitude %2").arg(frequency).arg(amplitude)));
    if (!defaultSink)  // the default sink is shared with other tests; ours carries only our tone
        QVERIFY(medianToneAmplitude(playing, 2500.0) < 0.01);
}

void TestPulseAudioCapture::suspendedSinkIsFilledWithSilence()
{
    PrivateSink sink(QStringLiteral("suspended"));
    QVERIFY(sink.isValid());
    QVERIFY(sink.suspend(true));

    PulseAudioCapture capture(AudioCapture::SystemAudio);
    BlockCollector collector(&capture);
    QVERIFY(capture.start(sink.name()));
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();  // the capture clock starts after this
    QTest::qWait(1500);
    capture.stop();

    const QList<AudioData> blocks = collector.blocks();
    QVERIFY(!blocks.isEmpty());
    int largest = 0;
    for (const AudioData &block : blocks) {
        QVERIFY(block.data.count('\0') == block.data.size());
        largest = std::max(largest, block.frameCount);
    }
    const qint64 lastEmitted = collector.emittedAt().last();
    const qint64 expected = (lastEmitted - startedAt) * 48;
    const qint64 got = collector.frames();
    // The stream keeps up with the clock: the delivered frames cover the time since the start
    // up to one block (plus the poll before the first pass).
    QVERIFY2(std::abs(got - expected) <= largest + 48 * 10,
             qPrintable(QStringLiteral("frames %1, elapsed x 48000 = %2, block %3").arg(got).arg(expected).arg(largest)));
    sink.suspend(false);
}

void TestPulseAudioCapture::disabledRecordingDeliversSilence()
{
    PrivateSink sink(QStringLiteral("disabled"));
    QVERIFY(sink.isValid());
    PulseAudioCapture capture(AudioCapture::SystemAudio);
    QSignalSpy changed(&capture, &AudioCapture::enabledRecordChanged);
    capture.setEnabledRecord(false);
    capture.setEnabledRecord(false);
    QCOMPARE(changed.count(), 1);
    BlockCollector collector(&capture);
    auto player = playTone(sink.name(), QStringLiteral("tone-muted"), 1000.0, 0.5, 3);
    QVERIFY(capture.start(sink.name()));
    QTest::qWait(800);
    capture.stop();
    stopProcess(player.get());
    const QList<AudioData> blocks = collector.blocks();
    QVERIFY(!blocks.isEmpty());
    qint64 frames = 0;
    for (const AudioData &block : blocks) {
        QCOMPARE(block.data.count('\0'), block.data.size());
        frames += block.frameCount;
    }
    QVERIFY(frames > 48000 / 2);
}

void TestPulseAudioCapture::startAndStopRules()
{
    PrivateSink sink(QStringLiteral("rules"));
    QVERIFY(sink.isValid());
    PulseAudioCapture capture(AudioCapture::SystemAudio);
    QSignalSpy stopped(&capture, &AudioCapture::captureStopped);
    capture.stop();
    QCOMPARE(stopped.count(), 0);

    QVERIFY(capture.start(sink.name()));
    QTest::ignoreMessage(QtWarningMsg, "[AudioCapture] 已在捕获中");
    QVERIFY(!capture.start(QString()));
    QCOMPARE(capture.sourceName(), sink.monitor());
    QVERIFY(capture.isCapturing());
    capture.stop();
    QVERIFY(!capture.isCapturing());
    QCOMPARE(stopped.count(), 1);

    // A stopped capture starts again, on a fresh thread, and delivers again.
    BlockCollector collector(&capture);
    QVERIFY(capture.start(sink.name()));
    QTRY_VERIFY_WITH_TIMEOUT(collector.frames() > 4800, 3000);
    capture.stop();
    QCOMPARE(stopped.count(), 2);
}

void TestPulseAudioCapture::unknownDeviceFails()
{
    for (auto type : {AudioCapture::SystemAudio, AudioCapture::Microphone}) {
        PulseAudioCapture capture(type);
        QSignalSpy started(&capture, &AudioCapture::captureStarted);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[AudioCapture\\] 获取音频设备失败")));
        QTest::ignoreMessage(QtWarningMsg, "[AudioCapture] PulseAudio 初始化失败");
        QVERIFY(!capture.start(QStringLiteral("no_such_device")));
        QVERIFY(!capture.isCapturing());
        QCOMPARE(started.count(), 0);
    }
}

namespace {
struct LogLine
{
    qint64 at;
    QString text;
};
QList<LogLine> g_lines;
QMutex g_linesMutex;
QElapsedTimer g_clock;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtWarningMsg)
        return;
    QMutexLocker lock(&g_linesMutex);
    g_lines.append({g_clock.elapsed(), message});
}
} // namespace

void TestPulseAudioCapture::deadMicrophoneIsRestartedThenReportedOnce()
{
    // A null sink's monitor with nothing playing: a healthy stream of exact zeros.
    PrivateSink sink(QStringLiteral("deadmic"));
    QVERIFY(sink.isValid());
    const QString defaultSource = pactl({QStringLiteral("get-default-source")});

    PulseAudioCapture capture(AudioCapture::Microphone);
    QSignalSpy blocked(&capture, &AudioCapture::captureSuspectedBlocked);
    QSignalSpy errors(&capture, &AudioCapture::captureError);
    g_lines.clear();
    g_clock.start();
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const bool started = capture.start(sink.monitor());
    const AudioFormat first = capture.audioFormat();
    QTRY_VERIFY_WITH_TIMEOUT(blocked.count() == 1, 20000);
    const qint64 reportedAt = g_clock.elapsed();
    QTest::qWait(2500);  // more dead windows: the report is not repeated
    const int reports = blocked.count();
    const QString sourceAfter = capture.sourceName();
    const AudioFormat last = capture.audioFormat();
    capture.stop();
    qInstallMessageHandler(previous);

    QVERIFY(started);
    QCOMPARE(first.channels, 1);  // the first opening asks for mono
    QCOMPARE(reports, 1);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(blocked.first().first().toString(), MicrophoneWatch::blockedHint());

    QList<LogLine> restarts;
    int blockedLines = 0;
    for (const LogLine &line : std::as_const(g_lines)) {
        if (line.text.startsWith(QStringLiteral("[AudioCapture][MIC][RESTART]")))
            restarts.append(line);
        blockedLines += line.text.startsWith(QStringLiteral("[AudioCapture][MIC][BLOCKED]")) ? 1 : 0;
    }
    QCOMPARE(restarts.size(), 3);
    QCOMPARE(blockedLines, 1);
    QVERIFY2(restarts[0].text.contains(QStringLiteral("(1/3) 策略=mixFormat (上次=1ch+AUTOCONVERT) 设备=用户选择设备")),
             qPrintable(restarts[0].text));
    QVERIFY2(restarts[1].text.contains(QStringLiteral("(2/3) 策略=1ch+AUTOCONVERT (上次=mixFormat) 设备=默认设备(回退)")),
             qPrintable(restarts[1].text));
    QVERIFY2(restarts[2].text.contains(QStringLiteral("(3/3) 策略=mixFormat (上次=1ch+AUTOCONVERT) 设备=默认设备(回退)")),
             qPrintable(restarts[2].text));
    // Two dead windows of one second before each step; allow a loaded machine its slack.
    const qint64 steps[] = {restarts[0].at, restarts[1].at - restarts[0].at, restarts[2].at - restarts[1].at,
                            reportedAt - restarts[2].at};
    for (qint64 step : steps)
        QVERIFY2(step >= 1800 && step <= 5000, qPrintable(QStringLiteral("step of %1 ms").arg(step)));
    // From the second restart on the default source is used; the last opening took its own format.
    QCOMPARE(sourceAfter, defaultSource);
    QCOMPARE(last.channels, 2);
}

QTEST_GUILESS_MAIN(TestPulseAudioCapture)
#include "tst_pulse_audio_capture.moc"
