// Export throughput against FFmpeg in the same run. Ours: a generated 1080p30 project (a screen
// layer uploaded every frame, padding, rounded corners, shadow, a zoom in the middle, two audio
// files mixed) composed on the GL compositor, read back, encoded with the export's default
// quality (libx264 slow/film, CRF 18) and muxed with AAC. Peers, same frame count and encoder
// settings: (a) ffmpeg encoding the same frames from a raw pipe; (b) an ffmpeg filter graph
// doing comparable work (trim/setpts, scale, pad, boxblur, overlay, drawtext, atrim/atempo, amix).
//   bench_export [frames]   (default 900: 30 s)
#include "composition/GPUCompositorGL.h"
#include "export/ExportController.h"
#include "export/ExportFrameSource.h"
#include "export/ExportLoop.h"
#include "export/ExportVideoEncoder.h"
#include "project/RecordMetadata.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

QList<QImage> screenPictures(int count)
{
    QList<QImage> list;
    for (int i = 0; i < count; ++i) {
        QImage image(1920, 1080, QImage::Format_ARGB32);
        image.fill(QColor(240, 240, 240));
        QPainter p(&image);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Sans"), 28));
        for (int line = 0; line < 20; ++line)
            p.drawText(60, 60 + line * 50, QStringLiteral("line %1 of a screen being recorded, frame %2").arg(line).arg(i));
        p.fillRect(200 + i * 40, 700, 300, 200, QColor::fromHsv(i * 12 % 360, 200, 220));
        list << image;
    }
    return list;
}

class BenchSource : public ExportFrameSource
{
public:
    explicit BenchSource(const QList<QImage> *pictures) : m_pictures(pictures) {}
    bool prepare(const QSize &size, int, bool, QString *error) override
    {
        m_gl = std::make_unique<GPUCompositorGL>();
        if (!m_gl->initialize(size)) {
            *error = QStringLiteral("GL");
            return false;
        }
        m_layer = m_gl->createFrameFromImage(m_pictures->first());
        return m_layer != nullptr;
    }
    GPUCompositor *compositor() override { return m_gl.get(); }
    GPUFrame *composeGpu(int64_t sourceMs, int64_t) override
    {
        m_gl->updateFrameFromImage(m_layer.get(), m_pictures->at(int(sourceMs / 33) % m_pictures->size()));
        m_gl->beginFrame(0.2f, 0.3f, 0.5f, 1.0f);
        LayerDrawParams p;
        p.frame = m_layer.get();
        p.x = 0.05;
        p.y = 0.05;
        p.width = 0.9;
        p.height = 0.9;
        p.cornerRadius = 0.05;
        p.cornerRectRatio = 16.0f / 9.0f;
        p.shadowEnabled = true;
        p.shadowBlur = 20.0f;
        p.shadowOffsetY = 8.0f;
        const bool zoomed = sourceMs > 10000 && sourceMs < 20000;
        p.zoomFactor = zoomed ? 2.0f : 1.0f;
        p.zoomCenterX = 0.3;
        p.zoomCenterY = 0.4;
        m_gl->drawLayer(p);
        return m_gl->endFrame();
    }
    bool composeCpu(QImage *, int64_t, int64_t) override { return false; }
    void release() override
    {
        if (m_gl)
            m_gl->makeCurrent();
        m_layer.reset();
        m_gl.reset();
    }

private:
    const QList<QImage> *m_pictures;
    std::unique_ptr<GPUCompositorGL> m_gl;
    GPUFramePtr m_layer;
};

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
    const QString assets = dir.filePath("p/assets/s");
    QDir().mkpath(assets);
    const QString duration = QString::number(seconds, 'f', 3);
    runProcess("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=" + duration,
                          "-ac", "2", "-c:a", "aac", assets + "/system_audio.m4a"});
    runProcess("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=" + duration,
                          "-c:a", "aac", assets + "/microphone.m4a"});
    RecordMetadata metadata;
    metadata.sessionId = "s";
    metadata.projectFolder = dir.filePath("p");
    metadata.canvasSize = QSize(1920, 1080);
    metadata.duration = qint64(seconds * 1000);
    metadata.projectName = "bench";
    metadata.audioPath = assets + "/system_audio.m4a";
    metadata.microphonePath = assets + "/microphone.m4a";
    metadata.save();

    const QList<QImage> pictures = screenPictures(30);
    ExportController controller(metadata.projectFilePath(), [&pictures] {
        return std::unique_ptr<ExportComposer>(new ExportLoop(std::make_unique<BenchSource>(&pictures)));
    });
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
                const QImage &image = pictures[i % pictures.size()];
                p.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
                while (p.bytesToWrite() > 64 << 20)
                    p.waitForBytesWritten(-1);
            }
            while (p.bytesToWrite() > 0)
                p.waitForBytesWritten(-1);
        });

    // (b) a filter graph of comparable work.
    const QString graph =
        "[0:v]trim=0:" + duration + ",setpts=PTS-STARTPTS,scale=1728:972,boxblur=2:1,pad=1920:1080:96:54:0x335080[l];"
        "color=c=0x335080:s=1920x1080:r=30:d=" + duration + "[bg];[bg][l]overlay=0:0,"
        "drawtext=text='subtitle line':font=Sans:fontsize=48:fontcolor=white:box=1:boxcolor=black@0.5:x=(w-tw)/2:y=h*0.85[v];"
        "[1:a]atrim=0:" + QString::number(seconds * 2, 'f', 3) + ",atempo=2.0[s];[2:a]atrim=0:" + duration + "[m];"
        "[s][m]amix=inputs=2[a]";
    const double filterGraph = runProcess(
        "ffmpeg",
        QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=" + duration,
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=" + QString::number(seconds * 2, 'f', 3),
                    "-f", "lavfi", "-i", "sine=frequency=660:duration=" + duration, "-filter_complex", graph,
                    "-map", "[v]", "-map", "[a]", "-frames:v", QString::number(frames)}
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
