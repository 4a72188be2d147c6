#pragma once

#include "X11CaptureBase.h"

#include <QRegion>

#include <memory>

class X11ShmFramePool;
class X11ShmSegment;

// Screen capture through MIT-SHM: on each tick of the capture timer the screen's physical
// rectangle is read into shared memory, but only when XDamage reported a change in it since
// the last frame, so a still screen costs next to nothing and yields no frames. Where the
// server makes pixmaps over shared memory, the frames' buffers are such pixmaps and only their
// changed areas are copied; elsewhere the screen is read into one segment and copied into a
// pooled buffer.
class VELRECORDER_CORE_EXPORT X11ShmCapture : public X11CaptureBase
{
    Q_OBJECT
public:
    explicit X11ShmCapture(QObject *parent = nullptr);
    ~X11ShmCapture() override;

    // Whether MIT-SHM and DAMAGE can be used on this display (the front's probe).
    static bool isAvailable();

    bool startScreen(int screenIndex, QRect region, QString layerId) override;
    bool startWindow(WId window, QString layerId) override;

protected:
    void captureOnce() override;
    void releaseCapture() override;

private:
    // Reads pending events; what damage touched of the captured rectangle, in its coordinates.
    QRegion takeDamage(const QRect &source);
    // Pixmap buffers for frames of the source's size; false when this server cannot have them.
    bool prepareFramePool(const QRect &source);
    void captureIntoFramePool(const QRect &source, const QRect &geometry, const QRegion &excluded);
    void captureThroughSegment(const QRect &source, const QRect &geometry, const QRegion &excluded);
    // Server-side copies between pixmaps of the root's depth (frame coordinates).
    void copyArea(uint32_t from, uint32_t to, const QRegion &area);
    void fillBlack(uint32_t pixmap, const QRegion &area);
    void ensureHoldPixmap(const QSize &size);

    std::unique_ptr<X11ShmFramePool> m_frames;
    QPoint m_framesOrigin;
    bool m_useFramePool = false;
    std::unique_ptr<X11ShmSegment> m_segment;
    uint32_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    bool m_dirty = true;
    bool m_beneathChanged = false;
    // The excluded area (root pixels) of the last frame delivered.
    QRegion m_lastExcluded;
    // The pixmap of the last frame delivered from the frame pool, and where the part of it
    // that the next frame takes over is kept while the next frame's buffer is filled.
    uint32_t m_previousPixmap = 0;
    uint32_t m_holdPixmap = 0;
    QSize m_holdSize;
    uint32_t m_gc = 0;
};
