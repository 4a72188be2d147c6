#pragma once

#include "X11CaptureBase.h"

#include <memory>

class X11ShmSegment;

// Single-window capture through the Composite extension: the window is redirected, so its
// own pixmap keeps its content even while other windows cover it, and that pixmap is read
// through MIT-SHM whenever XDamage reports a change, at most at the capture rate. A resized
// window yields frames of its new size.
class VELRECORDER_CORE_EXPORT X11CompositeCapture : public X11CaptureBase
{
    Q_OBJECT
public:
    explicit X11CompositeCapture(QObject *parent = nullptr);
    ~X11CompositeCapture() override;

    // Whether Composite (0.2 or later, for named pixmaps), DAMAGE and MIT-SHM can be used.
    static bool isAvailable();

    bool startScreen(int screenIndex, QRect region, QString layerId) override;
    bool startWindow(WId window, QString layerId) override;

protected:
    void captureOnce() override;
    void releaseCapture() override;

private:
    void readEvents();
    bool refreshPixmap(QSize *size);

    std::unique_ptr<X11ShmSegment> m_segment;
    uint32_t m_window = 0;
    uint32_t m_damage = 0;
    uint32_t m_pixmap = 0;
    QSize m_pixmapSize;
    uint8_t m_damageEvent = 0;
    uint8_t m_depth = 24;
    bool m_dirty = true;
    bool m_reshaped = true;
    bool m_gone = false;
};
