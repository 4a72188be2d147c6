// The speech-to-text plug-in against whisper.cpp's own command-line tool, on the same synthetic
// model with the dimensions of whisper "tiny", the same 5 minutes of espeak-ng speech, the same
// thread count and greedy decoding: the plug-in should add nothing to the engine. Also the
// throughput of the plug-in's FFmpeg front end on 10 minutes of AAC, against FFmpeg's own tool.
//
//   bench_transcribe [--threads N] [--runs N]
#include "AudioFileDecoder.h"
#include "TranscriptionTypes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

using CreateFunction = void *(*)();
using DestroyFunction = void (*)(void *);
using GetObjectFunction = QObject *(*)(void *);

// Runs a tool to its end and returns true only if it started, did not crash and exited with 0.
// Standard output is handed over only on success, and only when the caller asks for it.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    // The tool's error text goes straight to our stderr, while its stdout stays apart for the
    // caller to parse.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // -1 removes QProcess's default limit of 30 s, which a long transcription could exceed. A
    // program that can't be started also makes the wait return false.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s %s\n", qPrintable(program), qPrintable(arguments.join(' ')));
        return false;
    }
    const QByteArray out = process.readAllStandardOutput();
    if (output)
        *output = out;
    return true;
}

// Sorts its own copy, so the caller's list keeps run order for joined(). The list must not be
// empty; main makes sure of at least one run. With an even count the upper of the two middle
// values is returned: 1, 2, 3, 4 gives 3.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Lists the times in the order given, with three decimals: 1.2 and 1.25 become "1.200 1.250".
QString joined(const QList<double> &values)
{
    QStringList texts;
    for (double value : values)
        texts.append(QString::number(value, 'f', 3));
    return texts.join(' ');
}

// Receives the plug-in's final signal, connected by signature as the core does.
class Completion : public QObject
{
    Q_OBJECT

public:
    // Run by Plugin::transcribe while it waits; either slot ends it.
    QEventLoop loop;
    TranscriptResult result;
    // Left empty on success; transcribe tells failure from success by this text.
    QString error;

public slots:
    // The name and parameter type must match the SLOT text in transcribe, because string
    // connections are checked only at run time.
    void onCompleted(TranscriptResult value)
    {
        result = value;
        loop.quit();
    }
    void onFailed(QString text)
    {
        error = text;
        loop.quit();
    }
};

// Holds the library and its three entry points. load() must have returned true before transcribe()
// is called, as the pointers are null until then.
struct Plugin
{
    QLibrary library;
    CreateFunction create = nullptr;
    DestroyFunction destroy = nullptr;
    GetObjectFunction getObject = nullptr;

    bool load(const QString &path)
    {
        library.setFileName(path);
        if (!library.load())
            return false;
        // resolve returns an untyped function pointer, or null for a missing symbol. The compiler
        // can't check these casts, so the aliases at the top must agree with what the plug-in
        // exports.
        create = reinterpret_cast<CreateFunction>(library.resolve("createTranscriberPlugin"));
        destroy = reinterpret_cast<DestroyFunction>(library.resolve("destroyTranscriberPlugin"));
        getObject = reinterpret_cast<GetObjectFunction>(library.resolve("getTranscriberFromPlugin"));
        // One missing entry point is enough to refuse the library.
        return create && destroy && getObject;
    }

    // A fresh transcriber loads the model and transcribes the file: what one whisper-cli run does.
    double transcribe(const QString &model, const QString &audio, int threads, int *segments)
    {
        // Started before the transcriber exists, so creation and model loading count, as they do
        // in a whisper-cli process.
        QElapsedTimer timer;
        timer.start();
        // The handle belongs to this call and goes back to the plug-in through destroy(), so the
        // side that created the object also frees it.
        void *handle = create();
        QObject *transcriber = getObject(handle);
        Completion completion;
        // The transcriber is known here only as a QObject, so signals are connected by their text
        // rather than by member pointers.
        QObject::connect(transcriber, SIGNAL(transcriptionCompleted(TranscriptResult)), &completion,
                         SLOT(onCompleted(TranscriptResult)));
        QObject::connect(transcriber, SIGNAL(transcriptionFailed(QString)), &completion,
                         SLOT(onFailed(QString)));
        bool loaded = false;
        // A direct call, since the return value is needed at once. If the method can't be invoked,
        // loaded stays false.
        QMetaObject::invokeMethod(transcriber, "loadModel", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, loaded), Q_ARG(QString, model));
        TranscribeConfig config;
        config.language = QStringLiteral("english");
        config.threads = threads;
        // Queued, so for an object living in this thread the work starts only once the loop below
        // runs, and its final signal can't come before exec(), where quit() would be lost. Queued
        // arguments are copied by meta type, so TranscribeConfig has to be registered first.
        QMetaObject::invokeMethod(transcriber, "transcribeAsync", Qt::QueuedConnection,
                                  Q_ARG(QString, audio), Q_ARG(TranscribeConfig, config));
        // Without a model there is no result to wait for, so the loop is not entered.
        if (loaded)
            completion.loop.exec();
        // Read before destroy(), which keeps the teardown out of the time.
        const double seconds = timer.nsecsElapsed() / 1e9;
        destroy(handle);
        if (!loaded || !completion.error.isEmpty()) {
            std::fprintf(stderr, "plug-in failed: %s\n", qPrintable(completion.error));
            return -1;
        }
        *segments = int(completion.result.segments.size());
        return seconds;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the first transcribe(), whose queued call and string connections look the
    // types up by name.
    registerTranscriptionTypes();

    QCommandLineParser parser;
    parser.addHelpOption();
    // The default leaves one core free and stays within 1 to 4: 8 cores give 4, 3 give 2, and a
    // single core gives 0, raised to 1.
    const QCommandLineOption threadsOption("threads", "recognition threads", "N",
                                           QString::number(qBound(1, QThread::idealThreadCount() - 1, 4)));
    const QCommandLineOption runsOption("runs", "runs of each side", "N", "3");
    parser.addOptions({threadsOption, runsOption});
    parser.process(app);
    const int threads = parser.value(threadsOption).toInt();
    // Text that is not a number converts to 0 and is raised to 1, so median() always has a value.
    const int runs = qMax(1, parser.value(runsOption).toInt());

    QTemporaryDir work;
    const QString model = work.filePath("model-tiny.bin");
    const QString speech = work.filePath("speech-5min.wav");
    const QString aac = work.filePath("speech-10min.m4a");
    const QString voice = work.filePath("voice.wav");
    const QString ffmpeg = QStringLiteral("ffmpeg");
    // -nostdin keeps ffmpeg from reading the terminal, and -y lets it overwrite without asking.
    const QStringList quiet = {"-nostdin", "-v", "error", "-y"};
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const QString text = QStringLiteral(
        "The recorder keeps the screen, the camera and the sound of a meeting. Later the editor "
        "turns what was said into subtitles, one short line at a time, and places them under the "
        "picture, where the viewer can read them without missing anything that happens.");
    // The voice clip must exist before both ffmpeg steps. Each repeats it without end and relies
    // on -t to cut it, at 300 s for recognition and 600 s for the decoding test.
    if (!run(python, {VELREC_TEST_MODEL_TOOL, "--shape", "tiny", model})
        || !run("espeak-ng", {"-w", voice, text})
        || !run(ffmpeg, quiet + QStringList{"-stream_loop", "-1", "-i", voice, "-t", "300", "-ar",
                                            "16000", "-ac", "1", speech})
        || !run(ffmpeg, quiet + QStringList{"-stream_loop", "-1", "-i", voice, "-t", "600", "-c:a",
                                            "aac", aac}))
        return 1;

    Plugin plugin;
    if (!plugin.load(QStringLiteral(TRANSCRIBER_PLUGIN_PATH))) {
        std::fprintf(stderr, "cannot load the plug-in: %s\n", qPrintable(plugin.library.errorString()));
        return 1;
    }

    std::printf("model: synthetic, whisper \"tiny\" dimensions; audio: 300 s of espeak-ng speech, "
                "16 kHz mono WAV; %d threads, greedy, language en; median of %d runs\n",
                threads, runs);
    std::fflush(stdout);
    QList<double> ours, peer;
    int ourSegments = 0;
    int peerSegments = 0;
    for (int i = 0; i < runs; ++i) {
        // Both sides run in turn within one pass, so a slow change in machine load touches both
        // rather than one.
        const double seconds = plugin.transcribe(model, speech, threads, &ourSegments);
        if (seconds < 0)
            return 1;
        ours.append(seconds);

        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        if (!run(WHISPER_CLI_PATH, {"-m", model, "-f", speech, "-t", QString::number(threads),
                                    "-l", "en", "-bs", "1", "-np"},
                 &output))
            return 1;
        peer.append(timer.nsecsElapsed() / 1e9);
        // whisper-cli prints a time range with an arrow for each segment, so counting arrows
        // counts segments. As with ours, the last run's count is the one reported.
        peerSegments = int(output.count("-->"));
    }
    std::printf("plug-in (load model + decode + recognise): %.3f s, %d segments (runs: %s)\n",
                median(ours), ourSegments, qPrintable(joined(ours)));
    std::printf("whisper-cli (whole process):               %.3f s, %d segments (runs: %s)\n",
                median(peer), peerSegments, qPrintable(joined(peer)));
    std::fflush(stdout);

    // The front end alone: 10 minutes of AAC to 16 kHz mono float, against FFmpeg's tool.
    QList<double> decode, ffmpegDecode;
    size_t samples = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Created inside the timed part with no reserved size, so growing the buffer counts as
        // decoding time.
        std::vector<float> pcm;
        AudioFileDecoder decoder;
        if (decoder.decode(aac, pcm) != AudioFileDecoder::Outcome::Decoded) {
            std::fprintf(stderr, "decoding failed: %s\n", qPrintable(decoder.errorText()));
            return 1;
        }
        decode.append(timer.nsecsElapsed() / 1e9);
        samples = pcm.size();

        timer.restart();
        // The same conversion with the samples thrown away, so no disk writing is timed; starting
        // the process is.
        if (!run(ffmpeg, quiet + QStringList{"-i", aac, "-ac", "1", "-ar", "16000", "-f", "f32le",
                                             "/dev/null"}))
            return 1;
        ffmpegDecode.append(timer.nsecsElapsed() / 1e9);
    }
    // Length follows from the samples decoded, not from the 600 s requested: at 16 kHz, 9600000
    // samples are 600 s. The cast keeps the fraction.
    const double audioSeconds = double(samples) / AudioFileDecoder::SampleRate;
    // Speed is audio length over median time, so 600 s decoded in 2 s prints 300x.
    std::printf("decode %.1f s of AAC to 16 kHz mono: plug-in front end %.3f s (%.0fx real time), "
                "ffmpeg %.3f s (%.0fx real time)\n",
                audioSeconds, median(decode), audioSeconds / median(decode), median(ffmpegDecode),
                audioSeconds / median(ffmpegDecode));
    std::printf("ratio %.3f (ours/whisper-cli wall time, tiny-shaped model, 300 s speech, %d threads)\n",
                median(ours) / median(peer), threads);
    return 0;
}

#include "bench_transcribe.moc"
