// Records the default sink's monitor for a while with our system-audio capture and, at the same
// time, with parec, while a tone plays. Prints how many frames our capture delivered against
// the elapsed time, and, last, the CPU time of our capture against parec's.
//
//   bench_audio_capture [--seconds N]      (default 60; run inside scripts/test-env.sh)
#include "platform/pulse/PulseAudioCapture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {
double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// user + system time of a running child, from /proc/<pid>/stat (fields 14 and 15).
double childCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QString command(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("How long to record."),
                                     QStringLiteral("N"), QStringLiteral("60"));
    parser.addOption(secondsOption);
    parser.process(app);
    const int seconds = qMax(1, parser.value(secondsOption).toInt());

    QTemporaryDir dir;
    const QString monitor = command(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}) + QStringLiteral(".monitor");

    // The tone: a 1 kHz sine written to a file and played by pacat into the default sink.
    const int toneSeconds = seconds + 3;
    const QString tonePath = dir.filePath(QStringLiteral("tone.raw"));
    {
        QByteArray pcm(qsizetype(toneSeconds) * 48000 * 4, '\0');
        auto *samples = reinterpret_cast<qint16 *>(pcm.data());
        for (qsizetype i = 0; i < qsizetype(toneSeconds) * 48000; ++i)
            samples[2 * i] = samples[2 * i + 1] = qint16(16000.0 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0));
        QFile file(tonePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(pcm) != pcm.size()) {
            std::fprintf(stderr, "cannot write the tone\n");
            return 1;
        }
    }
    QProcess tone;
    tone.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                         QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                                         QStringLiteral("--latency-msec=200"), QStringLiteral("--client-name=bench-tone"),
                                         tonePath});
    if (!tone.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start pacat\n");
        return 1;
    }
    QThread::msleep(300);

    const QString parecOut = dir.filePath(QStringLiteral("parec.raw"));
    QProcess parec;
    parec.setStandardOutputFile(parecOut);
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=%1").arg(monitor), QStringLiteral("--latency-msec=10"),
                                          QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=48000"), QStringLiteral("--channels=2")});
    if (!parec.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start parec\n");
        return 1;
    }

    PulseAudioCapture capture(AudioCapture::SystemAudio);
    std::atomic<qint64> frames{0};
    QObject::connect(&capture, &AudioCapture::audioCaptured, &capture,
                     [&frames](const AudioData &block) { frames += block.frameCount; }, Qt::DirectConnection);
    const double cpuBefore = selfCpuSeconds();
    const double parecCpuBefore = childCpuSeconds(parec.processId());
    QElapsedTimer elapsed;
    elapsed.start();
    if (!capture.start(QString())) {
        std::fprintf(stderr, "capture did not start\n");
        return 1;
    }
    const qint64 startMs = elapsed.elapsed();  // connecting and opening the stream
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double parecCpu = childCpuSeconds(parec.processId()) - parecCpuBefore;
    capture.stop();
    const qint64 ms = elapsed.elapsed();
    const double ourCpu = selfCpuSeconds() - cpuBefore;

    parec.kill();  // parec's own frames are counted from its file, so no need to let it flush
    parec.waitForFinished(3000);
    tone.kill();
    tone.waitForFinished(3000);

    // Our stream starts when start() has returned and ends at stop().
    const qint64 expected = (ms - startMs) * 48;
    const qint64 parecFrames = QFileInfo(parecOut).size() / 4;
    std::printf("source %s, %d s requested, %lld ms from start() to stop(), start() took %lld ms\n", qPrintable(monitor),
                seconds, qint64(ms), qint64(startMs));
    std::printf("frames ours %lld, elapsed since start() x 48000 = %lld, deviation %.3f %%\n", qint64(frames.load()),
                expected, 100.0 * double(frames.load() - expected) / double(expected));
    std::printf("frames parec %lld (started before ours, ends after it)\n", parecFrames);
    std::printf("cpu ours %.3f s, parec %.3f s\n", ourCpu, parecCpu);
    std::printf("ratio %.2f (ours/parec CPU time)\n", parecCpu > 0.0 ? ourCpu / parecCpu : 0.0);
    return 0;
}
