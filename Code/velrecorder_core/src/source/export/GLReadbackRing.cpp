/*
 * Queues texture reads in a circular array of slots, each owning pixel-pack buffers, a fence and
 * the layout of its planes. A submit fills the slot after the newest one; when none is free it
 * first passes the oldest to the consumer, which runs inside that call. Waiting and mapping happen
 * only when a slot is consumed, so the cost of a read falls on a later submit or on the drain.
 */
#include "export/GLReadbackRing.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>

namespace {
QOpenGLExtraFunctions *gl()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? ctx->extraFunctions() : nullptr;
}
} // namespace

GLReadbackRing::GLReadbackRing(int capacity)
    : m_slots(size_t(std::max(1, capacity)))
{
}

GLReadbackRing::~GLReadbackRing()
{
    QOpenGLExtraFunctions *f = gl();
    if (!f || QOpenGLContext::currentContext() != m_context)
        return;  // the context is gone, and its objects with it
    for (Slot &slot : m_slots) {
        releaseSlot(slot);
        if (!slot.buffers.empty())
            f->glDeleteBuffers(GLsizei(slot.buffers.size()), slot.buffers.data());
    }
    if (m_readFbo)
        f->glDeleteFramebuffers(1, &m_readFbo);
}

void GLReadbackRing::releaseSlot(Slot &slot)
{
    if (slot.fence) {
        if (QOpenGLExtraFunctions *f = gl())
            f->glDeleteSync(slot.fence);
        slot.fence = nullptr;
    }
}

bool GLReadbackRing::ensureResources()
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    QOpenGLExtraFunctions *f = gl();
    if (!f)
        return false;
    // Framebuffer objects are not shared between contexts, so the ring stays with the first
    // context it was used in and refuses another.
    if (m_context && m_context != current) {
        qWarning() << "[Encoder] 读回缓冲属于另一个 GL 上下文";
        return false;
    }
    m_context = current;
    if (!m_readFbo)
        f->glGenFramebuffers(1, &m_readFbo);
    return m_readFbo != 0;
}

bool GLReadbackRing::submit(const std::vector<Plane> &planes, int64_t tag, const Consumer &consumer)
{
    if (planes.empty() || !ensureResources())
        return false;
    // A refusal here ends the submit before the new picture is queued, and the oldest one has
    // already left the ring.
    if (m_count == capacity() && !consumeOldest(consumer))
        return false;
    QOpenGLExtraFunctions *f = gl();
    // First free slot: with capacity 3, head 2 and count 2, the queued slots are 2 and 0, and (2 +
    // 2) % 3 gives 1.
    Slot &slot = m_slots[size_t((m_head + m_count) % capacity())];
    if (slot.buffers.size() < planes.size()) {
        const size_t old = slot.buffers.size();
        slot.buffers.resize(planes.size());
        f->glGenBuffers(GLsizei(planes.size() - old), slot.buffers.data() + old);
    }
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    // Without this, GL pads rows to 4 bytes by default and a one-byte format of odd width would
    // not match the stride computed in consumeOldest().
    f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (size_t p = 0; p < planes.size(); ++p) {
        const Plane &plane = planes[p];
        const GLsizeiptr size = GLsizeiptr(plane.width) * plane.height * plane.bytesPerPixel;
        f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, plane.texture, 0);
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffers[p]);
        f->glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
        // With a pack buffer bound, the last argument is an offset into it, so the call can return
        // before the pixels have arrived.
        f->glReadPixels(0, 0, plane.width, plane.height, plane.format, GL_UNSIGNED_BYTE, nullptr);
    }
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // On an error the count stays as it was, so the slot remains free and the next submit reuses
    // it.
    const GLenum error = f->glGetError();
    if (error != GL_NO_ERROR) {
        qWarning() << "[Encoder] GL 读回失败, 错误码:" << Qt::hex << error;
        return false;
    }
    slot.planes = planes;
    slot.tag = tag;
    slot.fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Pushes the fence to the GPU now, so the copy progresses while the caller goes on.
    f->glFlush();
    ++m_count;
    return true;
}

bool GLReadbackRing::consumeOldest(const Consumer &consumer)
{
    QOpenGLExtraFunctions *f = gl();
    Slot &slot = m_slots[size_t(m_head)];
    // The slot leaves the queue before anything can fail, so drain() ends even when every read
    // fails.
    m_head = (m_head + 1) % capacity();
    --m_count;
    if (slot.fence) {
        // The timeout is in nanoseconds: 5 seconds.
        f->glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(5'000'000'000));
        releaseSlot(slot);
    }
    std::vector<const uint8_t *> data(slot.planes.size(), nullptr);
    std::vector<int> strides(slot.planes.size(), 0);
    bool mapped = true;
    for (size_t p = 0; p < slot.planes.size(); ++p) {
        const Plane &plane = slot.planes[p];
        const GLsizeiptr size = GLsizeiptr(plane.width) * plane.height * plane.bytesPerPixel;
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffers[p]);
        data[p] = static_cast<const uint8_t *>(f->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, size, GL_MAP_READ_BIT));
        strides[p] = plane.width * plane.bytesPerPixel;
        mapped = mapped && data[p];
    }
    // The consumer runs only when every plane is mapped, and its pointers die with the unmapping
    // below, so it must finish with or copy the bytes before returning.
    const bool ok = mapped && consumer(data, strides, slot.tag);
    if (!mapped)
        qWarning() << "[Encoder] 映射读回缓冲失败";
    for (size_t p = 0; p < slot.planes.size(); ++p) {
        if (!data[p])
            continue;
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffers[p]);
        f->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return ok;
}

bool GLReadbackRing::drain(const Consumer &consumer)
{
    bool ok = true;
    // The call stands left of && so that a failure does not stop the remaining reads from being
    // handed out.
    while (m_count > 0)
        ok = consumeOldest(consumer) && ok;
    return ok;
}

void GLReadbackRing::discard()
{
    while (m_count > 0) {
        // Only the fence goes; the pixel buffers stay with the slot for later submits.
        releaseSlot(m_slots[size_t(m_head)]);
        m_head = (m_head + 1) % capacity();
        --m_count;
    }
}
