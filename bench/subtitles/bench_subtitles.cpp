// Subtitles for a 60 s project (espeak-ng speech as the microphone, a system track), source
// Mixed, with a synthetic model of whisper "tiny" dimensions: wall time from the request to the
// finished subtitles, against the same work done by FFmpeg's amix and whisper.cpp's own tool
// with the same threads and greedy decoding. Also the mix alone on 10 minutes, time and peak
// memory, against amix.
//
//   bench_subtitles [--runs N]          (median of N runs each, default 1)
//   bench_subtitles --mix               (only the 10 minute mix against amix)
//   bench_subtitles --mix-only FIRST SECOND OUT
#include "project/RecordMetadata.h"
#include "subtitles/AudioMixdown.h"
#include "subtitles/SubtitleGenerator.h"
#include "subtitles/TranscriberLoader.h"

#include "SubtitleBenchTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace SubtitleBench;

namespace {

// Our whole request: mix, model check, plug-in, transcription, SRT, project file.
double generate(const QString &folder, const QString &system, const QString &microphone, const QString &models)
{
    // The generator gets the address of this object, so it is declared first and, as a local,
    // destroyed after the generator.
    RecordMetadata metadata;
    metadata.sessionId = QStringLiteral("bench");
    metadata.projectFolder = folder;
    QDir().mkpath(metadata.assetPath());
    metadata.audioPath = system;
    metadata.microphonePath = microphone;
    SubtitleGenerator generator(&metadata);
    generator.setModelStoragePath(models);
    QEventLoop loop;
    // Stays false unless the completed signal arrives, so a failure signal, which only ends the
    // loop, turns into the -1 below.
    bool ok = false;
    QObject::connect(&generator, &SubtitleGenerator::subtitleGenerationCompleted, &loop, [&] { ok = true; loop.quit(); });
    QObject::connect(&generator, &SubtitleGenerator::subtitleGenerationFailed, &loop, [&](const QString &error) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
        loop.quit();
    });
    // Started after the metadata and generator are set up, so the figure covers the request and
    // the wait for its signal, not the preparation.
    QElapsedTimer timer;
    timer.start();
    // The base model is requested although the synthetic weights have tiny dimensions, which is
    // why main names the model file ggml-base.bin.
    generator.doGenerate(QStringLiteral("english"), SubtitleGenerator::WhisperModel_Base,
                         SubtitleGenerator::AudioSource_Mixed);
    loop.exec();
    // Nanoseconds become seconds, so 2500000000 gives 2.5. A negative value can't be a real time,
    // and main stops on it.
    return ok ? timer.nsecsElapsed() / 1e9 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode: main starts this same program again with these arguments, so the mix gets a
    // process of its own and its peak memory holds nothing of the benchmark around it. The count
    // of 5 is the program name, the flag and three paths; the exit code carries the result back.
    if (argc == 5 && QByteArray(argv[1]) == "--mix-only")
        return AudioMixdown::mix(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 QString::fromLocal8Bit(argv[4])) ? 0 : 1;
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max lifts that to 1, so the result lists are
    // never empty when the median is taken.
    const int runs = argc == 3 && QByteArray(argv[1]) == "--runs" ? std::max(1, atoi(argv[2])) : 1;
    const bool mixOnly = argc == 2 && QByteArray(argv[1]) == "--mix";
    // The pattern produces text for warnings only, which keeps other Qt messages from mixing with
    // the figures.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    QTemporaryDir dir;
    auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const int threads = QThread::idealThreadCount();

    std::printf("preparing: 60 s project, tiny-shaped model, 10 min mix inputs\n");
    // Flushed so the line shows before the slow preparation even when stdout is a pipe.
    std::fflush(stdout);
    const QString models = path("models");
    QDir().mkpath(models);
    const QString model = models + QStringLiteral("/ggml-base.bin");
    // The chain stops at the first step that fails, and its order matters: speech.wav feeds
    // microphone.m4a, which in turn is looped ten times, without encoding it again, into the 10
    // minute file. The model step is skipped with --mix, since that mode ends before any
    // transcription.
    if ((!mixOnly && !measure(QStringLiteral("/usr/bin/python3"), {VELREC_TEST_MODEL_TOOL, "--shape", "tiny", model}).ok)
        || measure(QStringLiteral("/usr/bin/espeak-ng"),
                   {"-w", path("speech.wav"), "Recording the screen with sound, then turning the speech into "
                                              "subtitles. The editor shows every word in time with the picture."})
               .ok
            == false
        || !ffmpeg({"-stream_loop", "-1", "-i", path("speech.wav"), "-af", "apad", "-t", "60", "-ar", "48000",
                    "-ac", "1", "-c:a", "aac", path("microphone.m4a")})
        || !ffmpeg({"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=48000:duration=60", "-af", "volume=0.1",
                    "-ac", "2", "-c:a", "aac", path("system.m4a")})
        || !ffmpeg({"-stream_loop", "-1", "-i", path("microphone.m4a"), "-t", "600", "-c", "copy",
                    path("microphone-10min.m4a")})
        || !ffmpeg({"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=48000:duration=600", "-ac", "2", "-c:a",
                    "aac", path("system-10min.m4a")}))
        return 1;
    const Measured ourMix = measure(QCoreApplication::applicationFilePath(),
                                    {"--mix-only", path("system-10min.m4a"), path("microphone-10min.m4a"),
                                     path("ours-10min.wav")},
                                    path("ours-peak.txt"));
    // normalize=0 makes amix sum the inputs without scaling them down.
    const Measured peerMix = measure(QStringLiteral("/usr/bin/ffmpeg"),
                                     {"-nostdin", "-y", "-loglevel", "error", "-i", path("system-10min.m4a"), "-i",
                                      path("microphone-10min.m4a"), "-filter_complex", "amix=inputs=2:normalize=0",
                                      "-ar", "48000", "-ac", "2", path("peer-10min.wav")},
                                     path("peer-peak.txt"));
    if (!ourMix.ok || !peerMix.ok)
        return 1;
    // Whole-number division, so 2047 KB is printed as 1 MB.
    std::printf("mix of 10 min: ours %.3f s, peak %ld MB; ffmpeg amix %.3f s, peak %ld MB\n", ourMix.seconds,
                ourMix.peakKb / 1024, peerMix.seconds, peerMix.peakKb / 1024);
    if (mixOnly) {
        std::printf("ratio %.3f (ours/amix wall time, 10 min mix)\n", ourMix.seconds / peerMix.seconds);
        return 0;
    }
    std::fflush(stdout);

    // Loaded once ahead of the loop, so this load is in none of the timed runs.
    if (!TranscriberLoader::instance()->load(QStringLiteral(REAL_PLUGIN_PATH))) {
        std::fprintf(stderr, "cannot load the plug-in\n");
        return 1;
    }

    QList<double> ours, peer;
    for (int run = 0; run < runs; ++run) {
        // Each run gets its own folder (project0, project1 and so on), so it can't find the output
        // of an earlier one.
        const double seconds = generate(path("project") + QString::number(run), path("system.m4a"),
                                        path("microphone.m4a"), models);
        if (seconds < 0)
            return 1;
        ours.append(seconds);

        // One timer spans both tools, because our single request also mixes and transcribes. The
        // mix goes straight to 16 kHz mono, the input whisper works on, and -bs 1 asks for a beam
        // of one.
        QElapsedTimer timer;
        timer.start();
        if (!ffmpeg({"-i", path("system.m4a"), "-i", path("microphone.m4a"), "-filter_complex",
                     "amix=inputs=2:normalize=0", "-ar", "16000", "-ac", "1", path("peer.wav")})
            || !measure(QStringLiteral(WHISPER_CLI_PATH),
                        {"-m", model, "-f", path("peer.wav"), "-t", QString::number(threads), "-l", "en", "-bs", "1",
                         "-osrt", "-of", path("peer"), "-np"})
                    .ok)
            return 1;
        peer.append(timer.nsecsElapsed() / 1e9);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());

    // Index size / 2 is the middle of an odd count (3 runs give index 1) and the slower of the
    // middle two for an even one (4 runs give index 2).
    const double ourTime = ours.at(ours.size() / 2);
    const double peerTime = peer.at(peer.size() / 2);
    std::printf("60 s project, Mixed, %d threads: ours %.3f s, amix + whisper-cli %.3f s (median of %d)\n",
                threads, ourTime, peerTime, runs);
    // Below 1 means ours was faster: 3 s against 4 s prints 0.750.
    std::printf("ratio %.3f (ours/peer wall time, request to subtitles)\n", ourTime / peerTime);
    return 0;
}
