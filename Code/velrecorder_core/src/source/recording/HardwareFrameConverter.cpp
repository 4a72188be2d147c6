/*
 * Turns GL textures into NV12 pictures in memory by way of a ring of pixel buffers. initialize()
 * just records the settings, setupGpuAssisted() builds the GL objects, and convertAndReadback()
 * then draws, queues a read-back and collects what has finished. m_head and m_inFlight describe
 * the ring; completeOldest() retires slots from its head, so frames come out in the order they
 * went in. At the end flush() has to run before release(), which discards whatever is still in
 * flight. readbackBgra() is a separate, blocking path that shares the context and the drop
 * counter.
 */
#include "recording/HardwareFrameConverter.h"

#include "gpu/GLCompositorPrograms.h"
#include "gpu/GLOffscreenContext.h"
#include "gpu/GPUFrame.h"
#include "frames/GLPresentedTexture.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <cstring>

namespace {
const QString kPrefix = QStringLiteral("[HWConv]");

// GL headers list error codes in hex, so 1282 is logged as 0x502.
QString hex(GLenum value)
{
    return QStringLiteral("0x%1").arg(value, 0, 16);
}
} // namespace

HardwareFrameConverter::HardwareFrameConverter(QObject *parent)
    : QObject(parent)
{
}

HardwareFrameConverter::~HardwareFrameConverter()
{
    release();
}

// Succeeds once per object: release() leaves m_initialized set, so a second call is refused even
// after it. The kind is stored unchecked here; setupGpuAssisted() is what turns down everything
// but read-back.
bool HardwareFrameConverter::initialize(const AVCodecContext *codec, int kind, int width, int height)
{
    if (m_initialized) {
        qWarning() << "HardwareFrameConverter 已经初始化";
        return false;
    }
    if (!codec) {
        qWarning() << "编码器上下文为空";
        return false;
    }
    // The UV pass works on whole 2x2 blocks: an odd side would lose its last row or column.
    if (width <= 0 || height <= 0 || width % 2 || height % 2) {
        qWarning().noquote() << kPrefix << "输出尺寸必须为正偶数:" << width << "x" << height;
        return false;
    }
    m_kind = kind;
    m_size = QSize(width, height);
    m_initialized = true;
    qDebug().noquote() << kPrefix << "就绪 类型:" << kind << "尺寸:" << width << "x" << height;
    return true;
}

// Both setupGpuAssisted() and readbackBgra() come through here, the latter for each frame, so
// create() is also called on a context that already exists.
bool HardwareFrameConverter::ensureContext()
{
    if (!m_context)
        m_context = std::make_unique<GLOffscreenContext>();
    return m_context->create(kPrefix);
}

// Once building has begun, a failing step calls release(), so no half-built state remains and a
// later call starts from nothing. m_ready is set last, because the conversion methods take it as
// proof that the programs, target, ring and pool exist.
bool HardwareFrameConverter::setupGpuAssisted()
{
    if (!m_initialized) {
        qWarning().noquote() << kPrefix << "未初始化";
        return false;
    }
    if (m_ready)
        return true;
    if (m_kind != HwConverterKind_Readback) {
        qWarning() << "不支持的编码器类型";
        return false;
    }
    if (!ensureContext()) {
        release();
        return false;
    }
    QOpenGLExtraFunctions *f = m_context->functions();
    m_programs = std::make_unique<GLCompositorPrograms>();
    if (!m_programs->createQuad(f) || !m_programs->createNv12Programs()) {
        qWarning() << "HardwareFrameConverter: 着色器文件缺失";
        release();
        return false;
    }
    m_target = createNV12Frame(m_size.width(), m_size.height());
    if (!m_target || !m_target->yFbo || !m_target->uvFbo) {
        qWarning().noquote() << "创建 NV12 纹理失败:" << hex(f->glGetError());
        release();
        return false;
    }
    f->glGenSamplers(1, &m_sampler);
    f->glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Y takes one byte a pixel and UV half of that: 1920x1080 needs 2073600 + 1036800 = 3110400
    // bytes per buffer.
    const qsizetype bytes = qsizetype(m_size.width()) * m_size.height() * 3 / 2;
    for (Slot &slot : m_ring) {
        f->glGenBuffers(1, &slot.pbo);
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.pbo);
        f->glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // GL keeps an error until it is read, so this one check covers the sampler and all the buffers
    // made above.
    const GLenum error = f->glGetError();
    if (error != GL_NO_ERROR) {
        qWarning().noquote() << kPrefix << "创建 NV12 staging 纹理失败:" << hex(error);
        release();
        return false;
    }
    m_nv12Pool = FrameBufferPool::create(kPoolCapacity);
    m_ready = true;
    // Width x height x 3 / 2048 is 1.5 bytes a pixel in KB: 3037 at 1920x1080, against 8100 for
    // BGRA.
    qDebug().noquote() << kPrefix << "GPU 辅助模式就绪：BGRA→NV12 GPU 转换 + NV12 回读" << m_size.width() << "x"
                       << m_size.height() << "(回读" << m_size.width() * m_size.height() * 3 / 2048
                       << "KB/帧，比 BGRA 节省 62%)";
    return true;
}

// Needs the context current and setup done. Fills m_target's two planes from the same texture and
// unbinds what it used; the result also turns false on a GL error left unread by earlier calls.
bool HardwareFrameConverter::drawPasses(const GLPresentedTexture &texture)
{
    QOpenGLExtraFunctions *f = m_context->functions();
    const int w = m_size.width();
    const int h = m_size.height();
    // Wait (on the GPU) until the texture's writer has finished it.
    texture.waitForGpu();
    // The planes hold plain values, not colours to be layered; blending would mix them with the
    // previous frame.
    f->glDisable(GL_BLEND);
    m_programs->bindQuad(f);
    TransformCB cb;
    std::memset(&cb, 0, sizeof(cb));
    // The diagonal of a 4x4 matrix: an identity transform, so the quad is drawn as it is.
    cb.transform[0] = cb.transform[5] = cb.transform[10] = cb.transform[15] = 1.0f;
    m_programs->upload(f, TransformBinding, &cb, sizeof(cb));
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, texture.texture);
    // Bilinear: an input of another size is scaled to the output size.
    f->glBindSampler(0, m_sampler);

    f->glBindFramebuffer(GL_FRAMEBUFFER, m_target->yFbo);
    f->glViewport(0, 0, w, h);
    m_programs->bgraToY->bind();
    f->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

    f->glBindFramebuffer(GL_FRAMEBUFFER, m_target->uvFbo);
    // Chroma has half the size on both sides: 960x540 pixels for a 1920x1080 output, each holding
    // one U and V pair.
    f->glViewport(0, 0, w / 2, h / 2);
    // The first pair is the size of one output pixel in texture coordinates, 1/1920 and 1/1080 for
    // a 1920x1080 output.
    const UVConvertCB uv{{1.0f / float(w), 1.0f / float(h)}, {0.0f, 0.0f}};
    m_programs->upload(f, UVConvertBinding, &uv, sizeof(uv));
    m_programs->bgraToUV->bind();
    f->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

    m_programs->bgraToUV->release();
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glBindSampler(0, 0);
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glBindVertexArray(0);
    return f->glGetError() == GL_NO_ERROR;
}

bool HardwareFrameConverter::convertAndReadback(const GLPresentedTexture &texture, qint64 timestampMs,
                                                QList<ConvertedFrame> *finished)
{
    if (!m_ready || !texture.texture || !m_context->makeCurrent())
        return false;
    QOpenGLExtraFunctions *f = m_context->functions();
    // With all slots in flight the oldest must come out first, even if that blocks, or its buffer
    // would be overwritten. This runs before the new frame is drawn, so `finished` may gain an
    // older frame even when the call then returns false.
    if (m_inFlight == kReadbackRing)
        completeOldest(finished);
    if (!drawPasses(texture)) {
        qWarning() << "BGRA 到 NV12 转换失败";
        return false;
    }

    // Both planes go into one pixel buffer, Y then UV, packed; the copy runs on the GPU's time.
    const int w = m_size.width();
    const int h = m_size.height();
    // First free slot behind those in flight: with head 2 and two in flight, (2 + 2) % 3 gives
    // slot 1. m_inFlight grows only after the reads succeed, so an early return leaves the slot
    // free.
    Slot &slot = m_ring[(m_head + m_inFlight) % kReadbackRing];
    // Rows must be packed without padding, as completeOldest() steps through them by the width.
    // With the default alignment of 4, a Y row of 1366 bytes would take 1368.
    f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.pbo);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_target->yFbo);
    f->glReadPixels(0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_target->uvFbo);
    // While a pack buffer is bound the last argument is a byte offset into it, not an address; UV
    // starts right after the w * h bytes of Y.
    f->glReadPixels(0, 0, w / 2, h / 2, GL_RG, GL_UNSIGNED_BYTE, reinterpret_cast<void *>(qintptr(w) * h));
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (f->glGetError() != GL_NO_ERROR) {
        qWarning() << "BGRA 到 NV12 转换失败";
        return false;
    }
    // Placed after both reads, so the fence signals only when the two planes are in the buffer.
    slot.fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    slot.timestampMs = timestampMs;
    ++m_inFlight;
    // The poll below passes no flush flag, so without this the fence might stay unsubmitted and
    // not signal.
    f->glFlush();

    // Whatever the GPU has already finished comes out now, in order.
    while (m_inFlight > 0) {
        // A timeout of 0 only asks for the state. The loop stops at the first unfinished slot,
        // which keeps the order.
        const GLenum state = f->glClientWaitSync(m_ring[m_head].fence, 0, 0);
        if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
            break;
        completeOldest(finished);
    }
    return true;
}

// Needs the context current and at least one slot in flight. The slot is retired whether or not a
// picture came out of it, so a failed mapping or an exhausted pool costs that frame but does not
// block the ring.
void HardwareFrameConverter::completeOldest(QList<ConvertedFrame> *finished)
{
    QOpenGLExtraFunctions *f = m_context->functions();
    Slot &slot = m_ring[m_head];
    const int w = m_size.width();
    const int h = m_size.height();
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.pbo);
    // Mapping waits for the read-back into this buffer to finish.
    const auto *src = static_cast<const uint8_t *>(
        f->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, qsizetype(w) * h * 3 / 2, GL_MAP_READ_BIT));
    if (!src) {
        qWarning().noquote() << kPrefix << "映射 NV12 staging 失败:" << hex(f->glGetError());
    } else {
        std::shared_ptr<FrameBuffer> buffer = m_nv12Pool->acquire(FrameData::TextureFormat_NV12, m_size);
        if (buffer) {
            for (int plane = 0; plane < 2; ++plane) {
                // A UV row is as long as a Y row, w / 2 pairs of two bytes, so both planes use w
                // as source step and copy length. The destination has its own stride, hence the
                // copy row by row.
                const uint8_t *from = src + (plane ? std::size_t(w) * h : 0);
                for (int y = 0; y < buffer->planeHeight(plane); ++y)
                    std::memcpy(buffer->data(plane) + std::size_t(y) * buffer->stride(plane), from + std::size_t(y) * w, w);
            }
            finished->append({std::move(buffer), slot.timestampMs});
        } else {
            ++m_dropped;
            qWarning().noquote() << kPrefix << "NV12 缓冲区已用尽，丢帧";
        }
        f->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    f->glDeleteSync(slot.fence);
    slot.fence = nullptr;
    m_head = (m_head + 1) % kReadbackRing;
    --m_inFlight;
}

// Unlike the polling in convertAndReadback(), this waits for each slot in turn. The list is empty
// when setup is not done or the context cannot be made current.
QList<ConvertedFrame> HardwareFrameConverter::flush()
{
    QList<ConvertedFrame> finished;
    if (!m_ready || !m_context->makeCurrent())
        return finished;
    while (m_inFlight > 0)
        completeOldest(&finished);
    return finished;
}

std::shared_ptr<const FrameBuffer> HardwareFrameConverter::readbackBgra(const GLPresentedTexture &texture)
{
    if (!texture.texture || texture.size.isEmpty() || !ensureContext())
        return nullptr;
    if (!m_bgraPool)
        m_bgraPool = FrameBufferPool::create(kPoolCapacity);
    // The buffer is taken before any GL work, so an exhausted pool costs no read. Such a loss
    // counts in the same m_dropped as the NV12 ones.
    std::shared_ptr<FrameBuffer> buffer = m_bgraPool->acquire(FrameData::TextureFormat_BGRA8, texture.size);
    if (!buffer) {
        ++m_dropped;
        return nullptr;
    }
    QOpenGLExtraFunctions *f = m_context->functions();
    texture.waitForGpu();
    if (!m_readFbo)
        f->glGenFramebuffers(1, &m_readFbo);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.texture, 0);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts the row length in pixels, so the stride is divided by the 4 bytes of a BGRA pixel:
    // 7680 becomes 1920. It is set back to 0 after the read.
    f->glPixelStorei(GL_PACK_ROW_LENGTH, buffer->stride(0) / 4);
    // No pack buffer is bound here, so this writes straight to memory and returns when the pixels
    // have arrived.
    f->glReadPixels(0, 0, texture.size.width(), texture.size.height(), GL_BGRA, GL_UNSIGNED_BYTE, buffer->data(0));
    f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Detached so that the framebuffer does not keep the caller's texture alive after it is
    // deleted.
    f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (f->glGetError() != GL_NO_ERROR)
        return nullptr;
    return buffer;
}

// Can be called in any state and repeatedly. GL names can only be deleted with the context
// current; if that fails they are just forgotten. The target and programs go before the context
// they were made in. Size, kind and the drop count stay, so setupGpuAssisted() can build
// everything again.
void HardwareFrameConverter::release()
{
    if (m_context && m_context->makeCurrent()) {
        QOpenGLExtraFunctions *f = m_context->functions();
        for (Slot &slot : m_ring) {
            if (slot.fence)
                f->glDeleteSync(slot.fence);
            if (slot.pbo)
                f->glDeleteBuffers(1, &slot.pbo);
            slot = Slot();
        }
        if (m_sampler)
            f->glDeleteSamplers(1, &m_sampler);
        if (m_readFbo)
            f->glDeleteFramebuffers(1, &m_readFbo);
        m_target.reset();
        if (m_programs)
            m_programs->destroy(f);
    }
    m_sampler = 0;
    m_readFbo = 0;
    m_head = m_inFlight = 0;
    m_target.reset();
    m_programs.reset();
    m_context.reset();
    m_nv12Pool.reset();
    m_bgraPool.reset();
    m_ready = false;
}
