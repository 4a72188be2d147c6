// Export throughput against FFmpeg in the same run. Ours: a generated 1080p30 project (a screen
// layer decoded from its file, padding, shadow, a zoom event, the cursor, an SRT subtitle, a
// colour background, system audio and microphone mixed) exported by the export controller
// through the project's own composer on the GL compositor, read back, encoded with the export's
// default quality (libx264 slow/film, CRF by quality) and muxed with AAC. Peers, same frame count
// and encoder settings: (a) ffmpeg encoding frames of the same screen video from a raw pipe;
// (b) an ffmpeg filter graph doing comparable work on the same project files (decode, trim/setpts,
// scale, pad, boxblur for the shadow, overlay, drawtext, atrim/atempo, amix).
//   bench_export [frames]   (default 900: 30 s)
#include "ProjectFixture.h"
#include "export/ExportController.h"
#include "export/ExportVideoEncoder.h"
#include "project/RecordMetadata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

double runProcess(const QString &program, const QStringList &args, const std::function<void(QProcess &)> &feed = {})
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    process.waitForStarted();
    if (feed)
        feed(process);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return timer.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(30, atoi(argv[1])) : 900;
    const double seconds = frames / 30.0;
    const QString crf = QString::number(ExportVideoEncoder::qpForQuality(ExportController::Quality_High));
    const QString threads = QString::number(ExportVideoEncoder::softwareThreadCount());
    const QStringList x264 = {"-c:v", "libx264", "-preset", "slow", "-tune", "film", "-crf", crf, "-threads", threads,
                              "-g", "30", "-bf", "0", "-pix_fmt", "yuv420p", "-color_range", "tv",
                              "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
    QTemporaryDir dir;
    const QString duration = QString::number(seconds, 'f', 3);
    VelRecTest::ProjectFixtureOptions options;
    options.durationMs = int(seconds * 1000);
    options.screenSize = QSize(1920, 1080);
    options.camera = false;
    options.canvasPadding = 10;
    const VelRecTest::GeneratedProject project = VelRecTest::generateProject(dir.filePath("p"), options);
    if (!project.ok) {
        std::fprintf(stderr, "project: %s\n", qPrintable(project.error));
        return 1;
    }
    QFile srt(QDir(project.assetFolder).filePath("subtitles.srt"));
    if (!srt.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i * 3 < seconds; ++i)
        srt.write(QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,500\nsubtitle line %1\n\n")
                      .arg(i + 1)
                      .arg(i * 3, 2, 10, QLatin1Char('0'))
                      .arg(i * 3 + 2, 2, 10, QLatin1Char('0'))
                      .toUtf8());
    srt.close();
    RecordMetadata metadata;
    if (!metadata.load(project.projectFile))
        return 1;
    metadata.projectName = "bench";
    metadata.background.type = BackgroundSettings::Color;
    metadata.background.backgroundColor = "#335080";
    metadata.subtitle.enabled = true;
    metadata.subtitle.srtPath = "subtitles.srt";
    metadata.save();

    // Thirty frames of the same screen video for the raw pipe, repeated.
    const QString rawFrames = dir.filePath("frames.bgra");
    runProcess("ffmpeg", {"-v", "error", "-y", "-i", project.screenVideo, "-frames:v", "30", "-f", "rawvideo",
                          "-pix_fmt", "bgra", rawFrames});
    QFile rawFile(rawFrames);
    rawFile.open(QIODevice::ReadOnly);
    const QByteArray rawBytes = rawFile.readAll();
    constexpr qsizetype frameBytes = qsizetype(1920) * 1080 * 4;
    const int pictureCount = int(rawBytes.size() / frameBytes);
    if (pictureCount <= 0) {
        std::fprintf(stderr, "no raw frames\n");
        return 1;
    }

    ExportController controller(project.projectFile);
    controller.load();
    controller.setExportParam(ExportController::FileFormat_MP4, ExportController::Res_1080P, ExportController::Fps_30,
                              ExportController::Quality_High);
    controller.setOutputPath(dir.path());
    controller.setOutputFileName("ours");
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&controller, &ExportController::exportFinished, [&] { ok = true; loop.quit(); });
    QObject::connect(&controller, &ExportController::exportError, [&](const QString &e) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(e));
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    controller.startExport();
    loop.exec();
    const double ours = timer.elapsed() / 1000.0;
    if (!ok)
        return 1;

    // (a) the same frames through a raw pipe into the same libx264 settings.
    const double rawPipe = runProcess(
        "ffmpeg",
        QStringList{"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080", "-r", "30", "-i", "-"}
            + x264 + QStringList{dir.filePath("a.mp4")},
        [&](QProcess &p) {
            for (int i = 0; i < frames; ++i) {
                p.write(rawBytes.constData() + (i % pictureCount) * frameBytes, frameBytes);
                while (p.bytesToWrite() > 64 << 20)
                    p.waitForBytesWritten(-1);
            }
            while (p.bytesToWrite() > 0)
                p.waitForBytesWritten(-1);
        });

    // (b) a filter graph of comparable work on the project's own files: the screen video decoded,
    // trimmed, scaled and placed on the colour background over a shadow (a box blurred with
    // boxblur, as ours blurs the shadow and not the screen), the subtitle drawn, the two audio
    // files decoded, one at double tempo, and mixed.
    const QString graph =
        "color=c=0x335080:s=1920x1080:r=30:d=" + duration + "[bg];"
        "color=c=black@0.5:s=1728x972:r=30:d=" + duration + ",format=yuva420p,"
        "pad=1920:1080:96:54:color=black@0,boxblur=luma_radius=48:chroma_radius=24:alpha_radius=48[sh];"
        "[bg][sh]overlay=0:0[bgs];"
        "[0:v]trim=0:" + duration + ",setpts=PTS-STARTPTS,scale=1728:972[l];"
        "[bgs][l]overlay=96:54,"
        "drawtext=text='subtitle line':font=Sans:fontsize=48:fontcolor=white:box=1:boxcolor=black@0.5:x=(w-tw)/2:y=h*0.85[v];"
        "[1:a]atrim=0:" + QString::number(seconds * 2, 'f', 3) + ",atempo=2.0[s];[2:a]atrim=0:" + duration + "[m];"
        "[s][m]amix=inputs=2[a]";
    const double filterGraph = runProcess(
        "ffmpeg",
        QStringList{"-v", "error", "-y", "-i", project.screenVideo, "-i", project.systemAudio, "-i", project.microphone,
                    "-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-frames:v", QString::number(frames)}
            + x264 + QStringList{"-c:a", "aac", "-b:a", "192k", dir.filePath("b.mp4")});

    std::printf("frames %d (1080p30, libx264 slow/film crf %s, %s threads)\n", frames, qPrintable(crf),
                qPrintable(threads));
    std::printf("ours: %.2f s, %.1f fps\n", ours, frames / ours);
    std::printf("(a) ffmpeg raw pipe: %.2f s, %.1f fps; ratio ours/(a) %.3f (goal <= 1.3)\n", rawPipe, frames / rawPipe,
                ours / rawPipe);
    std::printf("(b) ffmpeg filter graph: %.2f s, %.1f fps\n", filterGraph, frames / filterGraph);
    std::printf("ratio %.3f (ours/ffmpeg filter graph wall time, goal <= 1.0; ours/raw pipe %.3f)\n",
                ours / filterGraph, ours / rawPipe);
    return 0;
}
