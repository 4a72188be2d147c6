#pragma once

#include "velrecorder_core_global.h"

#include <QtGui/qopengl.h>

#include <cstdint>
#include <functional>
#include <vector>

class QOpenGLContext;

// Reads textures back to memory through a ring of pixel-pack buffers. submit() only queues the
// copy into the next buffer, so the GPU can go on composing the next frame while the copy runs;
// the oldest read is mapped when the ring is full or on drain(). The texture may be drawn over
// as soon as submit() returns: the buffer holds the picture as it was then.
//
// Every call needs the context the ring was created in to be current; destroy it there too.
class VELRECORDER_CORE_EXPORT GLReadbackRing
{
public:
    // One read: a picture of `planeCount` planes, each of its own texture and size.
    struct Plane
    {
        GLuint texture = 0;
        GLenum format = 0;       // GL_BGRA, GL_RED or GL_RG
        int width = 0;
        int height = 0;
        int bytesPerPixel = 0;
    };
    // Called with the planes' bytes (tightly packed rows) and the tag given to submit().
    using Consumer = std::function<bool(const std::vector<const uint8_t *> &planes,
                                        const std::vector<int> &strides, int64_t tag)>;

    explicit GLReadbackRing(int capacity = 3);
    ~GLReadbackRing();
    GLReadbackRing(const GLReadbackRing &) = delete;
    GLReadbackRing &operator=(const GLReadbackRing &) = delete;

    // Queues a read; when every slot is busy, the oldest read goes to `consumer` first.
    // False when GL failed or the consumer refused a picture.
    bool submit(const std::vector<Plane> &planes, int64_t tag, const Consumer &consumer);
    // Hands every queued read to `consumer`, oldest first.
    bool drain(const Consumer &consumer);
    // Forgets queued reads without handing them out.
    void discard();
    int pending() const { return m_count; }
    int capacity() const { return int(m_slots.size()); }

private:
    struct Slot
    {
        std::vector<GLuint> buffers;
        std::vector<Plane> planes;
        GLsync fence = nullptr;
        int64_t tag = 0;
    };
    bool ensureResources();
    bool consumeOldest(const Consumer &consumer);
    void releaseSlot(Slot &slot);

    std::vector<Slot> m_slots;
    int m_head = 0;   // oldest queued slot
    int m_count = 0;
    GLuint m_readFbo = 0;
    QOpenGLContext *m_context = nullptr;
};
