// Composes 300 frames of 1920x1080 (background image, a padded screen layer with rounded corners,
// shadow and zoom 1.5, cursor, click effect, one subtitle line) and reads each back as NV12; then
// runs a comparable FFmpeg filter graph (scale, pad, boxblur, overlay, drawtext) to the null
// muxer on the same machine. Run inside scripts/test-env.sh (needs X and GL).
#include "composition/GPUCompositorGL.h"
#include "composition/SubtitleRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// Both sides divide their total by this count. At 30 fps it is 10 s of time inside the filter
// graph.
constexpr int kFrames = 300;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Moving test pictures for the screen layer, uploaded one per frame like decoded video.
std::vector<QImage> screenPictures()
{
    // The pictures are painted before any timing, so drawing them costs the measured loop nothing.
    // Hues step by 36 degrees, and the modulo keeps the opposite hue within 0 to 359: picture 7
    // runs from 252 to 72.
    std::vector<QImage> pictures;
    for (int i = 0; i < 10; ++i) {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, kWidth, kHeight);
        g.setColorAt(0, QColor::fromHsv(i * 36, 200, 230));
        g.setColorAt(1, QColor::fromHsv((i * 36 + 180) % 360, 200, 120));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Noto Sans"), 60));
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("frame %1").arg(i));
        pictures.push_back(image);
    }
    return pictures;
}

// Returns the mean milliseconds per frame, or -1 when set-up or any read-back fails. Set-up stays
// outside the timer.
double runOurs(const QString &cursorPath)
{
    GPUCompositorGL compositor;
    if (!compositor.initialize(QSize(kWidth, kHeight)))
        return -1;
    CursorImagePaths cursors;
    cursors.styleId = QStringLiteral("000");
    cursors.arrowPath = cursorPath;
    compositor.loadCursors(cursors);
    SubtitleRenderer subtitles;
    // The renderer gets its compositor before it is initialized.
    subtitles.setCompositor(&compositor);
    if (!subtitles.initSubtitleRenderer())
        return -1;
    const std::vector<QImage> pictures = screenPictures();
    QImage backgroundImage(kWidth, kHeight, QImage::Format_ARGB32);
    backgroundImage.fill(QColor(0x1e, 0x1e, 0x1e));
    GPUFramePtr background = compositor.createFrameFromImage(backgroundImage);
    GPUFramePtr screen = compositor.createFrameFromImage(pictures[0]);
    GPUFramePtr nv12 = createNV12Frame(kWidth, kHeight);
    // NV12 has one luma byte per pixel and half as many chroma bytes: 2,073,600 and 1,036,800
    // here. Chroma rows hold interleaved pairs at half width, so both planes use a stride of
    // kWidth.
    std::vector<uint8_t> y(size_t(kWidth) * kHeight), uv(size_t(kWidth) * kHeight / 2);

    SubtitleDrawParams text;
    text.text = QStringLiteral("A subtitle line under the picture");
    text.bold = true;
    text.x = 0.2f;
    text.width = 0.6f;

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        // One frame object is refilled on each pass, so the upload is timed but its creation is
        // not. The ten pictures repeat in turn.
        compositor.updateFrameFromImage(screen.get(), pictures[size_t(i) % pictures.size()]);
        // Drawing goes from back to front between beginFrame and endFrame: background, screen
        // layer, click effect, cursor, subtitle. Moving a call changes what covers what.
        compositor.beginFrame(0, 0, 0, 1);
        compositor.drawFrame(background.get());
        LayerDrawParams layer;
        layer.frame = screen.get();
        // Position and size are fractions of the output: 0.125 and 0.75 give 1440x810 at (240,
        // 135), the same rectangle as in the filter graph.
        layer.x = layer.y = 0.125;
        layer.width = layer.height = 0.75;
        layer.cornerRadius = 0.1;
        layer.cornerRectRatio = 16.0f / 9.0f;
        layer.zoomFactor = 1.5f;
        // The zoom centre drifts from 0.4 towards 0.6, passing 0.5 at frame 150, so the view
        // changes with each frame. The floating-point factor comes first, which avoids an integer
        // division of i by kFrames.
        layer.zoomCenterX = 0.4 + 0.2 * i / kFrames;
        layer.shadowEnabled = true;
        layer.shadowBlur = 0.02f;
        layer.shadowOffsetY = 0.01f;
        compositor.drawLayer(layer);
        // The third value restarts every 30 frames: frame 45 gives 15 / 30 = 0.5.
        compositor.drawClickEffect({0.5f, 0.5f, float(i % 30) / 30.0f, 1});
        CursorDrawParams cursor;
        cursor.x = 0.3f + 0.4f * i / kFrames;
        cursor.y = 0.5f;
        compositor.drawCursor(cursor);
        compositor.renderSubtitle(text);
        GPUFrame *frame = compositor.endFrame();
        // Having the planes in main memory means the drawing for this frame has finished, so its
        // cost falls inside the timer.
        if (!compositor.convertToNv12(frame, nv12.get())
            || !compositor.readNv12Planes(nv12.get(), y.data(), kWidth, uv.data(), kWidth))
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6 / kFrames;
}

// Returns the mean milliseconds per frame, process start included, or -1 on failure. The font path
// goes between single quotes in the graph, so it must not contain one.
double runFfmpeg(const QString &fontPath)
{
    // The shadow is the 1440x810 box padded by 40 on each side to 1520x890. It sits at (240 - 40,
    // 135 - 40 + 11) = (200, 106), where 11 is about 0.01 of the height, like shadowOffsetY.
    // Cropping by 1.5 and scaling back makes the zoom, and the 150 px click square at (885, 465)
    // is centred on (960, 540).
    const QString graph = QStringLiteral(
        "[0:v]scale=1440:810,split[s1][s2];"
        "[s2]drawbox=c=black:t=fill,pad=1520:890:40:40:color=black@0,format=rgba,"
        "boxblur=20:1,colorchannelmixer=aa=0.6[sh];"
        "[1:v][sh]overlay=200:106[b1];[b1][s1]overlay=240:135[b2];"
        "[b2]crop=iw/1.5:ih/1.5,scale=1920:1080[b3];"
        "color=c=0x333333@0.8:s=150x150:r=30,format=rgba[click];[b3][click]overlay=885:465:shortest=1[b4];"
        "color=c=red:s=24x36:r=30[cur];[b4][cur]overlay=x='600+t*40':y=540:shortest=1[b5];"
        "[b5]drawtext=fontfile='%1':text='A subtitle line under the picture':fontsize=48:"
        "fontcolor=white:borderw=2:bordercolor=black:x=(w-tw)/2:y=h*0.85,format=nv12[out]")
                              .arg(fontPath);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // The lavfi sources have no end of their own, so -frames:v is what stops the run.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin",
                  "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                  "-f", "lavfi", "-i", "color=c=0x1E1E1E:size=1920x1080:rate=30",
                  "-filter_complex", graph, "-map", "[out]", "-frames:v", QString::number(kFrames),
                  "-f", "null", "-"});
    // The explicit limit of ten minutes replaces Qt's default of 30 s. The wait also returns false
    // if the program could not be started.
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6 / kFrames;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt needs this attribute before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QTemporaryDir dir;
    const QString cursorPath = dir.filePath(QStringLiteral("arrow.png"));
    // The cursor has the size and colour of the 24x36 red box in the filter graph. It is saved to
    // disk because the compositor takes cursor paths.
    QImage arrow(24, 36, QImage::Format_ARGB32);
    arrow.fill(Qt::red);
    arrow.save(cursorPath);
    const QString fontPath = SubtitleRenderer::extractBuiltInFont();

    QTextStream out(stdout);
    const double ours = runOurs(cursorPath);
    if (ours < 0) {
        out << "compositor failed\n";
        return 1;
    }
    out << QStringLiteral("ours: %1 ms/frame (compose + NV12 read-back, %2 frames)\n").arg(ours, 0, 'f', 2).arg(kFrames);
    // Shows our result before the FFmpeg run, whose error output goes straight to the terminal.
    out.flush();
    const double peer = runFfmpeg(fontPath);
    if (peer < 0) {
        out << "ffmpeg failed\n";
        return 1;
    }
    out << QStringLiteral("ffmpeg filter graph: %1 ms/frame (%2 frames to the null muxer)\n").arg(peer, 0, 'f', 2).arg(kFrames);
    // A ratio below 1 means the compositor needed less time per frame than FFmpeg.
    out << QStringLiteral("ratio %1 (ours/ffmpeg ms per frame)\n").arg(ours / peer, 0, 'f', 3);
    return 0;
}
