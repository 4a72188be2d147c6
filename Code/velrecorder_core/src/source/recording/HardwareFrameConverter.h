#pragma once

#include "frames/FrameBufferPool.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QtGui/qopengl.h>

#include <memory>

class GLCompositorPrograms;
class GLOffscreenContext;
struct AVCodecContext;
struct GLPresentedTexture;
struct GPUFrame;

// What a converter feeds. Only the read-back kind has an OpenGL form: the others hand hardware
// frames of another platform's API to the encoder.
enum HwConverterKind {
    HwConverterKind_Readback = 0,
    HwConverterKind_QSV = 1,
    HwConverterKind_NVENC = 2,
    HwConverterKind_AMF = 3,
};

// An NV12 picture read back from the GPU, with the time stamp its texture came with.
struct ConvertedFrame
{
    std::shared_ptr<const FrameBuffer> buffer;
    qint64 timestampMs = 0;
};

// Converts GL frames (colour textures of Qt's global share group) into NV12 for the recording
// encoder without taking full frames through the CPU: BT.709 limited range in two passes on
// its own offscreen context (Y at the output size, interleaved UV at half size; any input size
// is scaled bilinearly), read back through a ring of pixel buffers so that the GPU works on one
// frame while the previous ones are copied out. Only NV12 (1.5 bytes a pixel) crosses to the CPU.
//
// All calls come from one thread (the one that pushes frames to the encoder); no locks.
class VELRECORDER_CORE_EXPORT HardwareFrameConverter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReadbackRing = 3;
    // The encoder queue (10), the ring and the frame being encoded fit without a drop.
    static constexpr int kPoolCapacity = 16;

    explicit HardwareFrameConverter(QObject *parent = nullptr);
    ~HardwareFrameConverter() override;

    // Output size must be even (NV12 halves both sides); `codec` is only checked for presence.
    bool initialize(const AVCodecContext *codec, int kind, int width, int height);
    // Context, programs, the NV12 target and the pixel-buffer ring; true when already ready.
    bool setupGpuAssisted();
    bool isInitialized() const { return m_initialized; }
    bool isReady() const { return m_ready; }
    QSize outputSize() const { return m_size; }

    // Starts converting `texture` and appends to `finished` the frames whose read-back has
    // completed, oldest first (usually this one comes out on a later call). False when the
    // conversion could not be started; then nothing of this frame is kept.
    bool convertAndReadback(const GLPresentedTexture &texture, qint64 timestampMs, QList<ConvertedFrame> *finished);
    // Every frame still in the ring, oldest first (at the end of a recording).
    QList<ConvertedFrame> flush();
    // The texture's pixels as they are (BGRA), for the CPU path; null on failure. Works without
    // the conversion set up; makes the context when needed.
    std::shared_ptr<const FrameBuffer> readbackBgra(const GLPresentedTexture &texture);
    // Frames lost because every NV12 buffer was still held.
    int droppedFrames() const { return m_dropped; }

    // Drops every GL resource and the ready state (initialisation stays).
    void release();

private:
    struct Slot
    {
        GLuint pbo = 0;
        GLsync fence = nullptr;
        qint64 timestampMs = 0;
    };

    bool ensureContext();
    bool drawPasses(const GLPresentedTexture &texture);
    void completeOldest(QList<ConvertedFrame> *finished);

    bool m_initialized = false;
    bool m_ready = false;
    int m_kind = HwConverterKind_Readback;
    QSize m_size;
    int m_dropped = 0;

    std::unique_ptr<GLOffscreenContext> m_context;
    std::unique_ptr<GLCompositorPrograms> m_programs;
    std::unique_ptr<GPUFrame> m_target;
    GLuint m_sampler = 0;
    GLuint m_readFbo = 0;
    Slot m_ring[kReadbackRing];
    int m_head = 0;   // oldest slot in flight
    int m_inFlight = 0;
    std::shared_ptr<FrameBufferPool> m_nv12Pool;
    std::shared_ptr<FrameBufferPool> m_bgraPool;
};
