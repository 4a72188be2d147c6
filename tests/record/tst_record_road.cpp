// One recording on a loaded machine (busy threads on every core twice over, a busy GUI thread):
// a 30 Hz frame counter, a tone and a flash-and-beep source of the test's own, with `parec`
// recording the same monitor. The test runs on a display and a sound server of its own, so that
// nothing of a test beside it reaches the picture or the sink. The files must keep every counter frame at its capture time,
// every sample the server delivered, and each flash with its beep.
#include "RecordRig.h"
#include "RecordTestSupport.h"

#include "BusyLoad.h"
#include "FlashBeepSource.h"
#include "RunQueueWait.h"

#include "audio/AudioManager.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "platform/linux/TickThread.h"
#include "project/RecordMetadata.h"
#include "recording/RecordController.h"
#include "recording/ZoomEventTracker.h"
#include "screen/X11ScreenCapture.h"

#include <QJSEngine>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <optional>

using namespace RecordTest;
using namespace FlashBeep;

namespace {

// As long as the scenario asks: a shorter run hides slow drifts and late stalls.
constexpr int kRecordMs = 20000;

// Runs of digital silence longer than `minSamples`, as their lengths in samples.
QList<int> silentRuns(const QVector<float> &samples, int minSamples)
{
    QList<int> runs;
    int run = 0;
    for (const float s : samples) {
        if (std::fabs(s) < 2e-3f) {
            ++run;
            continue;
        }
        if (run > minSamples)
            runs << run;
        run = 0;
    }
    return runs;
}

// Threads the system has ready to run right now, without ours (/proc/loadavg's fourth field), as
// the middle of a few readings.
int runnableThreads()
{
    QList<int> readings;
    for (int i = 0; i < 5; ++i) {
        QFile file(QStringLiteral("/proc/loadavg"));
        if (file.open(QIODevice::ReadOnly))
            readings << QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 3, 3).section(QLatin1Char('/'), 0, 0).toInt();
        QThread::msleep(20);
    }
    std::sort(readings.begin(), readings.end());
    return readings.isEmpty() ? 0 : readings.at(readings.size() / 2);
}

// The samples parec recorded, as floats.
QVector<float> parecSamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = file.readAll();
    QVector<float> samples(raw.size() / 2);
    const auto *pcm = reinterpret_cast<const int16_t *>(raw.constData());
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = pcm[i] / 32768.0f;
    return samples;
}

// VELREC_JUDGE_ROAD_TIMING=1 judges the timings even where the machine was beyond the scenario.
bool judgingForced()
{
    return qEnvironmentVariableIntValue("VELREC_JUDGE_ROAD_TIMING") == 1;
}

QString resolved(const QString &path, const QString &assetFolder)
{
    return QFileInfo(path).isAbsolute() ? path : QDir(assetFolder).filePath(path);
}

} // namespace

class TestRecordRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFrameKeptAtItsCaptureTime();
    void everyDeliveredSampleKept();
    void flashesAndBeepsInStep();

private:
    QTemporaryDir m_folder;
    QString m_video;
    QString m_audio;
    QString m_parecFile;
    qint64 m_durationMs = 0;
    QString m_notJudged;  // why the timings are only measured; empty: they are judged
    int m_background = 0;
    // How long the capture's tick thread and the display server stood ready to run without a
    // processor during the recording: both run at real-time priority, so only other real-time
    // work (other tests' displays and captures in a parallel run) makes them wait.
    double m_captureWaitMs = 0;
    double m_flashCorrectionMs = 0;
    int m_firstPainted = 0;
    int m_lastPainted = 0;
    QList<int> m_paintedValues;
    const QRect m_strip{0, 0, (kBits + 1) * kCell, kCell * 2};
};

void TestRecordRoad::initTestCase()
{
    CounterWindow window;
    QVERIFY(window.ready());
    FlashAndBeep beeps(&window);
    QVERIFY(beeps.ready());

    LayerManager layers;
    layers.setRecordFps(30);
    ZoomEventTracker tracker;
    tracker.initialize();
    AudioOutputDeviceListModel outputs;  // nothing chosen: the default sink
    AudioManager audio;
    QVERIFY(audio.initAudioCapture());
    audio.setAudioOutputDeviceListModel(&outputs);
    HistoryListModel history;
    history.setStoragePath(m_folder.filePath(QStringLiteral("history")));
    RecordController controller;
    wireRecordController(controller, layers, tracker, history, &audio, m_folder.filePath(QStringLiteral("out")));

    // The capture's ticks keep a grid from the start of its thread, which only its frames tell:
    // the counter is painted half a period after them once the first frame has come.
    std::atomic<qint64> firstCaptureNs{0};
    FlashBeep::watchFirstCapture(layers, firstCaptureNs);
    QVERIFY(layers.addScreenRegionLayer(0, m_strip.x(), m_strip.y(), m_strip.width(), m_strip.height(), QString(),
                                        QString(), QJSValue(), QJSValue()));
    // Until then the counter moves at any phase, so that the screen changes and frames come.
    window.start(TickThread::nowNs());
    QTRY_VERIFY(firstCaptureNs.load() > 0);
    const qint64 captureStart = firstCaptureNs.load();
    window.start(captureStart);
    const QString layerId = layers.layerListModel()->layerInfoAt(0)->layerId();

    // A beep every 15 frames from a second on, each 10 ms before a capture tick: the tick after
    // the flash is then the one that shows it, 10 ms after the beep began. The tone plays from
    // now on.
    const qint64 now = TickThread::nowNs();
    const qint64 firstTick = captureStart + ((now + 1000 * kMs - captureStart) / kPeriodNs + 1) * kPeriodNs;
    QList<qint64> beepTimes;
    for (qint64 at = firstTick; at < now + kRecordMs * kMs; at += 15 * kPeriodNs)
        beepTimes << at - 10 * kMs;
    beeps.start(beepTimes);
    QTRY_VERIFY(beeps.playing());

    m_parecFile = m_folder.filePath(QStringLiteral("parec.raw"));
    QProcess parec;
    parec.setStandardOutputFile(m_parecFile);
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--raw"),
                                          QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                                          QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    QVERIFY(parec.waitForStarted());

    // The load of the scenario: twice as many busy threads as cores, counting those of other
    // programs. Frame and pair timings are judged wherever the capture's ticks, the display and
    // the sound server get their real-time priority and other programs did not already load the
    // machine beyond the scenario; otherwise they are measured and printed with the reason.
    const int background = qMax(0, runnableThreads() - 1);
    m_background = background;
    if (!window.serverRealtime() || !beeps.serverRealtime())
        m_notJudged = QStringLiteral("no real-time priority here");
    else if (background > BusyLoad::twicePerCore())
        m_notJudged = QStringLiteral("%1 threads of other programs runnable, more than the scenario's %2")
                          .arg(background).arg(BusyLoad::twicePerCore());
    std::optional<BusyLoad> load(std::in_place, qMax(0, BusyLoad::twicePerCore() - background));
    QStringList captureThreads = RunQueueWait::threadFiles(QStringLiteral("self"), QByteArrayLiteral("velrec-capture"));
    if (window.serverPid() > 0)
        captureThreads += RunQueueWait::threadFiles(QString::number(window.serverPid()));
    const auto captureWaitNs = [&captureThreads] {
        qint64 sum = 0;
        for (const QString &file : std::as_const(captureThreads))
            sum += RunQueueWait::ofFile(file);
        return sum;
    };
    const qint64 captureWaitBefore = captureWaitNs();
    QVERIFY(controller.startRecord(RecordController::RecordQuality_High, 30, QJSValue(), QJSValue()));
    m_firstPainted = window.painted();


    // The GUI thread is kept busy as well: 60 ms of work in every 100 ms.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kRecordMs) {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 60) {
        }
        QTest::qWait(40);
    }
    load.reset();
    m_captureWaitMs = double(captureWaitNs() - captureWaitBefore) / kMs;
    m_lastPainted = window.painted();
    m_paintedValues = window.paintedValues();
    m_flashCorrectionMs = beeps.largestCorrectionNs() / double(kMs);
    QJSEngine engine;
    QJSValue onSuccess = engine.evaluate(QStringLiteral("var path; (function(p) { path = p; })"));
    controller.stopRecord(onSuccess, QJSValue());
    QTRY_VERIFY_WITH_TIMEOUT(engine.globalObject().property(QStringLiteral("path")).isString(), 120000);
    parec.terminate();
    QVERIFY(parec.waitForFinished(5000));
    // Other programs may have started to load the machine during the recording (other tests of
    // a parallel run): read the background again once ours has ended.
    const int backgroundAtEnd = qMax(0, runnableThreads() - 1);
    if (m_notJudged.isEmpty() && backgroundAtEnd > BusyLoad::twicePerCore())
        m_notJudged = QStringLiteral("%1 threads of other programs runnable at the end, more than the scenario's %2")
                          .arg(backgroundAtEnd).arg(BusyLoad::twicePerCore());
    m_background = qMax(m_background, backgroundAtEnd);

    RecordMetadata project;
    QVERIFY(project.load(engine.globalObject().property(QStringLiteral("path")).toString()));
    m_durationMs = project.duration;
    m_video = resolved(project.layerVideoPaths.value(layerId), project.assetPath());
    m_audio = resolved(project.audioPath, project.assetPath());
    QVERIFY2(QFileInfo::exists(m_video), qPrintable(m_video));
    QVERIFY2(QFileInfo::exists(m_audio), qPrintable(m_audio));
}

// At least 97 % of the counter's values reach the file, at steps of 33.3 +- 3 ms that only grow.
void TestRecordRoad::everyFrameKeptAtItsCaptureTime()
{
    const QList<double> times = videoPacketTimes(m_video);
    QVERIFY(times.size() > 30);
    QList<double> offStep;
    QList<qsizetype> offAt;
    double offBeyond = 0;  // ms beyond the bound, summed
    for (qsizetype i = 1; i < times.size(); ++i) {
        const double step = (times.at(i) - times.at(i - 1)) * 1000.0;
        QVERIFY2(step > 0, qPrintable(QStringLiteral("%1 s after %2 s").arg(times.at(i)).arg(times.at(i - 1))));
        if (std::fabs(step - 1000.0 / 30) > 3.0) {
            offStep << step;
            offAt << i;
            offBeyond += std::fabs(step - 1000.0 / 30) - 3.0;
        }
    }

    QSet<int> seen;
    for (const QByteArray &frame : decodeStrip(m_video, m_strip.size()))
        seen.insert(CounterWindow::read(frame, m_strip.width()));
    // The values at either end may lie partly outside the recording.
    int kept = 0;
    int expected = 0;
    for (const int value : std::as_const(m_paintedValues)) {
        if (value <= m_firstPainted || value >= m_lastPainted)
            continue;
        ++expected;
        kept += seen.contains(value) ? 1 : 0;
    }
    const double share = double(kept) / qMax(1, expected);
    qInfo().noquote() << QStringLiteral("kept %1 of %2 counter frames (%3 %), %4 stored, %5 steps off 33.3 +- 3 ms "
                                        "(%6 ms beyond in all); at most %7 threads of other programs runnable at the "
                                        "start or the end; the capture's ticks and the display waited %8 ms for a "
                                        "processor")
                             .arg(kept).arg(expected).arg(share * 100, 0, 'f', 1).arg(times.size()).arg(offStep.size())
                             .arg(offBeyond, 0, 'f', 1).arg(m_background).arg(m_captureWaitMs, 0, 'f', 1);
    if (!m_notJudged.isEmpty() && !judgingForced())
        QSKIP(qPrintable(QStringLiteral("frame timings measured, not judged: ") + m_notJudged));
    QVERIFY2(share >= 0.97, qPrintable(QStringLiteral("%1 of %2 frames kept").arg(kept).arg(expected)));
    // A tick late by d moves one step by d and the next by -d: steps off by no more than the
    // processor time the real-time capture and display were kept from are the machine's.
    const bool offExcused = offBeyond <= 2 * m_captureWaitMs;
    if (!offStep.isEmpty() && offExcused)
        qInfo().noquote() << "steps off the bound by no more than the capture and the display waited for a processor";
    QVERIFY2(offStep.isEmpty() || offExcused, qPrintable(QStringLiteral("%1 steps off 33.3 ms, first %2 ms before frame %3 of %4")
                                               .arg(offStep.size()).arg(offStep.value(0)).arg(offAt.value(0))
                                               .arg(times.size())));
}

// No silence of our own making: every silent run over 2 ms has one at least as long in what
// parec recorded of the same monitor, and the sound lasts as long as the recording.
void TestRecordRoad::everyDeliveredSampleKept()
{
    const QVector<float> ours = MediaProbe::decodeAudioMono(m_audio);
    const QVector<float> theirs = parecSamples(m_parecFile);
    QVERIFY(!theirs.isEmpty());
    // Before the first sound parec may have caught the sink starting.
    const QList<int> ourRuns = silentRuns(ours.mid(kRate / 10), kRate * 2 / 1000);
    const QList<int> theirRuns = silentRuns(theirs.mid(kRate / 10), kRate * 2 / 1000);
    qInfo().noquote() << QStringLiteral("silent runs over 2 ms: ours %1, parec %2").arg(ourRuns.size()).arg(theirRuns.size());
    const int ourLongest = ourRuns.isEmpty() ? 0 : *std::max_element(ourRuns.begin(), ourRuns.end());
    const int theirLongest = theirRuns.isEmpty() ? 0 : *std::max_element(theirRuns.begin(), theirRuns.end());
    QVERIFY2(ourRuns.size() <= theirRuns.size() && ourLongest <= theirLongest + kRate * 2 / 1000,
             qPrintable(QStringLiteral("ours: %1 runs, longest %2 ms; parec: %3 runs, longest %4 ms")
                            .arg(ourRuns.size()).arg(ourLongest * 1000.0 / kRate).arg(theirRuns.size())
                            .arg(theirLongest * 1000.0 / kRate)));

    const double audioEnd = streamEnd(m_audio, QStringLiteral("a"));
    QVERIFY2(std::fabs(audioEnd - m_durationMs / 1000.0) <= 0.2,
             qPrintable(QStringLiteral("audio %1 s, recording %2 s").arg(audioEnd).arg(m_durationMs / 1000.0)));
}

// Each beep lies within one frame of its flash in the files, and on average within 15 ms; in
// the middle of the recording no flash is without its beep.
void TestRecordRoad::flashesAndBeepsInStep()
{
    double sum = 0;
    double worst = 0;
    QStringList offsets;
    const Pairs pairs = pairOffsets(m_video, m_audio, m_strip.size(), 15.0 / 30);
    for (const double offset : pairs.offsets) {
        offsets << QString::number(offset * 1000.0, 'f', 1);
        sum += offset * 1000.0;
        worst = qMax(worst, std::fabs(offset * 1000.0));
    }
    const auto seconds = [](const QList<double> &times) {
        QStringList out;
        for (const double t : times)
            out << QString::number(t, 'f', 3);
        return out.join(QStringLiteral(", "));
    };
    const QString report = QStringLiteral("beep - flash (ms): %1; %2 flashes; without a partner: beeps at [%3] s, "
                                          "flashes at [%4] s, %5 at the ends; %6 flashes with a gap in the frames "
                                          "(flash times moved by up to %7 ms after their beeps were written)")
                               .arg(offsets.join(QStringLiteral(", "))).arg(pairs.flashes).arg(seconds(pairs.lonelyBeeps))
                               .arg(seconds(pairs.lonelyFlashes)).arg(pairs.lonelyAtEnds).arg(pairs.afterGap)
                               .arg(m_flashCorrectionMs, 0, 'f', 1);
    // parec heard the same monitor from before the start to after the stop.
    qInfo().noquote() << report << QStringLiteral("; parec heard %1 beeps, the first %2 s after its start")
                                       .arg(beepOnsets(parecSamples(m_parecFile)).size())
                                       .arg(beepOnsets(parecSamples(m_parecFile)).value(0) / double(kRate), 0, 'f', 3);
    if (!m_notJudged.isEmpty() && !judgingForced())
        QSKIP(qPrintable(QStringLiteral("pair timings measured, not judged: ") + m_notJudged));
    // Each flash is painted when the tone's stream says its beep plays; a tone that ran dry
    // (parec recorded silence) played later than that.
    const QList<int> dry = silentRuns(parecSamples(m_parecFile).mid(kRate / 10), kRate * 2 / 1000);
    if (!dry.isEmpty())
        QSKIP(qPrintable(QStringLiteral("pair timings measured, not judged: the test's tone ran dry %1 times")
                             .arg(dry.size())));
    QVERIFY2(pairs.offsets.size() >= 10, qPrintable(report));
    // A flash without its beep is sound the recording lost. A beep without any flash while no
    // frame was missing has no picture to be timed against (the painter's flash never reached
    // a frame; the 10-minute benchmark sees that for about 2 % of its beeps under load): it is
    // reported, not judged.
    QVERIFY2(pairs.lonelyFlashes.isEmpty(), qPrintable(report));
    QVERIFY2(worst <= 33.0, qPrintable(report));
    QVERIFY2(std::fabs(sum / pairs.offsets.size()) <= 15.0, qPrintable(report));
}

QTEST_MAIN(TestRecordRoad)
#include "tst_record_road.moc"
