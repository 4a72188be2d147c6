// VideoEncoder's CPU path against FFmpeg's own command line on the same 600 screen-like
// 1920x1080 BGRA frames (60 distinct pictures, each shown 10 times).
//   1. paced at 30 fps, as a capture delivers them: frames dropped (goal 0);
//   2. flat out, both sides: wall time from the first frame to the finished file.
// Run it also as `taskset -c 0,1 bench_record_encode` for a 2-core machine.
// `--load [N]` runs both beside a process of busy threads at normal priority, N (default 1) times
// twice as many as there are cores: on a machine that other programs keep busy, the scheduler
// shares time out by thread, and the paced case shows whether the encoder still keeps up.
#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"
#include "recording/VideoEncoder.h"

#include "../common/LoadProcess.h"
#include "../common/ProcessCpu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kFrames = 600;
constexpr int kDistinct = 60;
constexpr int kFps = 30;
const QSize kSize(1920, 1080);

// A desktop: wallpaper gradient, a window with text lines that scroll, a moving cursor box.
QList<QImage> makeFrames()
{
    QList<QImage> frames;
    QImage base(kSize, QImage::Format_ARGB32);
    QPainter wallpaper(&base);
    QLinearGradient gradient(0, 0, kSize.width(), kSize.height());
    gradient.setColorAt(0, QColor(30, 60, 110));
    gradient.setColorAt(1, QColor(120, 40, 90));
    wallpaper.fillRect(base.rect(), gradient);
    wallpaper.end();
    QRandomGenerator random(42);
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words << QString::number(random.generate(), 36);
    for (int f = 0; f < kDistinct; ++f) {
        QImage image = base.copy();
        QPainter p(&image);
        p.fillRect(QRect(200, 120, 1400, 820), QColor(250, 250, 250));
        p.fillRect(QRect(200, 120, 1400, 36), QColor(60, 60, 70));
        p.setFont(QFont(QStringLiteral("Sans"), 11));
        p.setPen(Qt::black);
        for (int line = 0; line < 38; ++line) {
            QString text;
            for (int w = 0; w < 14; ++w)
                text += words[(f + line * 14 + w) % words.size()] + QLatin1Char(' ');
            p.drawText(220, 180 + line * 20, text);
        }
        p.fillRect(QRect(300 + f * 15, 400 + (f % 10) * 8, 24, 24), Qt::white);
        p.end();
        frames << image;
    }
    return frames;
}

std::shared_ptr<FrameBuffer> fill(FrameBufferPool &pool, const QImage &image)
{
    auto buffer = pool.acquire(FrameData::TextureFormat_BGRA8, kSize);
    if (!buffer)
        return nullptr;
    for (int y = 0; y < kSize.height(); ++y)
        memcpy(buffer->data(0) + qsizetype(y) * buffer->stride(0), image.constScanLine(y), size_t(kSize.width()) * 4);
    return buffer;
}

VideoEncoderConfig config(const QString &path)
{
    VideoEncoderConfig c;
    c.outputPath = path;
    c.useHardware = false;
    c.source = QStringLiteral("bench");
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    LoadProcess::spinIfAsked(argc, argv);
    int loadFactor = 0;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--load") == 0)
            loadFactor = i + 1 < argc && atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    QTemporaryDir dir;
    const QList<QImage> frames = makeFrames();
    std::printf("frames: %d of %dx%d BGRA (%d distinct), cpus available: %d\n", kFrames, kSize.width(),
                kSize.height(), kDistinct, QThread::idealThreadCount());
    LoadProcess load;
    if (loadFactor > 0) {
        const int threads = loadFactor * BusyLoad::twicePerCore();
        if (!load.start(threads))
            return 1;
        std::printf("under %d busy threads\n", threads);
    }

    // 1. Paced like a capture: a frame every 1000/30 ms from a pool of 8 buffers.
    {
        VideoEncoder encoder;
        if (!encoder.initialize(config(dir.filePath(QStringLiteral("paced.mp4")))) || !encoder.start())
            return 1;
        auto pool = FrameBufferPool::create(8);
        int noBuffer = 0;
        const double cpu0 = ProcessCpu::own();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kFrames; ++i) {
            const qint64 due = qint64(i) * 1000 / kFps;
            while (clock.elapsed() < due)
                QThread::usleep(500);
            auto buffer = fill(*pool, frames[i % kDistinct]);
            if (!buffer) {
                ++noBuffer;  // the capture would drop this frame
                continue;
            }
            CpuFrameData frame(std::move(buffer));
            encoder.pushFrame(&frame, due);
        }
        encoder.stop();
        // Filling the buffers is the producer's work; it counts too, the same in every build.
        std::printf("paced at %d fps: frames dropped %lld (queue full or conversion %lld, no free buffer %d), encoded %lld, "
                    "longest queue %d; CPU %.2f s in %.1f s\n",
                    kFps, encoder.framesDropped() + noBuffer, encoder.framesDropped(), noBuffer, encoder.framesEncoded(),
                    encoder.longestQueue(), ProcessCpu::own() - cpu0, clock.elapsed() / 1000.0);
    }

    // 2. Flat out: ours with the pool's back-pressure, FFmpeg reading a pipe.
    double ours = 0;
    {
        VideoEncoder encoder;
        if (!encoder.initialize(config(dir.filePath(QStringLiteral("flat.mp4")))) || !encoder.start())
            return 1;
        auto pool = FrameBufferPool::create(8);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kFrames; ++i) {
            std::shared_ptr<FrameBuffer> buffer;
            while (!(buffer = fill(*pool, frames[i % kDistinct])))
                QThread::usleep(200);
            CpuFrameData frame(std::move(buffer));
            encoder.pushFrame(&frame, qint64(i) * 1000 / kFps);
        }
        encoder.stop();
        ours = clock.nsecsElapsed() / 1e9;
        std::printf("ours flat out: %.2f s (%.1f fps), dropped %lld\n", ours, kFrames / ours, encoder.framesDropped());
    }
    double peer = 0;
    {
        // A plain pipe, so feeding FFmpeg costs no more than a write per frame.
        const QByteArray command = "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1920x1080 -r 30 -i - "
                                   "-c:v libx264 -preset ultrafast -tune zerolatency '"
                                   + dir.filePath(QStringLiteral("peer.mp4")).toUtf8() + "'";
        QElapsedTimer clock;
        clock.start();
        FILE *pipe = popen(command.constData(), "w");
        if (!pipe)
            return 1;
        for (int i = 0; i < kFrames; ++i) {
            const QImage &image = frames[i % kDistinct];
            if (fwrite(image.constBits(), 1, size_t(image.sizeInBytes()), pipe) != size_t(image.sizeInBytes()))
                return 1;
        }
        const int status = pclose(pipe);
        peer = clock.nsecsElapsed() / 1e9;
        std::printf("ffmpeg flat out: %.2f s (%.1f fps), exit %d\n", peer, kFrames / peer, status);
    }
    std::printf("ratio %.2f (ours/ffmpeg wall time, %d frames 1920x1080 libx264 ultrafast flat out)\n", ours / peer, kFrames);
    return 0;
}
