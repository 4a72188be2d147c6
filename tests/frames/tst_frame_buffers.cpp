// Frames hand their pixels on by shared reference to pooled buffers: held pixels never change,
// an exhausted pool refuses (back-pressure), and buffers find their way back.
#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <thread>

class TestFrameBuffers : public QObject
{
    Q_OBJECT

private slots:
    void newFrameDefaults();
    void settersCompareFirst();
    void layoutPerFormat_data();
    void layoutPerFormat();
    void heldBuffersKeepTheirPixels();
    void exhaustedPoolRefusesAndRecovers();
    void buffersOutliveTheirPool();
    void releaseOnAnotherThread();
    void poolOverProvidedMemory();
};

void TestFrameBuffers::newFrameDefaults()
{
    CpuFrameData empty(nullptr);
    QCOMPARE(empty.size(), QSize());
    QVERIFY(empty.geometry().isNull());
    QCOMPARE(empty.timestampMs(), 0);
    QCOMPARE(empty.sourceType(), FrameData::SourceType_Screen);
    QVERIFY(empty.layerId().isEmpty());
    QCOMPARE(empty.textureFormat(), FrameData::TextureFormat_BGRA8);
    QCOMPARE(empty.nativeTexture(), nullptr);
    QCOMPARE(empty.platform(), QStringLiteral("cpu"));

    auto pool = FrameBufferPool::create(1);
    CpuFrameData nv12(pool->acquire(FrameData::TextureFormat_NV12, QSize(64, 32)));
    QCOMPARE(nv12.size(), QSize(64, 32));
    QCOMPARE(nv12.textureFormat(), FrameData::TextureFormat_NV12);
    QVERIFY(nv12.nativeTexture());
}

void TestFrameBuffers::settersCompareFirst()
{
    CpuFrameData frame(nullptr);
    QSignalSpy geometrySpy(&frame, &FrameData::geometryChanged);
    QSignalSpy layerSpy(&frame, &FrameData::layerIdChanged);
    QSignalSpy formatSpy(&frame, &FrameData::textureFormatChanged);
    frame.setGeometry(QRect(10, 20, 30, 40));
    frame.setGeometry(QRect(10, 20, 30, 40));
    frame.setLayerId(QStringLiteral("layer_1"));
    frame.setLayerId(QStringLiteral("layer_1"));
    frame.setTextureFormat(FrameData::TextureFormat_BGRA8);  // already BGRA8
    QCOMPARE(geometrySpy.count(), 1);
    QCOMPARE(layerSpy.count(), 1);
    QCOMPARE(formatSpy.count(), 0);
}

void TestFrameBuffers::layoutPerFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("planes");
    QTest::addColumn<int>("stride0");
    QTest::addColumn<int>("stride1");
    QTest::addColumn<int>("byteSize");

    QTest::newRow("bgra 1920x1080") << int(FrameData::TextureFormat_BGRA8) << QSize(1920, 1080) << 1 << 7680 << 0 << 7680 * 1080;
    QTest::newRow("bgra odd width padded") << int(FrameData::TextureFormat_BGRA8) << QSize(17, 3) << 1 << 128 << 0 << 384;
    QTest::newRow("nv12 1280x720") << int(FrameData::TextureFormat_NV12) << QSize(1280, 720) << 2 << 1280 << 1280 << 1280 * 1080;
    QTest::newRow("rgba16f") << int(FrameData::TextureFormat_RGBA16F) << QSize(8, 2) << 1 << 64 << 0 << 128;
}

void TestFrameBuffers::layoutPerFormat()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(int, planes);
    QFETCH(int, stride0);
    QFETCH(int, stride1);
    QFETCH(int, byteSize);

    auto pool = FrameBufferPool::create(1);
    auto buffer = pool->acquire(FrameData::TextureFormat(format), size);
    QVERIFY(buffer);
    QCOMPARE(buffer->planeCount(), planes);
    QCOMPARE(buffer->stride(0), stride0);
    if (planes > 1) {
        QCOMPARE(buffer->stride(1), stride1);
        QCOMPARE(buffer->planeHeight(1), size.height() / 2);
        QCOMPARE(buffer->constData(1) - buffer->constData(0), std::ptrdiff_t(stride0) * size.height());
    }
    QCOMPARE(int(buffer->byteSize()), byteSize);
}

void TestFrameBuffers::heldBuffersKeepTheirPixels()
{
    // A producer writes frame i with the byte value i; three frames are held while ten more pass.
    auto pool = FrameBufferPool::create(4);
    auto produce = [&](int value) -> std::shared_ptr<const FrameBuffer> {
        auto buffer = pool->acquire(FrameData::TextureFormat_BGRA8, QSize(32, 8));
        if (buffer)
            std::fill(buffer->data(0), buffer->data(0) + buffer->byteSize(), uint8_t(value));
        return buffer;
    };
    std::vector<std::shared_ptr<const FrameBuffer>> held = {produce(1), produce(2), produce(3)};
    for (int i = 10; i < 20; ++i) {
        auto passing = produce(i);
        QVERIFY2(passing, "the one free buffer must cycle");
        QCOMPARE(int(passing->constData(0)[0]), i);
    }
    for (int i = 0; i < 3; ++i) {
        const uint8_t *pixels = held[i]->constData(0);
        QVERIFY(std::all_of(pixels, pixels + held[i]->byteSize(), [&](uint8_t b) { return b == i + 1; }));
    }
    held.clear();
    QCOMPARE(pool->available(), 4);
}

void TestFrameBuffers::exhaustedPoolRefusesAndRecovers()
{
    auto pool = FrameBufferPool::create(2);
    auto a = pool->acquire(FrameData::TextureFormat_BGRA8, QSize(4, 4));
    auto b = pool->acquire(FrameData::TextureFormat_NV12, QSize(4, 4));
    QVERIFY(a && b);
    QCOMPARE(pool->available(), 0);
    QVERIFY(!pool->acquire(FrameData::TextureFormat_BGRA8, QSize(4, 4)));

    {
        // Deleting the frame object drops its reference; the buffer returns.
        auto *frame = new CpuFrameData(std::move(a));
        delete frame;
    }
    QCOMPARE(pool->available(), 1);
    // The returned buffer is reshaped for a larger frame.
    auto c = pool->acquire(FrameData::TextureFormat_BGRA8, QSize(640, 480));
    QVERIFY(c);
    QCOMPARE(c->size(), QSize(640, 480));
    QVERIFY(c->byteSize() >= std::size_t(640 * 480 * 4));

    // Unusable requests are refused without taking a buffer.
    c.reset();
    QVERIFY(!pool->acquire(FrameData::TextureFormat_NV12, QSize(3, 4)));
    QVERIFY(!pool->acquire(FrameData::TextureFormat_BGRA8, QSize(0, 4)));
    QVERIFY(!pool->acquire(FrameData::TextureFormat_BGRA8, QSize(100000, 4)));
    QCOMPARE(pool->available(), 1);
}

void TestFrameBuffers::buffersOutliveTheirPool()
{
    auto pool = FrameBufferPool::create(1);
    std::shared_ptr<FrameBuffer> buffer = pool->acquire(FrameData::TextureFormat_BGRA8, QSize(8, 8));
    buffer->data(0)[0] = 42;
    pool.reset();
    QCOMPARE(int(buffer->constData(0)[0]), 42);
    buffer.reset();  // freed, not returned: ASan would see a use after free here otherwise
}

void TestFrameBuffers::releaseOnAnotherThread()
{
    auto pool = FrameBufferPool::create(8);
    std::vector<std::shared_ptr<const FrameBuffer>> buffers;
    for (int i = 0; i < 8; ++i)
        buffers.push_back(pool->acquire(FrameData::TextureFormat_BGRA8, QSize(16, 16)));
    std::thread releaser([moved = std::move(buffers)]() mutable { moved.clear(); });
    releaser.join();
    QCOMPARE(pool->available(), 8);
}

void TestFrameBuffers::poolOverProvidedMemory()
{
    // Buffers over memory that somebody else owns (shared memory in the X back-end): the pool
    // hands out only those, never grows them, and the memory goes back to its owner only when
    // the last frame holding it is gone.
    int freed = 0;
    auto memory = [&freed](std::size_t bytes) {
        return std::shared_ptr<uint8_t>(new uint8_t[bytes], [&freed](uint8_t *p) {
            delete[] p;
            ++freed;
        });
    };
    const QSize size(100, 50);  // rows of 400 bytes, padded to 448
    const std::size_t bytes = 448 * 50;
    QVERIFY(!FrameBuffer::overMemory(memory(bytes - 1), bytes - 1, FrameData::TextureFormat_BGRA8, size));
    QCOMPARE(freed, 1);
    std::vector<std::unique_ptr<FrameBuffer>> buffers;
    for (int i = 0; i < 2; ++i)
        buffers.push_back(FrameBuffer::overMemory(memory(bytes), bytes, FrameData::TextureFormat_BGRA8, size));
    const uint8_t *first = buffers[0]->constData(0);
    const uint8_t *second = buffers[1]->constData(0);
    QCOMPARE(buffers[0]->stride(0), 448);
    std::shared_ptr<FrameBufferPool> pool = FrameBufferPool::create(std::move(buffers));
    QCOMPARE(pool->capacity(), 2);

    // Too large for the memory: refused, and the buffer stays in the pool.
    QVERIFY(!pool->acquire(FrameData::TextureFormat_BGRA8, QSize(100, 51)));
    QCOMPARE(pool->available(), 2);
    std::shared_ptr<FrameBuffer> a = pool->acquire(FrameData::TextureFormat_BGRA8, size);
    std::shared_ptr<FrameBuffer> b = pool->acquire(FrameData::TextureFormat_BGRA8, QSize(40, 40));
    QVERIFY(a && b);
    const QSet<const uint8_t *> handedOut = {a->constData(0), b->constData(0)};
    QCOMPARE(handedOut, (QSet<const uint8_t *>{first, second}));
    QVERIFY(!pool->acquire(FrameData::TextureFormat_BGRA8, QSize(8, 8)));

    b.reset();
    QCOMPARE(freed, 1);
    pool.reset();
    // The idle buffer went with the pool; the held one lives on until released.
    QCOMPARE(freed, 2);
    std::memset(a->data(0), 0x5a, a->byteSize());
    a.reset();
    QCOMPARE(freed, 3);
}

QTEST_GUILESS_MAIN(TestFrameBuffers)
#include "tst_frame_buffers.moc"
