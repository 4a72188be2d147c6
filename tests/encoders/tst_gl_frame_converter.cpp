// GL frames on their way to the encoder: BGRA -> NV12 on the GPU matches the CPU conversion,
// sizes are checked, the read-back ring keeps every frame in order, and a recording made of GL
// frames decodes.
#include "MediaProbe.h"
#include "TestFrames.h"
#include "gpu/GLOffscreenContext.h"
#include "frames/GLFrameData.h"
#include "media/BandedColorConverter.h"
#include "recording/HardwareFrameConverter.h"
#include "recording/VideoEncoder.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

// The patch picture of TestFrames (without the moving strip) as BGRA bytes.
std::shared_ptr<FrameBuffer> patchPicture(const QSize &size)
{
    // Static, so the calls share one pool instead of building a new one for each picture.
    static auto pool = FrameBufferPool::create(4);
    std::shared_ptr<FrameBuffer> buffer = pool->acquire(FrameData::TextureFormat_BGRA8, size);
    for (int p = 0; p < 8; ++p) {
        const QRect r = TestFrames::patchRect(p, size);
        const QColor &c = TestFrames::patchColours().at(p);
        // The value is 0xAARRGGBB, which a little-endian machine stores as B, G, R, A. Pure red is
        // 0xffff0000 and lies in memory as 00 00 ff ff.
        const uint32_t pixel = 0xff000000u | uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto *row = reinterpret_cast<uint32_t *>(buffer->data(0) + std::size_t(y) * buffer->stride(0));
            // QRect::right() is the last column inside the rectangle, so the end pointer needs the
            // + 1: with left 10 and width 5, right() is 14 and the fill stops before 15. Rows are
            // found by stride, which may be larger than width * 4.
            std::fill(row + r.left(), row + r.right() + 1, pixel);
        }
    }
    return buffer;
}

// A context without a codec, never opened, which is enough for the converter's initialize(). The
// destructor frees it even when a failed QVERIFY leaves the test early. Tests declare it before
// the converter, so it is destroyed after it.
struct CodecContext
{
    AVCodecContext *ctx = avcodec_alloc_context3(nullptr);
    ~CodecContext() { avcodec_free_context(&ctx); }
};

} // namespace

class TestGlFrameConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gpuMatchesCpuConversion_data();
    void gpuMatchesCpuConversion();
    void initializeChecks_data();
    void initializeChecks();
    void ringKeepsEveryFrameInOrder();
    void recordsGlFramesThroughTheGpu();

private:
    // A texture of the share group holding `pixels`, finished before it is handed on.
    std::shared_ptr<GLPresentedTexture> upload(const FrameBuffer &pixels);
    std::shared_ptr<GLPresentedTexture> uploadGrey(const QSize &size, int level);

    GLOffscreenContext m_gl;
};

void TestGlFrameConverter::initTestCase()
{
    QVERIFY(m_gl.create(QStringLiteral("[test]")));
}

void TestGlFrameConverter::cleanupTestCase()
{
    m_gl.doneCurrent();
}

// Copies the pixels into a new texture and puts a fence behind the copy. Once glTexImage2D() has
// returned, GL no longer needs the caller's memory, so a temporary picture may be passed in.
// Returns null when the context cannot be made current.
std::shared_ptr<GLPresentedTexture> TestGlFrameConverter::upload(const FrameBuffer &pixels)
{
    if (!m_gl.makeCurrent())
        return nullptr;
    QOpenGLExtraFunctions *f = m_gl.functions();
    auto texture = std::make_shared<GLPresentedTexture>();
    texture->size = pixels.size();
    f->glGenTextures(1, &texture->texture);
    f->glBindTexture(GL_TEXTURE_2D, texture->texture);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL counts the row length in pixels, not bytes: a stride of 4096 bytes is 1024 pixels.
    // Without it, padded rows would be read as if they were packed and the picture would slant.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.stride(0) / 4);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.size().width(), pixels.size().height(), 0, GL_BGRA,
                    GL_UNSIGNED_BYTE, pixels.constData(0));
    // Unpack settings belong to the context and would otherwise apply to later uploads too.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    // The fence signals when the upload before it is finished. The flush must follow, since a
    // fence still sitting in this context's command queue might never signal for another context
    // waiting on it.
    texture->fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    f->glFlush();
    return texture;
}

// Fills all bytes with one level, so B, G and R are equal; alpha and any row padding get the same
// value. The pool and buffer can go when the function returns, because upload() has copied the
// pixels by then.
std::shared_ptr<GLPresentedTexture> TestGlFrameConverter::uploadGrey(const QSize &size, int level)
{
    auto pool = FrameBufferPool::create(1);
    std::shared_ptr<FrameBuffer> buffer = pool->acquire(FrameData::TextureFormat_BGRA8, size);
    std::fill(buffer->data(0), buffer->data(0) + buffer->byteSize(), uint8_t(level));
    return upload(*buffer);
}

void TestGlFrameConverter::gpuMatchesCpuConversion_data()
{
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("output");
    QTest::newRow("1080p") << QSize(1920, 1080) << QSize(1920, 1080);
    // Rows that are not a multiple of the buffer's row alignment.
    QTest::newRow("1000x562") << QSize(1000, 562) << QSize(1000, 562);
    // Another input size is scaled to the output size.
    QTest::newRow("720p scaled to 1080p") << QSize(1280, 720) << QSize(1920, 1080);
    // Odd sizes are allowed for the input. The output still has to be even, as initializeChecks()
    // shows.
    QTest::newRow("odd input scaled") << QSize(641, 361) << QSize(640, 360);
}

void TestGlFrameConverter::gpuMatchesCpuConversion()
{
    QFETCH(QSize, input);
    QFETCH(QSize, output);
    CodecContext codec;
    HardwareFrameConverter converter;
    QVERIFY(converter.initialize(codec.ctx, HwConverterKind_Readback, output.width(), output.height()));
    QVERIFY(converter.setupGpuAssisted());
    const std::shared_ptr<GLPresentedTexture> texture = upload(*patchPicture(input));
    QList<ConvertedFrame> frames;
    // The call appends whatever frames are ready, which may be none yet, and flush() brings the
    // rest. Together they have to give exactly one frame, still carrying its time of 7 ms.
    QVERIFY(converter.convertAndReadback(*texture, 7, &frames));
    frames += converter.flush();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().timestampMs, 7);
    const FrameBuffer &gpu = *frames.first().buffer;
    QCOMPARE(gpu.format(), FrameData::TextureFormat_NV12);
    QCOMPARE(gpu.size(), output);

    // The reference: the encoder's CPU conversion of the picture at the output size.
    const std::shared_ptr<FrameBuffer> source = patchPicture(output);
    AVFrame *cpu = av_frame_alloc();
    cpu->format = AV_PIX_FMT_NV12;
    cpu->width = output.width();
    cpu->height = output.height();
    // Format and size must be set before this call, which allocates from them. FFmpeg chooses the
    // row alignment, so the comparison below steps by linesize and not by width.
    QVERIFY(av_frame_get_buffer(cpu, 0) >= 0);
    BandedColorConverter reference(2);
    // BGRA is a single packed plane, so the second entry stays empty.
    const uint8_t *planes[2] = {source->constData(0), nullptr};
    const int strides[2] = {source->stride(0), 0};
    QVERIFY(reference.convert(planes, strides, AV_PIX_FMT_BGRA, output.width(), output.height(), cpu));

    // Inside each patch (away from the edges a scaled picture blurs) every Y, U and V is within 2.
    int worst = 0;
    for (int p = 0; p < 8; ++p) {
        const QRect r = TestFrames::patchRect(p, output).adjusted(4, 4, -4, -4);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const int dy = gpu.constData(0)[y * gpu.stride(0) + x] - cpu->data[0][y * cpu->linesize[0] + x];
                // NV12 has one U, V byte pair for each 2x2 block of pixels. For x = 101, y = 51
                // that is chroma row 25, with U at byte 100 and V at byte 101.
                const int uvAt = (y / 2) * gpu.stride(1) + (x / 2) * 2;
                const int cpuAt = (y / 2) * cpu->linesize[1] + (x / 2) * 2;
                const int du = gpu.constData(1)[uvAt] - cpu->data[1][cpuAt];
                const int dv = gpu.constData(1)[uvAt + 1] - cpu->data[1][cpuAt + 1];
                worst = qMax(worst, qMax(qAbs(dy), qMax(qAbs(du), qAbs(dv))));
            }
    }
    // Freed before the check, because a failing QVERIFY2 returns from the function at once.
    av_frame_free(&cpu);
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

// NV12 halves the chroma in both directions, which needs an even width and height. Zero is even as
// well, so the empty size has a row of its own.
void TestGlFrameConverter::initializeChecks_data()
{
    QTest::addColumn<QSize>("output");
    QTest::addColumn<bool>("withCodec");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("even") << QSize(640, 360) << true << true;
    QTest::newRow("odd width") << QSize(641, 360) << true << false;
    QTest::newRow("odd height") << QSize(640, 361) << true << false;
    QTest::newRow("empty") << QSize(0, 360) << true << false;
    QTest::newRow("no codec") << QSize(640, 360) << false << false;
}

void TestGlFrameConverter::initializeChecks()
{
    QFETCH(QSize, output);
    QFETCH(bool, withCodec);
    QFETCH(bool, accepted);
    CodecContext codec;
    HardwareFrameConverter converter;
    QCOMPARE(converter.initialize(withCodec ? codec.ctx : nullptr, HwConverterKind_Readback, output.width(),
                                  output.height()),
             accepted);
    // Nothing to set up without a valid initialisation, and only once with one.
    QCOMPARE(converter.setupGpuAssisted(), accepted);
    // A second initialize() has to be refused and must leave the first one's size in place:
    // 640x360 stays, not 320x240.
    if (accepted) {
        QTest::ignoreMessage(QtWarningMsg, "HardwareFrameConverter 已经初始化");
        QVERIFY(!converter.initialize(codec.ctx, HwConverterKind_Readback, 320, 240));
        QCOMPARE(converter.outputSize(), output);
    }
}

void TestGlFrameConverter::ringKeepsEveryFrameInOrder()
{
    const QSize size(320, 240);
    CodecContext codec;
    HardwareFrameConverter converter;
    QVERIFY(converter.initialize(codec.ctx, HwConverterKind_Readback, size.width(), size.height()));
    QVERIFY(converter.setupGpuAssisted());
    // More frames than the ring has slots, each a grey of its own.
    QList<std::shared_ptr<GLPresentedTexture>> textures;
    // The levels run from 20 to 200 in steps of 20, which is about 17 steps of Y. With a tolerance
    // of 1, a swapped or repeated frame cannot pass for its neighbour.
    for (int i = 0; i < 10; ++i)
        textures << uploadGrey(size, 20 + i * 20);
    QList<ConvertedFrame> frames;
    for (int i = 0; i < textures.size(); ++i)
        QVERIFY(converter.convertAndReadback(*textures.at(i), i * 33, &frames));
    // Frames still in the ring come out here, behind those already collected, so the list has to
    // hold all ten in order of time, from 0 to 297 ms.
    frames += converter.flush();
    QCOMPARE(frames.size(), 10);
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames.at(i).timestampMs, i * 33);
        // Grey g in limited range: Y = 16 + g * 219 / 255, U = V = 128.
        const FrameBuffer &b = *frames.at(i).buffer;
        // The first grey, 20, gives 33.18, so 33; the last, 200, gives 187.76, so 188.
        const int expectedY = qRound(16 + (20 + i * 20) * 219.0 / 255.0);
        QVERIFY2(qAbs(b.constData(0)[120 * b.stride(0) + 160] - expectedY) <= 1, qPrintable(QString::number(i)));
        // Chroma row 60 belongs to picture row 120, and byte 160 is the U of picture column 160,
        // so this is the same centre pixel as in the Y check.
        QVERIFY(qAbs(b.constData(1)[60 * b.stride(1) + 160] - 128) <= 1);
    }
    QCOMPARE(converter.droppedFrames(), 0);
    // The first flush() has to leave nothing behind.
    QVERIFY(converter.flush().isEmpty());
}

void TestGlFrameConverter::recordsGlFramesThroughTheGpu()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gl.mp4"));
    const QSize size(1000, 562);
    VideoEncoder encoder;
    std::atomic<int> encoded{0};
    // The direct connection runs the lambda in whichever thread emits the signal, without waiting
    // for this thread's event loop. That is why the counter is atomic.
    connect(&encoder, &VideoEncoder::frameEncoded, &encoder, [&encoded] { ++encoded; }, Qt::DirectConnection);
    QVERIFY(encoder.initialize(TestFrames::softwareConfig(path, size)));
    QVERIFY(encoder.start());

    const std::shared_ptr<const GLPresentedTexture> texture = upload(*patchPicture(size));
    // One texture serves all 300 frames. After pushing frame i the loop waits until i - 6 frames
    // are encoded, so no more than seven are under way: at i = 10, eleven are pushed and at least
    // four are done. The first seven passes do not wait.
    for (int i = 0; i < 300; ++i) {
        GLFrameData frame(texture);
        encoder.pushFrame(&frame, i * 33);
        if (i == 0)
            QVERIFY(encoder.isGpuAssisted());
        // A recording's pace, not a loop's: the queue never overflows, however loaded the machine.
        QVERIFY(QTest::qWaitFor([&] { return encoded.load() >= i - 6; }, 20000));
    }
    encoder.stop();
    QCOMPARE(encoder.framesDropped(), 0);
    QCOMPARE(encoder.framesEncoded(), 300);

    const QJsonObject info = MediaProbe::probe(path, QStringLiteral("v"), QStringLiteral("stream=codec_name,pix_fmt,width,height"));
    const QJsonObject stream = info.value(QStringLiteral("streams")).toArray().first().toObject();
    QCOMPARE(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    QCOMPARE(stream.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    QCOMPARE(stream.value(QStringLiteral("width")).toInt(), size.width());
    QCOMPARE(MediaProbe::decodedVideoFrames(path), 300);
    const QList<qint64> pts = MediaProbe::packetPts(path);
    QCOMPARE(pts.size(), 300);
    QCOMPARE(pts.first(), 0);
    // Packet times are in 1/90000 s, so 1 ms is 90 ticks: frame 1 is at 2970 and frame 299 at
    // 888030.
    for (int i = 1; i < pts.size(); ++i)
        QCOMPARE(pts.at(i), i * 33 * 90);
    const QString mismatch = TestFrames::patchMismatch(MediaProbe::decodeVideoFrame(path, 299), size, 3);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Every GL context of the program belongs to Qt's global share group, as in the programs.
int main(int argc, char **argv)
{
    // Qt reads this attribute while the application object is being built, so it has to be set
    // first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // Declared after the application and so destroyed before it, which lets the test's GL context
    // go while Qt's GUI side still exists.
    TestGlFrameConverter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_frame_converter.moc"
