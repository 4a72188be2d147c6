#pragma once

#include "ScreenCapture.h"

#include <functional>

// The screen-capture front: every screen layer gets its frames from one of these. It runs one
// back-end at a time, tried in order when it starts (screens: X11ShmCapture, then
// X11ImageCapture; windows: X11CompositeCapture), replaces a back-end that fails while running
// by the next one without ending the capture, and passes each frame on unchanged, on the thread
// the back-end emitted it on.
class VELRECORDER_CORE_EXPORT X11ScreenCapture : public ScreenCapture
{
    Q_OBJECT
public:
    enum CaptureBackend {
        Backend_None = 0,
        Backend_Composite = 1,
        Backend_Shm = 2,
        Backend_Image = 3,
    };
    Q_ENUM(CaptureBackend)

    // Makes the back-end object of a role; tests put faulty back-ends in through it.
    using BackendFactory = std::function<ScreenCapture *(CaptureBackend backend, QObject *parent)>;
    // Whether a role can be tried at all on this display (MIT-SHM present, Composite present).
    using BackendProbe = std::function<bool(CaptureBackend backend)>;

    explicit X11ScreenCapture(QObject *parent = nullptr);
    ~X11ScreenCapture() override;

    void setBackendFactory(BackendFactory factory);
    void setBackendProbe(BackendProbe probe);

    CaptureBackend currentBackend() const { return m_current; }
    // The running back-end object, or null.
    ScreenCapture *currentBackendObject() const;

    void *nativeDevice() override;
    bool startScreen(int screenIndex, QRect region, QString layerId) override;
    bool startWindow(WId window, QString layerId) override;
    void stop() override;
    bool isCapturing() const override { return m_capturing; }
    void setBorderRequired(bool required) override;
    void resendCurrentPicture() override;

private slots:
    void onFrameCaptured(FrameData *frameData);
    void onCaptureFailed(QString reason);
    void onCaptureStopped();

private:
    ScreenCapture *&slot(CaptureBackend backend);
    ScreenCapture *prepare(CaptureBackend backend);
    void release(CaptureBackend backend);
    void releaseAll();
    bool tryScreenBackend(CaptureBackend backend);
    void endWith(bool failed, const QString &reason);
    // In a session that X11 capture cannot see (Wayland), signals why and returns true.
    bool refuseUnsupportedSession();

    BackendFactory m_factory;
    BackendProbe m_probe;
    ScreenCapture *m_composite = nullptr;
    ScreenCapture *m_shm = nullptr;
    ScreenCapture *m_image = nullptr;
    QRect m_region;
    CaptureBackend m_current = Backend_None;
    bool m_capturing = false;
    bool m_borderRequired = false;
    // Set while the front itself starts, replaces or stops back-ends: their reports then
    // belong to that sequence, not to a run-time failure.
    bool m_switching = false;
};
