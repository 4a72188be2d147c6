// Opening a project in the editor against mpv opening the project's screen video, paused.
// A generated 10-minute 1080p30 project (kept between runs in the cache folder). Ours: from the
// start of the editor program until its main window has shown the first composed frame (the
// project read, the history and the composer built). mpv: from its start until the first frame
// after loading is shown ("playback-restart"). Five runs each, alternating; medians compared.
// Run inside scripts/test-env.sh (an X server); the last line is the ratio. The processor time
// each program had used when its frame was seen is printed too: a busy machine disturbs it far
// less than the wall time.
#include "../common/ProcessCpu.h"
#include "ProjectFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kRuns = 5;
constexpr int kTimeoutMs = 180000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from the start of `process` until `seen()` holds, or -1.
template<typename Seen>
double timeUntil(QProcess &process, const QString &program, const QStringList &arguments, Seen seen)
{
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    while (!seen()) {
        if (timer.elapsed() > kTimeoutMs || process.state() == QProcess::NotRunning)
            return -1;
        // Polling a file or a pipe of another process: short steps keep the error small.
        QThread::msleep(2);
    }
    return timer.nsecsElapsed() / 1e6;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
}

struct Opened
{
    double ms = -1;
    double cpuMs = -1;
};

Opened openInEditor(const QString &editorProgram, const QString &projectFile, const QString &cacheHome)
{
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString logFolder = cacheHome + QStringLiteral("/Tarvoli/Recorder/OrvaneLogs");
    QDir(logFolder).removeRecursively();
    auto shown = [&] {
        for (const QString &name : QDir(logFolder).entryList({ QStringLiteral("*.txt") }, QDir::Files)) {
            QFile log(QDir(logFolder).filePath(name));
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("[EditorMain] First composed frame shown"))
                return true;
        }
        return false;
    };
    Opened opened;
    opened.ms = timeUntil(editor, editorProgram, { "--project", projectFile }, shown);
    opened.cpuMs = ProcessCpu::ofProcess(pid_t(editor.processId())) * 1000;
    stop(editor);
    return opened;
}

Opened openInMpv(const QString &video, const QString &script)
{
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray output;
    auto shown = [&] {
        mpv.waitForReadyRead(0);
        output += mpv.readAllStandardOutput();
        return output.contains("VELREC_FIRST_FRAME");
    };
    // llvmpipe is a software renderer, which mpv refuses unless told (--gpu-sw).
    const double ms = timeUntil(mpv, QStringLiteral("mpv"),
                                { "--no-config", "--pause", "--vo=gpu", "--gpu-api=opengl", "--gpu-sw",
                                  "--gpu-context=x11egl", "--hwdec=no", "--ao=null", "--really-quiet",
                                  "--script=" + script, video },
                                shown);
    const double cpuMs = ProcessCpu::ofProcess(pid_t(mpv.processId())) * 1000;
    stop(mpv);
    return { ms, cpuMs };
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The project is generated once into the folder given as the first argument (default: the
    // user's cache), since making ten minutes of video takes minutes. A second argument names
    // another build's editor program, to compare two builds against the same peer in one run.
    const QString cache = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                   : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                         + QStringLiteral("/velrecorder/bench_editor_open");
    const QString editorProgram = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VELREC_EDITOR);
    VelRecTest::ProjectFixtureOptions options;
    options.sessionId = QStringLiteral("bench_10min");
    options.durationMs = 10 * 60 * 1000;
    options.screenSize = QSize(1920, 1080);
    options.fps = 30;
    options.ffmpegTimeoutMs = 30 * 60 * 1000;
    const QString folder = cache + QStringLiteral("/project");
    const QString projectFile = folder + QStringLiteral("/bench_10min.kwtp");
    VelRecTest::GeneratedProject project;
    if (!QFile::exists(projectFile)) {
        std::printf("generating the 10-minute 1080p30 project in %s\n", qPrintable(folder));
        project = VelRecTest::generateProject(folder, options);
        if (!project.ok) {
            std::fprintf(stderr, "project generation failed: %s\n", qPrintable(project.error));
            return 1;
        }
    }
    const QString video = folder + QStringLiteral("/assets/bench_10min/screen_0.mp4");
    if (!QFile::exists(video)) {
        std::fprintf(stderr, "screen video missing: %s (remove %s to generate again)\n", qPrintable(video),
                     qPrintable(cache));
        return 1;
    }

    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("first_frame.lua"));
    QFile lua(script);
    if (!lua.open(QIODevice::WriteOnly))
        return 1;
    lua.write("mp.register_event('playback-restart', function() io.stdout:write('VELREC_FIRST_FRAME\\n') "
              "io.stdout:flush() end)\n");
    lua.close();

    std::vector<double> ours, peer, oursCpu, peerCpu;
    for (int run = 0; run < kRuns; ++run) {
        const Opened editor = openInEditor(editorProgram, projectFile, work.filePath(QStringLiteral("cache")));
        const Opened mpv = openInMpv(video, script);
        if (editor.ms < 0 || mpv.ms < 0) {
            std::fprintf(stderr, "run %d failed (editor %.0f ms, mpv %.0f ms)\n", run + 1, editor.ms, mpv.ms);
            return 1;
        }
        std::printf("run %d: editor %.0f ms (cpu %.0f ms), mpv %.0f ms (cpu %.0f ms)\n", run + 1, editor.ms,
                    editor.cpuMs, mpv.ms, mpv.cpuMs);
        ours.push_back(editor.ms);
        peer.push_back(mpv.ms);
        oursCpu.push_back(editor.cpuMs);
        peerCpu.push_back(mpv.cpuMs);
    }
    std::printf("median: editor %.0f ms, mpv %.0f ms\n", median(ours), median(peer));
    std::printf("cpu: editor %.0f ms, mpv %.0f ms, ratio %.2f (processor time to the first frame shown)\n",
                median(oursCpu), median(peerCpu), median(oursCpu) / median(peerCpu));
    std::printf("ratio %.2f (ours/mpv time to the first frame shown)\n", median(ours) / median(peer));
    return 0;
}
