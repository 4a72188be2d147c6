// MJPEG camera pictures through the camera's conversion path (libavcodec decode, then our
// BGRA conversion into pooled buffers) against FFmpeg's own command line doing the same.
//   bench_camera [frames]     (default 600 pictures of 1280x720, made with FFmpeg)
#include "camera/CameraFrameConverter.h"
#include "frames/FrameBufferPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Used for the generated input, each sample's declared size and the report, so the three stay in
// step.
const QSize kSize(1280, 720);

// Blocks with no time limit until ffmpeg ends. True only for a normal exit with code 0; a failed
// start or a crash gives false, and ffmpeg's own error text goes to our stderr.
bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"), QStringList {"-v", "error", "-nostdin", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The pictures of an MJPEG stream: each starts with an SOI marker, which cannot occur inside
// the entropy-coded data.
QList<QByteArray> splitPictures(const QByteArray &stream)
{
    QList<QByteArray> pictures;
    qsizetype start = stream.indexOf("\xFF\xD8\xFF");
    // With markers at 0 and 5000, the first picture is mid(0, 5000). The last finds no next
    // marker, so mid(5000, -1) takes the rest and start becomes -1, which ends the loop. A stream
    // without a marker gives an empty list.
    while (start >= 0) {
        const qsizetype next = stream.indexOf("\xFF\xD8\xFF", start + 3);
        pictures << stream.mid(start, next < 0 ? -1 : next - start);
        start = next;
    }
    return pictures;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? QByteArray(argv[1]).toInt() : 600;
    QTemporaryDir dir;
    // Both runs use this file, so dir must live until the peer has finished; its destructor
    // removes it on every return from main.
    const QString input = dir.filePath(QStringLiteral("frames.mjpeg"));
    // 4:2:2 like a USB camera's MJPEG.
    if (!runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1x%2:r=30").arg(kSize.width()).arg(kSize.height()),
                    "-frames:v", QString::number(frames), "-pix_fmt", "yuvj422p", "-q:v", "4", "-f", "mjpeg", input})) {
        std::fprintf(stderr, "could not make the MJPEG input with ffmpeg\n");
        return 1;
    }
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // Reading and splitting happen before our clock starts, so the loop below times only the
    // conversion calls.
    const QList<QByteArray> pictures = splitPictures(file.readAll());
    std::printf("input: %lld MJPEG pictures %dx%d\n", qlonglong(pictures.size()), kSize.width(), kSize.height());

    auto pool = FrameBufferPool::create(4);
    CameraFrameConverter converter(pool);
    int converted = 0;
    QElapsedTimer ours;
    ours.start();
    for (const QByteArray &picture : pictures) {
        CameraSample sample;
        sample.pixelFormat = CameraPixelFormat::Mjpg;
        sample.size = kSize;
        // Points into the picture's own bytes without copying; pictures stays alive and unchanged
        // through the loop.
        sample.data = reinterpret_cast<const uint8_t *>(picture.constData());
        sample.length = std::size_t(picture.size());
        // The result is only tested, so this loop keeps no converted frame for the next round.
        if (converter.convert(sample, FrameData::TextureFormat_BGRA8))
            ++converted;
    }
    const double oursMs = ours.nsecsElapsed() / 1e6;
    // A skipped picture would make our time look shorter than the full work takes.
    if (converted != pictures.size()) {
        std::fprintf(stderr, "only %d of %lld pictures converted\n", converted, qlonglong(pictures.size()));
        return 1;
    }

    QElapsedTimer peer;
    peer.start();
    // The null muxer discards the pictures, so no output file is written. This time includes
    // starting the process and reading the input.
    if (!runFfmpeg({"-f", "mjpeg", "-i", input, "-pix_fmt", "bgra", "-f", "null", "-"})) {
        std::fprintf(stderr, "ffmpeg peer failed\n");
        return 1;
    }
    const double peerMs = peer.nsecsElapsed() / 1e6;

    std::printf("camera path: %d frames in %.1f ms, %.1f fps\n", converted, oursMs, converted * 1000.0 / oursMs);
    std::printf("ffmpeg -f mjpeg -i frames.mjpeg -pix_fmt bgra -f null -: %lld frames in %.1f ms, %.1f fps\n",
                qlonglong(pictures.size()), peerMs, pictures.size() * 1000.0 / peerMs);
    // Below 1 means ours took less time: 1500 ms against 2000 ms prints 0.750.
    std::printf("ratio %.3f (ours/ffmpeg wall time, %dx%d MJPEG decode + BGRA conversion)\n", oursMs / peerMs,
                kSize.width(), kSize.height());
    return 0;
}
