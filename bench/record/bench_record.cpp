// Records the animated 1920x1080 screen at 30 fps with system audio through RecordController
// (layer manager, screen capture, session, encoders, PulseAudio), then records the same display
// with `ffmpeg -f x11grab ... -c:v libx264 -preset ultrafast` plus `-f pulse` of the same
// monitor, and compares frames written and dropped and the CPU time of both (the recording
// process plus the X server's share, since both make the server copy the screen). Both record
// `seconds` of their own clock, and the frames each kept are counted in its file the same way.
//
//   scripts/test-env.sh build/bench/bench_record [seconds] [--pin2] [--load]
//
// Ours also records a frame counter and a flash-and-beep source in the top-left corner: the
// output gives the audio's drift (its length against the video's and the recording's wall
// time at the end) and beep minus flash for every pair, over the whole run and its last minute.
//
// --pin2 runs both recorders on two cores (ours by sched_setaffinity, FFmpeg through taskset).
// --load runs both beside a process of busy threads at normal priority, twice as many as there
// are cores; the last line is then the ratio of frames kept, FFmpeg's over ours (at most 1: we
// keep as many). --load=N runs N times as many busy threads, a heavier load.
#include "audio/AudioManager.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "frames/FrameData.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "recording/ZoomEventTracker.h"
#include "project/RecordMetadata.h"
#include "recording/RecordController.h"
#include "recording/RecordSession.h"
#include "recording/VideoEncoder.h"

#include "../common/AnimatedWindow.h"
#include "../common/LoadProcess.h"
#include "../common/ProcessCpu.h"

#include "BusyLoad.h"
#include "FlashBeepSource.h"
#include "screen/X11ScreenCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QJSEngine>

#include <algorithm>
#include <cstdio>
#include <sched.h>

namespace {

int animate(int argc, char **argv)
{
    return AnimatedWindow::run(argc, argv, QRect(0, 0, 1920, 1080), 16, {5, 180, 200, 11, 200, 120});
}

int countedVideoPackets(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"),
                 path});
    probe.waitForFinished(60000);
    return probe.readAllStandardOutput().trimmed().toInt();
}

// End in seconds of the first stream of `type` ("v" or "a"): its latest packet end.
double streamEnd(const QString &path, const QString &type)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), type + QStringLiteral(":0"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    probe.waitForFinished(60000);
    double end = 0;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() >= 2)
            end = qMax(end, fields.at(0).toDouble() + fields.at(1).toDouble());
    }
    return end;
}

// Pictures of the first video stream that differ from the one before: FFmpeg keeps a constant
// rate by writing a late grab again, and its own count of those repeats also counts repeats
// that the time limit kept out of the file, so the file itself is read. Only the first `seconds`
// count: a recording stopped a few milliseconds late holds one frame more.
int distinctPictures(const QString &path, int seconds)
{
    QProcess decimate;
    decimate.start(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-t"),
                    QString::number(seconds), QStringLiteral("-i"), path,
                    QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-vf"), QStringLiteral("mpdecimate"),
                    QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("null"),
                    QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-")});
    decimate.waitForFinished(-1);
    int frames = 0;
    static const QRegularExpression frameField(QStringLiteral("^frame=(\\d+)$"), QRegularExpression::MultilineOption);
    for (auto it = frameField.globalMatch(QString::fromLatin1(decimate.readAllStandardOutput())); it.hasNext();)
        frames = it.next().captured(1).toInt();
    return frames;
}

// Where an offset of beep minus flash comes from, for each flash the source showed: the beep
// in the audio against the time the tone's stream said it plays (our audio stamps, or the
// stream's word), the flash in the video against the time the X server had painted it (our
// capture times: one frame period at most), and the paint against the beep's play time (the
// source itself). Each pair that is off is printed.
// `parecBeeps`: the beeps `parec` heard of the same monitor, in seconds from its start
// (`parecStartNs`, known to some milliseconds only): their spacing tells whether the tone's stream
// played each beep when it said, whatever our capture did.
void printPairParts(const FlashBeep::Pairs &pairs, const QList<FlashBeep::FlashAndBeep::Shown> &shown,
                    qint64 recordZeroNs, const QList<double> &parecBeeps, qint64 parecStartNs, double recordedSeconds)
{
    const QList<double> &beeps = pairs.allBeeps;
    const QList<double> &flashes = pairs.allFlashes;
    // parec's beeps against the play times, less their median: its start is not known closer.
    QList<double> parecOffsets;
    for (const FlashBeep::FlashAndBeep::Shown &flash : shown) {
        const double plays = double(flash.beepPlaysNs - parecStartNs) / 1e9;
        for (const double at : parecBeeps) {
            if (std::fabs(at - plays) < 0.2)
                parecOffsets << at - plays;
        }
    }
    QList<double> sorted = parecOffsets;
    std::sort(sorted.begin(), sorted.end());
    const double parecShift = sorted.isEmpty() ? 0.0 : sorted.at(sorted.size() / 2);
    const auto nearest = [](const QList<double> &times, double t, double from, double to) -> double {
        double best = qQNaN();
        for (const double at : times) {
            if (at - t >= from && at - t <= to && (qIsNaN(best) || std::fabs(at - t) < std::fabs(best - t)))
                best = at;
        }
        return best;
    };
    struct Part
    {
        double sum = 0;
        double worst = 0;
        int count = 0;
        void add(double ms)
        {
            sum += ms;
            worst = std::fabs(ms) > std::fabs(worst) ? ms : worst;
            ++count;
        }
        QString text() const
        {
            return count ? QStringLiteral("mean %1 ms, worst %2 ms (%3)").arg(sum / count, 0, 'f', 1).arg(worst, 0, 'f', 1).arg(count)
                         : QStringLiteral("none");
        }
    };
    Part audio;
    Part video;
    Part paint;
    Part heardPart;
    int beepMissing = 0;
    int flashMissing = 0;
    QStringList lines;
    bool off = !pairs.lonelyFlashes.isEmpty() || !pairs.lonelyBeeps.isEmpty();
    for (const FlashBeep::FlashAndBeep::Shown &flash : shown) {
        const double plays = double(flash.beepPlaysNs - recordZeroNs) / 1e9;
        const double painted = double(flash.paintedNs - recordZeroNs) / 1e9;
        // Partners at the recording's ends may lie outside one of the files.
        if (plays < 0.5 || plays > recordedSeconds - 0.5)
            continue;
        const double beep = nearest(beeps, plays, -0.25, 0.25);
        const double heard = nearest(parecBeeps, double(flash.beepPlaysNs - parecStartNs) / 1e9 + parecShift, -0.2, 0.2);
        const double heardMs = (heard - parecShift - double(flash.beepPlaysNs - parecStartNs) / 1e9) * 1000.0;
        if (!qIsNaN(heard))
            heardPart.add(heardMs);
        // The first frame captured after the paint shows it.
        const double frame = nearest(flashes, painted, -0.005, 0.25);
        const double beepMs = (beep - plays) * 1000.0;
        const double frameMs = (frame - painted) * 1000.0;
        const double paintMs = (painted - plays) * 1000.0;
        paint.add(paintMs);
        if (qIsNaN(beep))
            ++beepMissing;
        else
            audio.add(beepMs);
        if (qIsNaN(frame))
            ++flashMissing;
        else
            video.add(frameMs);
        const double pairMs = (beep - frame) * 1000.0;
        // A flash lost in a gap of the frames says nothing of the timing; a beep not found does.
        const bool pairOff = qIsNaN(beep) || (!qIsNaN(frame) && std::fabs(pairMs) > 33.0);
        off = off || pairOff;
        if (pairOff)
            lines << QStringLiteral("  at %1 s: beep - flash %2 ms = beep - its play time %3 ms, play time - paint %4 ms, "
                                "paint - flash frame %5 ms; parec's beep - its play time %6 ms")
                     .arg(plays, 0, 'f', 3).arg(pairMs, 0, 'f', 1).arg(beepMs, 0, 'f', 1).arg(-paintMs, 0, 'f', 1)
                     .arg(-frameMs, 0, 'f', 1).arg(heardMs, 0, 'f', 1);
    }
    std::printf("ours: parts of beep - flash: audio beep - its play time %s, %d beeps not found; flash frame - paint %s, "
                "%d flashes not found; paint - play time %s; parec's beep - its play time %s (less their median)\n",
                qPrintable(audio.text()), beepMissing, qPrintable(video.text()), flashMissing, qPrintable(paint.text()),
                qPrintable(heardPart.text()));
    if (off) {
        for (const QString &line : std::as_const(lines))
            std::printf("%s\n", qPrintable(line));
    }
}

// A precise timer: a coarse one of 20 s or more fires up to half a second early, which would
// cut a recording short by that much.
void runFor(QCoreApplication &app, int ms)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--animate") == 0)
        return animate(argc, argv);
    LoadProcess::spinIfAsked(argc, argv);

    QGuiApplication app(argc, argv);
    int seconds = 30;
    bool pin = false;
    bool loaded = false;
    int busyThreads = BusyLoad::twicePerCore();
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--pin2") == 0)
            pin = true;
        else if (qstrcmp(argv[i], "--load") == 0)
            loaded = true;
        else if (qstrncmp(argv[i], "--load=", 7) == 0) {
            loaded = true;
            busyThreads = qMax(1, atoi(argv[i] + 7)) * BusyLoad::twicePerCore();
        } else
            seconds = qMax(1, atoi(argv[i]));
    }
    if (pin) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(0, &set);
        CPU_SET(1, &set);
        sched_setaffinity(0, sizeof(set), &set);
    }
    const pid_t server = ProcessCpu::xServerPid();
    if (!server) {
        std::fprintf(stderr, "cannot find the X server's process\n");
        return 1;
    }
    QTemporaryDir folder;

    QProcess animator;
    animator.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--animate")});
    QProcess tone;
    tone.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"),
                                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=440:duration=%1").arg(seconds * 2 + 20),
                                          QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("bench tone")});
    if (!animator.waitForStarted(5000) || !tone.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start the animated window or the tone\n");
        return 1;
    }
    runFor(app, 1500);

    // Ours: the recorder's own road from the layer manager to the files.
    LayerManager layers;
    layers.setRecordFps(30);
    ZoomEventTracker tracker;
    tracker.initialize();
    AudioOutputDeviceListModel outputs;
    AudioManager audio;
    audio.initAudioCapture();
    audio.setMicrophoneEnabled(false);
    audio.setAudioOutputDeviceListModel(&outputs);
    RecordController controller;
    controller.setRecordOutputDir(folder.filePath(QStringLiteral("ours")));
    controller.setRecordFps(30);
    controller.setLayerManager(&layers);
    controller.setAudioManager(&audio);
    controller.setZoomEventTracker(&tracker);
    // Frames go from the capture thread to the encoder; only a layer's first one, which sizes
    // its encoder, comes this way.
    int guiFrames = 0;
    QObject::connect(&layers, &LayerManager::frameReceived, &controller, [&](QString layerId, FrameData *frame) {
        ++guiFrames;
        controller.onFrameReceived(layerId, frame);
    });
    QObject::connect(&audio, &AudioManager::audioCaptured, &controller, &RecordController::onAudioCaptured);
    // The flash is painted just before a capture tick, so the tick that shows it comes 10 ms
    // after its beep: the capture's grid is read from its first frame.
    std::atomic<qint64> firstCaptureNs{0};
    FlashBeep::watchFirstCapture(layers, firstCaptureNs);
    FlashBeep::CounterWindow counter;
    FlashBeep::FlashAndBeep beeps(&counter);
    if (!counter.ready() || !beeps.ready()) {
        std::fprintf(stderr, "cannot show the counter or play the beeps\n");
        return 1;
    }
    counter.start(TickThread::nowNs());
    if (!layers.addScreenLayer(0, QString(), QJSValue(), QJSValue())) {
        std::fprintf(stderr, "the screen layer did not start\n");
        return 1;
    }
    QElapsedTimer firstFrame;
    firstFrame.start();
    while (firstCaptureNs.load() == 0 && firstFrame.elapsed() < 10000)
        runFor(app, 20);
    if (firstCaptureNs.load() == 0) {
        std::fprintf(stderr, "the screen capture sent no frame\n");
        return 1;
    }
    counter.start(firstCaptureNs.load());
    {
        // A beep every half second, 10 ms before a capture tick, from a second on to the end.
        const qint64 grid = firstCaptureNs.load();
        const qint64 now = TickThread::nowNs();
        const qint64 first = grid + ((now + 1000 * FlashBeep::kMs - grid) / FlashBeep::kPeriodNs + 1) * FlashBeep::kPeriodNs;
        QList<qint64> beepTimes;
        for (qint64 at = first; at < now + (seconds + 2) * 1000 * FlashBeep::kMs; at += 15 * FlashBeep::kPeriodNs)
            beepTimes << at - 10 * FlashBeep::kMs;
        beeps.start(beepTimes);
    }
    runFor(app, 500);
    const QString layerId = layers.layerListModel()->layerInfoAt(0)->layerId();
    LoadProcess load;
    if (loaded && !load.start(busyThreads)) {
        std::fprintf(stderr, "cannot start the load\n");
        return 1;
    }

    // parec hears the same monitor beside ours, with a deep buffer so that the load costs it no sound.
    QProcess parec;
    parec.setStandardOutputFile(folder.filePath(QStringLiteral("parec.raw")));
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--raw"),
                                          QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                                          QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=200")});
    parec.waitForStarted(5000);
    const qint64 parecStartNs = TickThread::nowNs();

    const double ourCpu0 = ProcessCpu::own();
    const double ourServer0 = ProcessCpu::ofProcess(server);
    QElapsedTimer clock;
    clock.start();
    if (!controller.startRecord(RecordController::RecordQuality_High, -1, QJSValue(), QJSValue())) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    guiFrames = 0;
    RecordSession *session = controller.recordSession();
    // CLOCK_MONOTONIC at recording time zero (to a millisecond), to place the source's own
    // times in the files.
    const qint64 zeroReadNs = TickThread::nowNs();
    const qint64 recordZeroNs = zeroReadNs - session->recordingTimeAt(zeroReadNs) * FlashBeep::kMs;
    const QString ourVideo = session->metadata()->layerVideoPaths.value(layerId);
    const QString ourAudio = session->metadata()->audioPath;
    // As long a recording as FFmpeg's `-t`, by the session's own clock.
    while (session->currentTimestamp() < seconds * 1000)
        runFor(app, int(qBound(qint64(1), seconds * 1000 - session->currentTimestamp(), qint64(100))));
    VideoEncoder *encoder = session->layerEncoder(layerId);
    const qint64 ourDropped = encoder ? encoder->framesDropped() : -1;
    // The stop drains the encoders on their own threads; the project comes with the callback.
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("stopped"), false);
    const QJSValue onStopped = engine.evaluate(
        QStringLiteral("(function(path, ms) { stopped = true; durationMs = ms; })"));
    QElapsedTimer stopClock;
    stopClock.start();
    controller.stopRecord(onStopped, QJSValue());
    const double stopCallMs = stopClock.nsecsElapsed() / 1e6;
    while (!engine.globalObject().property(QStringLiteral("stopped")).toBool())
        runFor(app, 50);
    const double stopSeconds = stopClock.elapsed() / 1000.0;
    parec.terminate();
    parec.waitForFinished(5000);
    const double recordedSeconds = engine.globalObject().property(QStringLiteral("durationMs")).toNumber() / 1000.0;
    const double ourWall = clock.elapsed() / 1000.0;
    const double ourCpu = ProcessCpu::own() - ourCpu0;
    const double ourServer = ProcessCpu::ofProcess(server) - ourServer0;
    layers.clearAllLayers();
    const int ourFrames = countedVideoPackets(ourVideo);
    const int ourKept = distinctPictures(ourVideo, seconds);
    const double ourVideoEnd = streamEnd(ourVideo, QStringLiteral("v"));
    const double ourAudioEnd = ourAudio.isEmpty() ? 0 : streamEnd(ourAudio, QStringLiteral("a"));
    const FlashBeep::Pairs pairs = ourAudio.isEmpty() ? FlashBeep::Pairs{}
        : FlashBeep::pairOffsets(ourVideo, ourAudio, QSize((FlashBeep::kBits + 1) * FlashBeep::kCell, FlashBeep::kCell * 2));

    // FFmpeg: x11grab and the default sink's monitor into one MP4.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-draw_mouse"),
                          QStringLiteral("0"), QStringLiteral("-framerate"), QStringLiteral("30"),
                          QStringLiteral("-video_size"), QStringLiteral("1920x1080"), QStringLiteral("-i"),
                          qEnvironmentVariable("DISPLAY"), QStringLiteral("-f"), QStringLiteral("pulse"),
                          QStringLiteral("-i"), QStringLiteral("@DEFAULT_MONITOR@"), QStringLiteral("-t"),
                          QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                          QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-c:a"),
                          QStringLiteral("aac"), folder.filePath(QStringLiteral("ffmpeg.mp4"))};
    QString program = QStringLiteral("ffmpeg");
    if (pin) {
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("0,1"));
        arguments.prepend(QStringLiteral("-c"));
        program = QStringLiteral("taskset");
    }
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::SeparateChannels);
    const double ffCpu0 = ProcessCpu::children();
    const double ffServer0 = ProcessCpu::ofProcess(server);
    clock.restart();
    ffmpeg.start(program, arguments);
    if (!ffmpeg.waitForFinished((seconds + 60) * 1000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed:\n%s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const double ffWall = clock.elapsed() / 1000.0;
    const double ffCpu = ProcessCpu::children() - ffCpu0;
    const double ffServer = ProcessCpu::ofProcess(server) - ffServer0;
    const QString log = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    int ffDropped = 0;
    static const QRegularExpression dropField(QStringLiteral("drop=\\s*(\\d+)"));
    for (auto it = dropField.globalMatch(log); it.hasNext();)
        ffDropped = it.next().captured(1).toInt();
    // FFmpeg repeats a frame to keep its constant rate when a grab came late; a repeat keeps no
    // picture of its own.
    int ffDuplicated = 0;
    static const QRegularExpression dupField(QStringLiteral("dup=\\s*(\\d+)"));
    for (auto it = dupField.globalMatch(log); it.hasNext();)
        ffDuplicated = it.next().captured(1).toInt();
    const int ffFrames = countedVideoPackets(folder.filePath(QStringLiteral("ffmpeg.mp4")));
    const int ffKept = distinctPictures(folder.filePath(QStringLiteral("ffmpeg.mp4")), seconds);
    load.stop();

    tone.kill();
    tone.waitForFinished(3000);
    animator.terminate();
    animator.waitForFinished(3000);

    std::printf("cores: %s%s\n", pin ? "pinned to 2" : "all",
                loaded ? QStringLiteral(", under %1 busy threads").arg(busyThreads).toUtf8().constData() : "");
    std::printf("ours: %d frames written, %lld dropped by the encoder, %.1f s; CPU %.2f s (process) + %.2f s (X server)\n",
                ourFrames, qlonglong(ourDropped), ourWall, ourCpu, ourServer);
    std::printf("ours: %d of %d frames kept (%.1f %%; pictures that differ from the one before), %d through the GUI "
                "thread; audio ends %+.3f s from the video\n",
                ourKept, 30 * seconds, 100.0 * ourKept / (30 * seconds), guiFrames, ourAudioEnd - ourVideoEnd);
    std::printf("ours: stop returned in %.1f ms, files complete %.1f s after the stop; recorded %.3f s (wall)\n",
                stopCallMs, stopSeconds, recordedSeconds);
    std::printf("ours: drift: audio %.3f s, video %.3f s; audio - video %+.3f s, audio - wall %+.3f s\n", ourAudioEnd,
                ourVideoEnd, ourAudioEnd - ourVideoEnd, ourAudioEnd - recordedSeconds);
    {
        // The whole run, and its last minute (or last half, if shorter), where drift would show.
        auto summary = [](const QList<double> &offsets) {
            double sum = 0;
            double worst = 0;
            int within = 0;
            for (const double offset : offsets) {
                sum += offset * 1000.0;
                worst = std::fabs(offset * 1000.0) > std::fabs(worst) ? offset * 1000.0 : worst;
                within += std::fabs(offset * 1000.0) <= 33.0 ? 1 : 0;
            }
            return QStringLiteral("%1 pairs, mean %2 ms, worst %3 ms, %4 within 33 ms")
                .arg(offsets.size()).arg(offsets.isEmpty() ? 0.0 : sum / offsets.size(), 0, 'f', 1)
                .arg(worst, 0, 'f', 1).arg(within);
        };
        const qsizetype tail = qMin<qsizetype>(pairs.offsets.size() / 2, 120);
        std::printf("ours: beep - flash: %s (%d flashes; without a partner: %lld beeps, %lld flashes, %d at the ends; "
                    "%d with a gap in the frames); last %lld: %s\n",
                    qPrintable(summary(pairs.offsets)), pairs.flashes, qlonglong(pairs.lonelyBeeps.size()),
                    qlonglong(pairs.lonelyFlashes.size()), pairs.lonelyAtEnds, pairs.afterGap, qlonglong(tail),
                    qPrintable(summary(pairs.offsets.mid(pairs.offsets.size() - tail))));
        // The mean by minute shows a drift as a slope.
        QStringList minutes;
        for (int minute = 0; minute * 60.0 < recordedSeconds; ++minute) {
            double sum = 0;
            int count = 0;
            for (qsizetype i = 0; i < pairs.offsets.size(); ++i) {
                if (int(pairs.beepTimes.at(i) / 60.0) == minute) {
                    sum += pairs.offsets.at(i) * 1000.0;
                    ++count;
                }
            }
            minutes << (count ? QString::number(sum / count, 'f', 1) : QStringLiteral("-"));
        }
        std::printf("ours: beep - flash mean by minute (ms): %s\n", qPrintable(minutes.join(QStringLiteral(", "))));
    }
    QList<double> parecBeeps;
    {
        QFile raw(folder.filePath(QStringLiteral("parec.raw")));
        raw.open(QIODevice::ReadOnly);
        const QByteArray bytes = raw.readAll();
        QVector<float> samples(bytes.size() / 2);
        const auto *pcm = reinterpret_cast<const int16_t *>(bytes.constData());
        for (qsizetype i = 0; i < samples.size(); ++i)
            samples[i] = pcm[i] / 32768.0f;
        for (const int onset : FlashBeep::beepOnsets(samples))
            parecBeeps << double(onset) / FlashBeep::kRate;
    }
    printPairParts(pairs, beeps.shown(), recordZeroNs, parecBeeps, parecStartNs, recordedSeconds);
    std::printf("ffmpeg x11grab + pulse: %d frames written (%d repeats as FFmpeg counted them), %d dropped, %.1f s; CPU %.2f s (process) + %.2f s (X server)\n",
                ffFrames, ffDuplicated, ffDropped, ffWall, ffCpu, ffServer);
    const double ours = ourCpu + ourServer;
    const double theirs = ffCpu + ffServer;
    std::printf("ffmpeg: %d of %d frames kept (%.1f %%; pictures that differ from the one before)\n", ffKept,
                30 * seconds, 100.0 * ffKept / (30 * seconds));
    if (loaded) {
        std::printf("ratio %.3f (frames kept FFmpeg/ours under load; CPU ours/FFmpeg %.3f)\n",
                    ourKept > 0 ? double(ffKept) / ourKept : 0.0, theirs > 0 ? ours / theirs : 0.0);
        return 0;
    }
    std::printf("ratio %.3f (CPU seconds ours/FFmpeg, recording 1920x1080 at 30 fps with system audio for %d s)\n",
                theirs > 0 ? ours / theirs : 0.0, seconds);
    return 0;
}
