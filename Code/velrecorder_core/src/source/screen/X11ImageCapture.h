#pragma once

#include "X11CaptureBase.h"

// Screen capture through plain xcb_get_image: on every tick of the capture timer the screen's
// physical rectangle is read over the X connection. The CPU path of last resort, which works
// wherever the X server does (no shared memory, no DAMAGE needed).
class VELRECORDER_CORE_EXPORT X11ImageCapture : public X11CaptureBase
{
    Q_OBJECT
public:
    explicit X11ImageCapture(QObject *parent = nullptr);
    ~X11ImageCapture() override;

    bool startScreen(int screenIndex, QRect region, QString layerId) override;
    bool startWindow(WId window, QString layerId) override;

protected:
    void captureOnce() override;
};
