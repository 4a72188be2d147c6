// Sequential composition throughput at 1080p: a generated project (screen video with padding,
// camera overlay, automatic zoom) decoded and composed frame by frame through the composer's
// own decoders, each result read back as an encoder would take it; then FFmpeg's filter graph
// doing the comparable work (decode both videos, scale + pad the screen, crop + scale the
// camera, overlay) on the same files to the null muxer. Run inside scripts/test-env.sh.
#include "ProjectFixture.h"
#include "composition/DecoderLayerFrameProvider.h"
#include "composition/DecoderManager.h"
#include "composition/GPUCompositorGL.h"
#include "composition/VideoComposer.h"
#include "media/DrmRenderNodes.h"
#include "project/RecordMetadata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFrames = 120;
constexpr int kFps = 30;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    VelRecTest::ProjectFixtureOptions options;
    options.durationMs = kFrames * 1000 / kFps + 500;
    options.screenSize = QSize(1920, 1080);
    options.cameraSize = QSize(640, 480);
    options.fps = kFps;
    options.systemAudio = false;
    options.microphone = false;
    const VelRecTest::GeneratedProject project = VelRecTest::generateProject(dir.path(), options);
    if (!project.ok) {
        std::fprintf(stderr, "fixture failed: %s\n", qPrintable(project.error));
        return 1;
    }

    auto metadata = std::make_shared<RecordMetadata>();
    if (!metadata->load(project.projectFile))
        return 1;
    struct Run
    {
        bool ok = false;
        QString kinds;
        double ms = 0;
        int64_t decodeUs = 0;
        int64_t composeUs = 0;
    };
    // One pass over kFrames with the composer's own decoders; `driRoot` says where VAAPI render
    // nodes are looked for (a missing folder keeps every layer in software).
    auto composeAll = [&](const QString &driRoot) {
        Run run;
        ComposeConfig config;
        config.metadata = metadata;
        VideoComposer composer;
        if (!composer.initPipeline(config))
            return run;
        composer.decoderManager()->driRoot = driRoot;
        if (!openVideoSources(composer.decoderManager(), metadata.get()))
            return run;
        run.kinds = composer.decoderManager()->decodeKindsText();
        DecoderLayerFrameProvider provider(composer.decoderManager());
        QImage readBack;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kFrames; ++i) {
            ComposeRequest request;
            request.sourceTimeMs = int64_t(i) * 1000 / kFps;
            request.timelineTimeMs = request.sourceTimeMs;
            request.motionBlur = true;
            const ComposeResult r = composer.composeFrame(request, provider);
            run.decodeUs += r.decodeUs;
            run.composeUs += r.composeUs;
            if (!r.frame || !composer.compositor()->frameToImage(r.frame, &readBack)) {
                std::fprintf(stderr, "compose failed at frame %d\n", i);
                return run;
            }
        }
        run.ms = timer.nsecsElapsed() / 1e6;
        composer.releaseComposeResources();
        run.ok = true;
        return run;
    };

    const Run software = composeAll(dir.filePath(QStringLiteral("no-dri")));
    if (!software.ok) {
        std::fprintf(stderr, "composer set-up or composition failed\n");
        return 1;
    }
    Run hardware;
    if (!drmRenderNodes(QStringLiteral("/dev/dri")).isEmpty()) {
        hardware = composeAll(QStringLiteral("/dev/dri"));
        if (!hardware.ok) {
            std::fprintf(stderr, "composer set-up or composition failed (hardware decoding)\n");
            return 1;
        }
    }
    const double oursMs = software.ms;

    // Screen fitted with padding 10 into 1920x1080: 1728x972 at (96, 54); the camera square of
    // the project, 384 px at (1440, 702).
    const QString graph = QStringLiteral(
        "[0:v]scale=1728:972,pad=1920:1080:96:54:color=0x1E1E1E[bg];"
        "[1:v]crop=ih:ih,scale=384:384[cam];[bg][cam]overlay=1440:702");
    QProcess ffmpeg;
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-i"), project.screenVideo, QStringLiteral("-i"), project.cameraVideo,
                  QStringLiteral("-filter_complex"), graph, QStringLiteral("-frames:v"), QString::number(kFrames),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const double peerMs = timer.nsecsElapsed() / 1e6;

    auto printRun = [](const char *name, const Run &run) {
        std::printf("compose 1080p %s [%s] (decode + compose + read-back): %d frames in %.0f ms, %.1f fps\n", name,
                    qPrintable(run.kinds), kFrames, run.ms, kFrames * 1000.0 / run.ms);
        std::printf("  per frame: decode + upload %.1f ms, compose %.1f ms, read-back %.1f ms\n",
                    run.decodeUs / 1000.0 / kFrames, run.composeUs / 1000.0 / kFrames,
                    (run.ms - (run.decodeUs + run.composeUs) / 1000.0) / kFrames);
    };
    printRun("software decoding", software);
    if (hardware.kinds.contains(QLatin1String("VAAPI")))
        printRun("hardware decoding", hardware);
    else
        std::printf("compose 1080p hardware decoding: no hardware decoder\n");
    std::printf("ffmpeg scale+pad+overlay 1080p: %d frames in %.0f ms, %.1f fps\n", kFrames, peerMs,
                kFrames * 1000.0 / peerMs);
    std::printf("ratio %.2f (ours/ffmpeg time per frame)\n", oursMs / peerMs);
    return 0;
}
