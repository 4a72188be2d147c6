#pragma once

#include "ScreenCapture.h"

#include "frames/FrameBuffer.h"
#include "frames/FrameBufferPool.h"

#include "platform/linux/TickThread.h"
#include "platform/x11/X11ExclusionScene.h"

#include <QMutex>
#include <QRegion>

#include <atomic>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

class QScreen;
class X11Connection;
class X11ExclusionScene;

// What the X11 back-ends share: their own X connection, the capture ticks (1000 / fps ms on a
// capture thread of their own), the buffer pool frames are made from, the screen's physical
// rectangle, leaving our excluded windows out of the frames and handing frames on. Ticks come
// from a capture thread; with delivery on the capture thread captureOnce runs there, otherwise
// on the owner's thread. Each frame is stamped with the monotonic time it was read; the object
// itself, its start and stop, and the screen it watches stay on the owner's thread.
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
    void resendCurrentPicture() override { m_resendPicture = true; }

    // The pool of the running (or last) capture.
    std::shared_ptr<FrameBufferPool> bufferPool() const { return m_pool; }
    // Frames dropped because every pooled buffer was held.
    int droppedFrames() const { return m_dropped.load(); }

protected:
    // The shared part of a screen start: session and connection, screen index and region.
    // On failure it has emitted captureFailed with the reason.
    bool openForScreen(int screenIndex, const QRect &region, const QString &layerId, const QString &logPrefix);
    bool openConnection(const QString &logPrefix);
    // Whether a whole picture was asked for since the last tick; capture thread.
    bool takeResendRequest() { return m_resendPicture.exchange(false); }
    void beginTimer();
    void closeCapture();

    // One tick, on the capture thread; only called while capturing and somebody receives frames.
    virtual void captureOnce() = 0;
    // Drops resources that belong to one running capture (segments, damage, pixmaps).
    virtual void releaseCapture() {}

    // The screen's rectangle in the root window and the rectangle read from it; false when
    // the screen is gone (the tick then delivers nothing). Capture thread.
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
        X11ExclusionScene::PlaceCheck places; // answered after the frame's own image request
    };
    BeneathReads sendBeneathReads(const QRect &source, const QRegion &area);
    // With a null buffer (the frame was dropped) the answers are only collected. False when an
    // excluded window came, went or moved while the frame was read: the frame may show it and
    // is to be dropped (the tick reads the screen again at once).
    bool applyBeneathReads(BeneathReads &reads, FrameBuffer *buffer);
    // The frame just read was given up because an excluded window moved meanwhile: the tick
    // reads the screen again at once, a few times at most, so that dragging such a window
    // leaves no hole in the recording.
    void readAgainAtOnce();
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
    BeneathReads sendReadsUnder(const QRect &source, const QRegion &area);

    // What the capture thread needs of the QScreen, copied on the owner's thread.
    struct ScreenCopy
    {
        bool present = false;
        QString name;
        QRect geometry;
        qreal ratio = 1.0;
    };

    void onTick(qint64 tickNs);
    // Owner's thread: copies the screen's description and watches it for changes.
    void refreshScreen();

    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11ExclusionScene> m_scene;
    uint32_t m_scratch = 0;
    QSize m_scratchSize;
    std::shared_ptr<const FrameBuffer> m_previousFrame;
    bool m_keepPrevious = false;
    std::shared_ptr<FrameBufferPool> m_pool;
    TickThread m_ticks;
    QRect m_region;
    QRect m_screenPhysical;             // capture thread
    std::atomic<bool> m_screenStale{true};
    mutable QMutex m_screenMutex;
    ScreenCopy m_screen;                // guarded by m_screenMutex
    QScreen *m_watchedScreen = nullptr; // owner's thread
    QMetaObject::Connection m_screenWatch;
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_failureReported{false};
    std::atomic<bool> m_tickPending{false};
    std::atomic<int> m_dropped{0};
    std::atomic<bool> m_resendPicture{false};
    bool m_readAgain = false; // capture thread
    bool m_rereading = false;
    QRegion m_movedFrom; // root pixels: where moved windows stood when the given-up reads began
    static constexpr int kReadsPerTick = 3;
    qint64 m_tickWallMs = 0;
    qint64 m_tickNs = 0;
    // What the ticks of the running capture did, logged when it closes (capture thread).
    struct TickCounts
    {
        qint64 ticks = 0;
        qint64 frames = 0;
        qint64 missedTicks = 0;  // grid times given up because a tick came a period or more late
        qint64 longestGapNs = 0;
    } m_counts;
    qint64 m_periodNs = 0;
};
