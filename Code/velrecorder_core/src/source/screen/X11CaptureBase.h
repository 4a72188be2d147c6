#pragma once

#include "ScreenCapture.h"

#include "frames/FrameBuffer.h"
#include "frames/FrameBufferPool.h"

#include "platform/linux/MonotonicTicker.h"

#include <QRegion>

#include <memory>
#include <vector>

#include <xcb/xcb.h>

class QScreen;
class X11Connection;
class X11ExclusionScene;

// What the X11 back-ends share: their own X connection, the capture timer (1000 / fps ms,
// precise, on the owner's thread), the buffer pool frames are made from, the screen's physical
// rectangle, leaving our excluded windows out of the frames and handing frames on.
class VELRECORDER_CORE_EXPORT X11CaptureBase : public ScreenCapture
{
    Q_OBJECT
public:
    // Enough for a receiver that holds a few frames (an encoder queue) while capture goes on;
    // when all are out, new frames are dropped.
    static constexpr int kPoolCapacity = 8;

    explicit X11CaptureBase(QObject *parent = nullptr);
    ~X11CaptureBase() override;

    bool isCapturing() const override { return m_capturing; }
    void stop() override;

    // The pool of the running (or last) capture.
    std::shared_ptr<FrameBufferPool> bufferPool() const { return m_pool; }
    // Frames dropped because every pooled buffer was held.
    int droppedFrames() const { return m_dropped; }

protected:
    // The shared part of a screen start: session and connection, screen index and region.
    // On failure it has emitted captureFailed with the reason.
    bool openForScreen(int screenIndex, const QRect &region, const QString &layerId, const QString &logPrefix);
    bool openConnection(const QString &logPrefix);
    void beginTimer();
    void closeCapture();

    // One timer tick; only called while capturing and somebody receives frames.
    virtual void captureOnce() = 0;
    // Drops resources that belong to one running capture (segments, damage, pixmaps).
    virtual void releaseCapture() {}

    // The screen's rectangle in the root window and the rectangle read from it; false when
    // the screen is gone (the tick then delivers nothing).
    bool currentSource(QRect *source, QRect *geometry);
    // Copies 32-bit BGRX rows into a pooled buffer, making every pixel opaque; null when the
    // pool is empty (the frame is dropped).
    std::shared_ptr<FrameBuffer> takePixels(const uint8_t *pixels, int stride, const QSize &size, bool forceOpaque);

    // Where our excluded windows cover the source rectangle now, in root pixels (asked of the
    // server; nothing when no window is excluded). Reading it also follows the windows beneath;
    // the first time a window is excluded, the top-level windows are redirected.
    QRegion excludedArea(const QRect &source);
    // Whether frames must wait for the windows beneath to repaint after their redirection.
    bool exclusionSettling() const;
    X11ExclusionScene *exclusionScene() const { return m_scene.get(); }

    // For frames read into this process's memory: asks the server to draw what lies under the
    // excluded area into a scratch pixmap and to send it back; send() goes out with the frame's
    // own image request, apply() puts the answer over the frame that request produced. What
    // nothing beneath shows is taken from the previous frame.
    struct BeneathReads
    {
        QRect source;
        std::vector<xcb_get_image_cookie_t> reads;
        std::vector<QRect> rects; // frame coordinates, one per read
        QRegion unknown;          // frame coordinates
        QRegion shownBefore;      // frame coordinates: earlier frames show an excluded window here
    };
    BeneathReads sendBeneathReads(const QRect &source, const QRegion &area);
    // With a null buffer (the frame was dropped) the answers are only collected.
    void applyBeneathReads(BeneathReads &reads, FrameBuffer *buffer);
    // Reads and drops pending events.
    void drainEvents();
    // Frames made in this process's memory keep the last one as the previous frame.
    void keepPreviousFrames(bool keep = true)
    {
        m_keepPrevious = keep;
        if (!keep)
            m_previousFrame.reset();
    }
    std::shared_ptr<const FrameBuffer> previousFrame() const { return m_previousFrame; }
    static void paintBlack(FrameBuffer &buffer, const QRegion &frameArea);

    void emitFrame(std::shared_ptr<const FrameBuffer> buffer, const QRect &geometry);
    // A failure while running reaches the owner only after the current tick has returned, so
    // that the owner may delete this object in response.
    void reportRuntimeFailure(const QString &reason);

    // A back-end whose frames live in buffers of its own (shared memory) puts their pool here.
    void setBufferPool(std::shared_ptr<FrameBufferPool> pool) { m_pool = std::move(pool); }
    void countDroppedFrame() { ++m_dropped; }

    X11Connection *connection() const { return m_connection.get(); }
    QRect region() const { return m_region; }

private:
    void onTimer();
    void scheduleNextTick();

    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11ExclusionScene> m_scene;
    uint32_t m_scratch = 0;
    QSize m_scratchSize;
    std::shared_ptr<const FrameBuffer> m_previousFrame;
    bool m_keepPrevious = false;
    std::shared_ptr<FrameBufferPool> m_pool;
    MonotonicTicker m_ticker;
    QRect m_region;
    QRect m_screenPhysical;
    bool m_screenStale = true;
    QScreen *m_watchedScreen = nullptr;
    QMetaObject::Connection m_screenWatch;
    bool m_capturing = false;
    bool m_failureReported = false;
    int m_dropped = 0;
    qint64 m_periodNs = 33333333;
    qint64 m_gridNs = 0;
    qint64 m_tickTime = 0;
};
