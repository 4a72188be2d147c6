// Converting 1920x1080 BGRA GL frames for the encoder: on the GPU (HardwareFrameConverter, NV12
// read back, then NV12 -> YUV420P as the encoder's worker does) against reading the BGRA
// pixels back and converting them on the CPU (the fallback path). Prints wall and CPU time of
// both; the CPU time includes the GL driver's threads (llvmpipe renders on the CPU).
//   scripts/test-env.sh build/bench/bench_gl_convert [frames]
#include "gpu/GLOffscreenContext.h"
#include "frames/FrameBufferPool.h"
#include "frames/GLPresentedTexture.h"
#include "media/BandedColorConverter.h"
#include "recording/HardwareFrameConverter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLExtraFunctions>
#include <QThread>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {
const QSize kSize(1920, 1080);

// Adds user and system time for the whole process, every thread included, so the difference
// between two calls also covers the conversion bands and can exceed the wall time.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Measure
{
    double wall = 0;
    double cpu = 0;
};

// Runs the work once on the calling thread. Braced initialisers are evaluated left to right, so
// the wall clock is read before the second CPU sample and leaves that call out.
Measure measure(const std::function<void()> &work)
{
    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    work();
    return {clock.nsecsElapsed() / 1e9, cpuSeconds() - cpu0};
}

// Screen-like content: bands of colour with a gradient, different per frame index.
std::shared_ptr<GLPresentedTexture> makeTexture(QOpenGLExtraFunctions *f, int index)
{
    // Each value is 0xAARRGGBB, which a little-endian machine stores as B, G, R, A, the order the
    // upload below declares. With index 1, x = 300 and y = 8, red is 307 & 0xff = 51, green is 2
    // and blue is 292 & 0xff = 36.
    std::vector<uint32_t> pixels(std::size_t(kSize.width()) * kSize.height());
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width(); ++x)
            pixels[std::size_t(y) * kSize.width() + x] =
                0xff000000u | uint32_t((x + index * 7) & 0xff) << 16 | uint32_t((y / 4) & 0xff) << 8 | uint32_t((x ^ y) & 0xff);
    auto texture = std::make_shared<GLPresentedTexture>();
    texture->size = kSize;
    f->glGenTextures(1, &texture->texture);
    f->glBindTexture(GL_TEXTURE_2D, texture->texture);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize.width(), kSize.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    f->glBindTexture(GL_TEXTURE_2D, 0);
    // Waits for the upload to complete, so its cost stays out of the timed runs.
    f->glFinish();
    return texture;
}
} // namespace

int main(int argc, char **argv)
{
    // Qt needs this attribute set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // Text that is not a number makes atoi return 0, which is raised to one frame.
    const int frames = argc > 1 ? qMax(1, atoi(argv[1])) : 120;

    GLOffscreenContext gl;
    if (!gl.create(QStringLiteral("[bench]"))) {
        std::fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    // Both runs cycle through these eight textures, so frame 8 shows texture 0 again.
    QList<std::shared_ptr<GLPresentedTexture>> textures;
    for (int i = 0; i < 8; ++i)
        textures << makeTexture(gl.functions(), i);

    AVCodecContext *codec = avcodec_alloc_context3(nullptr);
    AVFrame *target = av_frame_alloc();
    // Format and size must be set before the buffer is allocated from them. Every conversion of
    // both runs overwrites this one frame.
    target->format = AV_PIX_FMT_YUV420P;
    target->width = kSize.width();
    target->height = kSize.height();
    av_frame_get_buffer(target, 0);
    // As many bands as the encoder's worker uses.
    BandedColorConverter cpuConverter(qBound(1, QThread::idealThreadCount(), 4));
    HardwareFrameConverter converter;
    if (!converter.initialize(codec, HwConverterKind_Readback, kSize.width(), kSize.height()) || !converter.setupGpuAssisted()) {
        std::fprintf(stderr, "the GPU conversion cannot be set up\n");
        return 1;
    }
    // The CPU step shared by both runs. NV12 brings a second plane for its chroma; a single-plane
    // buffer passes null and stride 0, and any format other than NV12 is read as BGRA.
    auto encodeSide = [&](const FrameBuffer &buffer) {
        const uint8_t *planes[2] = {buffer.constData(0), buffer.planeCount() > 1 ? buffer.constData(1) : nullptr};
        const int strides[2] = {buffer.stride(0), buffer.planeCount() > 1 ? buffer.stride(1) : 0};
        const int format = buffer.format() == FrameData::TextureFormat_NV12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
        cpuConverter.convert(planes, strides, format, kSize.width(), kSize.height(), target);
    };

    int gpuOut = 0;
    const Measure gpu = measure([&] {
        for (int i = 0; i < frames; ++i) {
            // A fresh list per call, so no frame is converted or counted twice, however many the
            // call hands back.
            QList<ConvertedFrame> done;
            converter.convertAndReadback(*textures.at(i % textures.size()), i, &done);
            for (const ConvertedFrame &frame : done)
                encodeSide(*frame.buffer), ++gpuOut;
        }
        // Collects frames still held by the converter, inside the timed work so that their cost
        // and their count both enter the result.
        for (const ConvertedFrame &frame : converter.flush())
            encodeSide(*frame.buffer), ++gpuOut;
    });
    int cpuOut = 0;
    const Measure cpu = measure([&] {
        for (int i = 0; i < frames; ++i) {
            std::shared_ptr<const FrameBuffer> pixels = converter.readbackBgra(*textures.at(i % textures.size()));
            // A failed read-back is skipped and not counted, so the printed frame count can be
            // lower than the number requested.
            if (pixels)
                encodeSide(*pixels), ++cpuOut;
        }
    });
    // GL objects can only be deleted with a suitable context current, so this comes before the
    // list drops its textures.
    gl.makeCurrent();
    textures.clear();
    av_frame_free(&target);
    avcodec_free_context(&codec);

    std::printf("renderer: %s\n", qPrintable(gl.renderer()));
    std::printf("GPU NV12 + read-back: %d frames, %.2f s wall (%.1f fps), %.2f s CPU\n", gpuOut, gpu.wall,
                gpuOut / gpu.wall, gpu.cpu);
    std::printf("BGRA read-back + CPU conversion: %d frames, %.2f s wall (%.1f fps), %.2f s CPU\n", cpuOut, cpu.wall,
                cpuOut / cpu.wall, cpu.cpu);
    // Compares total CPU seconds, not time per delivered frame: 1.2 s against 2.4 s prints 0.500,
    // and below 1 the GPU path used less. A zero divisor prints 0.
    std::printf("ratio %.3f (CPU seconds, GPU conversion path / CPU conversion path, %d frames 1920x1080)\n",
                cpu.cpu > 0 ? gpu.cpu / cpu.cpu : 0.0, frames);
    return 0;
}
