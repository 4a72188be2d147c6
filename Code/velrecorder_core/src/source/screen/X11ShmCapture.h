#pragma once

#include "X11CaptureBase.h"

#include <memory>

class X11ShmSegment;

// Screen capture through MIT-SHM: on each tick of the capture timer the screen's physical
// rectangle is read into a shared-memory segment, but only when XDamage reported a change in
// it since the last frame, so a still screen costs next to nothing and yields no frames.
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
    // Reads pending events; true when damage touched the captured rectangle.
    bool takeDamage(const QRect &source);

    std::unique_ptr<X11ShmSegment> m_segment;
    uint32_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    bool m_dirty = true;
};
