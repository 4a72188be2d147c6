// The composer's decoder manager on a generated project: which layers get a source, the
// first-frame offset, forward-only reads that reach the file's last frame, colour taken from
// the frame, the providers' order and the background.
#include "FfmpegTool.h"
#include "ProjectFixture.h"
#include "../compositor/CompositorTestSupport.h"

#include "composition/DecoderLayerFrameProvider.h"
#include "composition/DecoderManager.h"
#include "composition/ExternalLayerFrameProvider.h"
#include "project/RecordMetadata.h"

#include <QRegularExpression>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace VelRecTest;

namespace {

// Time of the frame last read, in milliseconds. lastPts counts in the stream's own time base, and
// av_rescale_q rounds to the nearest: a frame at 966.67 ms gives 967, one at 1033.33 gives 1033.
// Before the first read lastPts is -1 and the result means nothing.
int64_t lastMs(const LayerVideoSource *s)
{
    return av_rescale_q(s->lastPts, s->formatContext->streams[s->streamIndex]->time_base, AVRational { 1, 1000 });
}

} // namespace

// The tests share one generated project, loaded afresh into a RecordMetadata where it is needed,
// so each may change layers and paths freely. Sources are opened with openVideoSources, then read
// directly or through a provider.
class TestDecoderManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ProjectFixtureOptions o;
        o.screenSize = QSize(320, 180);
        o.cameraSize = QSize(160, 120);
        o.durationMs = 2000;
        // Gives the screen a first frame later than 0, which the offset and early-read checks rely
        // on.
        o.screenStartOffsetMs = 500;
        o.systemAudio = o.microphone = o.mouseTrack = false;
        // The project gets a folder of its own, as the colour videos and the background picture
        // are written next to it.
        m_project = generateProject(m_dir.filePath(QStringLiteral("p")), o);
        QVERIFY2(m_project.ok, qPrintable(m_project.error));
    }

    // Four layers go in and two sources come out, in layer order. A source's index is therefore
    // not its layer's index: the image layer comes first in the list, yet source 0 is the screen.
    void openVideoSourcesSkipsImageAndMissingLayers()
    {
        RecordMetadata meta;
        QVERIFY(meta.load(m_project.projectFile));
        LayerProperties image;
        image.layerId = QStringLiteral("image_0");
        image.layerType = 2;
        LayerProperties missing;
        // This layer gets no entry in layerVideoPaths. It is skipped with a warning, and opening
        // still succeeds because other layers have a video.
        missing.layerId = QStringLiteral("screen_missing");
        missing.layerType = 0;
        meta.initialLayers.prepend(image);
        meta.initialLayers.append(missing);
        // An absolute path is used as it stands.
        meta.layerVideoPaths.insert(m_project.cameraLayerId, m_project.cameraVideo);

        // Has to be registered before the call that warns. Qt Test fails the test if the message
        // does not appear, so the pattern must follow the wording of the warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("找不到图层.*screen_missing.*的视频文件")));
        DecoderManager manager;
        manager.mode = 0;
        // With no sources the text comes from the mode alone; once they are open it has one entry
        // per source, joined by semicolons.
        QCOMPARE(manager.decodeKindsText(), QStringLiteral("CPU"));
        QVERIFY(openVideoSources(&manager, &meta));
        QCOMPARE(manager.sources.size(), 2);
        QCOMPARE(manager.sources.at(0)->layerId, m_project.screenLayerId);
        QCOMPARE(manager.sources.at(0)->videoPath, m_project.screenVideo);
        QCOMPARE(manager.sources.at(1)->layerId, m_project.cameraLayerId);
        QCOMPARE(manager.decodeKindsText(), QStringLiteral("CPU;CPU"));
        // The screen video starts half a second in; the camera at 0.
        QCOMPARE(manager.sources.at(0)->firstFramePtsMs, 500);
        QCOMPARE(manager.sources.at(1)->firstFramePtsMs, 0);
        // -1 means that nothing has been read. Opening finds out the time of the first frame
        // without counting as a read.
        QCOMPARE(manager.sources.at(0)->lastPts, -1);

        manager.close();
        QVERIFY(manager.sources.isEmpty());
        manager.mode = 1;
        QCOMPARE(manager.decodeKindsText(), QStringLiteral("GPU"));
    }

    // The two layers fail in different ways: the screen has no path at all, the camera has one
    // that leads to no file. Opening returns false when no source is left, and also for null
    // metadata.
    void openVideoSourcesFailsWhenNothingOpens()
    {
        RecordMetadata meta;
        QVERIFY(meta.load(m_project.projectFile));
        meta.layerVideoPaths.clear();
        meta.layerVideoPaths.insert(m_project.cameraLayerId, QStringLiteral("nowhere.mp4"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("找不到图层.*screen_0")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("无法打开视频文件:.*nowhere.mp4")));
        DecoderManager manager;
        QVERIFY(!openVideoSources(&manager, &meta));
        QVERIFY(!openVideoSources(&manager, nullptr));
    }

    // All the steps run on one source, so their order matters: asking for 900 gives the frame at
    // 1000 because the step before had already read that far.
    void readsMoveForwardOnlyAndKeepTheLastFrame()
    {
        RecordMetadata meta;
        QVERIFY(meta.load(m_project.projectFile));
        DecoderManager manager;
        manager.mode = 0;
        QVERIFY(openVideoSources(&manager, &meta));
        LayerVideoSource *screen = manager.sources.at(0);

        // The time asked for, the time of the frame that must then be current, and whether that
        // frame is the white one.
        struct Step { int64_t askMs; int64_t lastMs; bool white; };
        // Before the first frame: the first frame (at 500). Earlier times hold what is there.
        // Otherwise the latest frame at or before the time, never the one after it. The frame at
        // 1000 ms is the fixture's white flash frame.
        const Step steps[] = { { 0, 500, false }, { 40, 500, false }, { 999, 967, false }, { 1000, 1000, true },
                               { 900, 1000, true }, { 1010, 1000, true }, { 1032, 1000, true },
                               { 1034, 1033, false }, { 60000, 1967, false }, { 70000, 1967, false } };
        for (const Step &step : steps) {
            // Reading succeeds as well when the picture is merely held, for an earlier time or
            // past the end. At 1032 the frame at 1000 stays, since the next is at 1033.33; at 1034
            // that one is taken.
            QVERIFY(readLayerCPUFrame(&manager, screen, step.askMs));
            QCOMPARE(screen->image.format(), QImage::Format_RGBA8888);
            QCOMPARE(screen->image.size(), QSize(320, 180));
            QCOMPARE(lastMs(screen), step.lastMs);
            const QRgb centre = screen->image.pixel(160, 90);
            // Comparing the two booleans checks both directions: the flash frame must be white and
            // the others must not be. The wide tolerance allows for lossy encoding.
            QVERIFY2(near(centre, qRgb(255, 255, 255), 30) == step.white, qPrintable(rgbText(centre)));
        }
        // Positions are kept per source: the camera can still be read at 1000 although the screen
        // has reached its end.
        QVERIFY(readLayerCPUFrame(&manager, manager.sources.at(1), 1000));
        QVERIFY(!readLayerCPUFrame(&manager, nullptr, 0));
    }

    // Solid colour videos encoded with a given matrix and range; decoding must use the frame's
    // own colour description (BT.709 when an HD frame has none), on the CPU and on the GPU.
    void colourFollowsTheFrame_data()
    {
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<QString>("range");
        // Whether the file states its matrix and range. Without that the decoder has to choose by
        // itself, which is what the untagged row checks.
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bt709 tv, tagged") << "bt709" << "tv" << true << QSize(1280, 720);
        QTest::newRow("bt709 tv, untagged HD") << "bt709" << "tv" << false << QSize(1280, 720);
        QTest::newRow("bt709 pc, tagged") << "bt709" << "pc" << true << QSize(1280, 720);
        QTest::newRow("bt601 tv, tagged SD") << "bt601" << "tv" << true << QSize(640, 480);
    }

    void colourFollowsTheFrame()
    {
        QFETCH(QString, matrix);
        QFETCH(QString, range);
        QFETCH(bool, tagged);
        QFETCH(QSize, size);
        // The same colour as in the ffmpeg source string below; the two have to be changed
        // together.
        const QRgb colour = qRgb(0x20, 0x60, 0xD0);
        // The name contains the row's matrix, range and tag, so no row overwrites or reads the
        // video of another.
        const QString path = m_dir.filePath(QStringLiteral("colour_%1_%2_%3.mp4").arg(matrix, range).arg(tagged));
        // The scale filter does the actual conversion to the chosen matrix and range; the pixel
        // format follows the range.
        QStringList args { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("color=c=0x2060D0:s=%1x%2:d=0.2:r=10").arg(size.width()).arg(size.height()),
                           QStringLiteral("-vf"),
                           QStringLiteral("scale=out_color_matrix=%1:out_range=%2").arg(matrix == "bt601" ? "bt601" : "bt709", range),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                           range == "pc" ? QStringLiteral("yuvj420p") : QStringLiteral("yuv420p") };
        // These options only describe the stream, so both tv rows in BT.709 carry the same kind of
        // pixels. The option's name for the BT.601 matrix is smpte170m.
        if (tagged)
            args << QStringLiteral("-colorspace") << (matrix == "bt601" ? QStringLiteral("smpte170m") : matrix)
                 << QStringLiteral("-color_range") << range;
        // The output path comes last, since ffmpeg applies output options to the file that follows
        // them.
        args << path;
        QString error;
        QVERIFY2(runFfmpeg(args, &error), qPrintable(error));

        RecordMetadata meta;
        meta.projectFolder = m_dir.path();
        LayerProperties layer;
        layer.layerId = QStringLiteral("c");
        meta.initialLayers.append(layer);
        meta.layerVideoPaths.insert(layer.layerId, path);

        DecoderManager cpu;
        cpu.mode = 0;
        QVERIFY(openVideoSources(&cpu, &meta));
        QVERIFY(readLayerCPUFrame(&cpu, cpu.sources.at(0), 0));
        const QImage cpuImage = cpu.sources.at(0)->image;
        const QColor c = cpuImage.pixelColor(size.width() / 2, size.height() / 2);
        // The tolerance is tight on purpose: BT.709 data decoded with the BT.601 matrix turns red
        // from 32 into about 38 and blue from 208 into about 203, both outside it.
        QVERIFY2(near(c.rgb(), colour, 4), qPrintable(rgbText(c.rgba())));

        auto compositor = makeCompositor(size);
        QVERIFY(compositor);
        DecoderManager gpu;
        gpu.compositor = compositor.get();
        QVERIFY(openVideoSources(&gpu, &meta));
        QVERIFY(readLayerGPUFrame(&gpu, gpu.sources.at(0), 0));
        GPUFrame *frame = gpu.sources.at(0)->currentFrame.get();
        QVERIFY(frame);
        QVERIFY(frame->isNV12); // YUV planes, converted by the shader
        // The canvas has the size of the video and the layer covers all of it, so the centre of
        // the canvas shows the centre of the frame.
        compositor->beginFrame(0, 0, 0, 1);
        LayerDrawParams p;
        p.frame = frame;
        p.width = p.height = 1.0;
        compositor->drawLayer(p);
        const QImage canvas = finishAndRead(*compositor);
        const QRgb g = canvas.pixel(size.width() / 2, size.height() / 2);
        // Same expected colour and tolerance as on the CPU, so the shader's conversion and the
        // CPU's have to agree.
        QVERIFY2(near(g, colour | 0xFF000000u, 4), qPrintable(rgbText(g)));
    }

    void gpuReadsReuseTheLayerTexture()
    {
        auto compositor = makeCompositor(QSize(320, 180));
        QVERIFY(compositor);
        RecordMetadata meta;
        QVERIFY(meta.load(m_project.projectFile));
        DecoderManager manager;
        manager.compositor = compositor.get();
        QVERIFY(openVideoSources(&manager, &meta));
        LayerVideoSource *screen = manager.sources.at(0);
        QVERIFY(readLayerGPUFrame(&manager, screen, 600));
        // Kept to compare addresses after the second read: a later picture must go into the same
        // frame object and the same texture, not into new ones.
        GPUFrame *first = screen->currentFrame.get();
        const GLuint texture = first->texture;
        // The frame carries the same stream ticks as lastPts, the value that lastMs() has to
        // rescale to get milliseconds.
        QCOMPARE(first->timestampMs, screen->lastPts);
        QVERIFY(readLayerGPUFrame(&manager, screen, 1200));
        QCOMPARE(screen->currentFrame.get(), first);
        QCOMPARE(screen->currentFrame->texture, texture);
        QVERIFY(screen->image.isNull()); // no CPU picture in GPU mode
        // Past the end: the last picture stays.
        QVERIFY(readLayerGPUFrame(&manager, screen, 99999));
        QCOMPARE(lastMs(screen), 1967);
        // Asking again once the end has been reached must still succeed.
        QVERIFY(readLayerGPUFrame(&manager, screen, 99999));
    }

    void decoderProviderOrdersByZIndexAndSkipsHidden()
    {
        auto compositor = makeCompositor(QSize(320, 180));
        QVERIFY(compositor);
        RecordMetadata meta;
        QVERIFY(meta.load(m_project.projectFile));
        // The z order is set against the list order, so frames returned in list order would fail.
        meta.initialLayers[0].zIndex = 2;
        meta.initialLayers[1].zIndex = 0;
        // A copy of the screen layer under its own id and with the same video: it gets a source
        // and a read position of its own.
        LayerProperties third = meta.initialLayers[0];
        third.layerId = QStringLiteral("screen_b");
        third.zIndex = 1;
        meta.initialLayers.append(third);
        meta.layerVideoPaths.insert(third.layerId, m_project.screenVideo);
        DecoderManager manager;
        manager.compositor = compositor.get();
        QVERIFY(openVideoSources(&manager, &meta));
        DecoderLayerFrameProvider provider(&manager);
        QCOMPARE(provider.layers().size(), 3);

        QList<LayerFrame> frames = provider.collectLayerFrames(100);
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.at(0).properties.layerId, m_project.cameraLayerId);
        QCOMPARE(frames.at(1).properties.layerId, QStringLiteral("screen_b"));
        QCOMPARE(frames.at(2).properties.layerId, m_project.screenLayerId);
        // The provider hands out a pointer to the source's current frame, not a copy.
        QCOMPARE(frames.at(2).frame, manager.sources.at(0)->currentFrame.get());

        // Changed on the source, not in the metadata: the provider goes by the properties the
        // source holds, so this works after opening. Source 2 is screen_b, the layer appended
        // last.
        manager.sources.at(2)->properties.isVisible = false;
        const int64_t before = manager.sources.at(2)->lastPts;
        frames = provider.collectLayerFrames(1500);
        QCOMPARE(frames.size(), 2);
        QCOMPARE(manager.sources.at(2)->lastPts, before); // not decoded at all
    }

    void externalProviderOrdersGivenFrames()
    {
        // Nothing is drawn from these frames; their addresses serve to recognise them in the
        // result.
        GPUFrame a, b, c;
        QList<LayerFrame> inputs;
        auto entry = [](const char *id, int z, bool visible, GPUFrame *f) {
            LayerFrame e;
            e.properties.layerId = QString::fromLatin1(id);
            e.properties.zIndex = z;
            e.properties.isVisible = visible;
            e.frame = f;
            return e;
        };
        // Of the five entries, the hidden one and the one without a frame must drop out when
        // collecting; the other three come back by rising zIndex.
        inputs << entry("top", 2, true, &a) << entry("hidden", 0, false, &b) << entry("bottom", 0, true, &c)
               << entry("noframe", 1, true, nullptr) << entry("middle", 1, true, &b);
        // The provider is given the list's address, so the list has to stay alive while it is
        // used.
        ExternalLayerFrameProvider provider(&inputs);
        // layers() reports all the entries in the order given; filtering and sorting apply to the
        // collected frames.
        QCOMPARE(provider.layers().size(), 5);
        QCOMPARE(provider.layers().at(0)->properties.layerId, QStringLiteral("top"));
        const QList<LayerFrame> frames = provider.collectLayerFrames(12345);
        QStringList ids;
        for (const LayerFrame &f : frames)
            ids << f.properties.layerId;
        QCOMPARE(ids, (QStringList { "bottom", "middle", "top" }));
        QCOMPARE(frames.at(2).frame, &a);
    }

    void backgroundColour()
    {
        DecoderManager manager;
        manager.mode = 0;
        QVERIFY(manager.createBackgroundColor(QStringLiteral("#1E1E1E"), 1920, 1080));
        QCOMPARE(manager.background->key, QStringLiteral("color:#1E1E1E"));
        QCOMPARE(manager.background->image.size(), QSize(1920, 1080));
        QCOMPARE(manager.background->image.format(), QImage::Format_ARGB32);
        QCOMPARE(manager.background->image.pixel(5, 5), qRgb(0x1E, 0x1E, 0x1E));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("无效的背景颜色:.*nocolour")));
        // A failed call leaves the previous background in place, as the unchanged key shows. The
        // next call has a valid colour and fails because of the zero width.
        QVERIFY(!manager.createBackgroundColor(QStringLiteral("nocolour"), 1920, 1080));
        QCOMPARE(manager.background->key, QStringLiteral("color:#1E1E1E"));
        QVERIFY(!manager.createBackgroundColor(QStringLiteral("#FFFFFF"), 0, 1080));
        QCOMPARE(manager.background->key, QStringLiteral("color:#1E1E1E"));

        auto compositor = makeCompositor(QSize(64, 64));
        QVERIFY(compositor);
        // The same manager goes on in GPU mode, so the key checked next must replace the one from
        // the CPU part.
        manager.mode = 1;
        manager.compositor = compositor.get();
        // An opaque colour is drawn by clearing the canvas: nothing is uploaded for it.
        QVERIFY(manager.createBackgroundColor(QStringLiteral("#336699"), 64, 64));
        QCOMPARE(manager.background->key, QStringLiteral("color:#336699"));
        QCOMPARE(manager.background->color, QColor(0x33, 0x66, 0x99));
        QVERIFY(!manager.background->frame);
        QVERIFY(manager.background->image.isNull());
        // A translucent one is blended over the clear: its picture goes to the GPU.
        QVERIFY(manager.createBackgroundColor(QStringLiteral("#80336699"), 64, 64));
        // Qt reads the first pair of digits as alpha, so 0x80 is about one half.
        QVERIFY(manager.background->frame);
        QVERIFY(manager.background->image.isNull());
        compositor->beginFrame(0, 0, 0, 1);
        compositor->drawFrame(manager.background->frame.get());
        // Over the black clear about half of each channel remains: 0x33 = 51 becomes 25 or 26. The
        // tolerance takes up the rounding.
        QVERIFY(near(finishAndRead(*compositor).pixel(10, 10), qRgb(0x33 / 2, 0x66 / 2, 0x99 / 2), 3));
    }

    void backgroundPicture()
    {
        const QString path = m_dir.filePath(QStringLiteral("bg.png"));
        QImage rgb32(40, 20, QImage::Format_RGB32);
        rgb32.fill(qRgb(10, 200, 30));
        QVERIFY(rgb32.save(path));
        DecoderManager manager;
        manager.mode = 0;
        QVERIFY(!manager.loadBackgroundImage(QString()));
        QVERIFY(manager.loadBackgroundImage(path));
        QCOMPARE(manager.background->key, path);
        // The file was saved from RGB32, but the loaded picture must be in one of these two
        // formats with alpha.
        QVERIFY(manager.background->image.format() == QImage::Format_RGBA8888
                || manager.background->image.format() == QImage::Format_ARGB32);
        QCOMPARE(manager.background->image.pixel(3, 3), qRgb(10, 200, 30));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("无法加载背景图片:.*missing.png")));
        QVERIFY(!manager.loadBackgroundImage(m_dir.filePath(QStringLiteral("missing.png"))));
        // As with colours, a failed load keeps the background that was there.
        QCOMPARE(manager.background->key, path);
    }

private:
    // Holds all the files the tests write; QTemporaryDir removes the folder when the test object
    // goes.
    QTemporaryDir m_dir;
    GeneratedProject m_project;
};

COMPOSITOR_TEST_MAIN(TestDecoderManager)
#include "tst_decoder_manager.moc"
