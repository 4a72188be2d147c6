/*
 * Hands out simulated services and keeps access to those a test needs to drive. The pointer and
 * camera backend are created with the platform and shared by everything opened from it. Audio
 * captures are new on each request and remembered through weak pointers, while the window services
 * are fresh objects without state.
 */
#include "platform/null/NullPlatform.h"

#include "camera/FakeCameraBackend.h"
#include "platform/null/NullAudioCapture.h"
#include "platform/null/NullDesktopWindows.h"
#include "platform/null/NullWindowSystem.h"
#include "platform/null/NullPointerSource.h"

NullPlatform::NullPlatform()
    : m_pointer(std::make_unique<NullPointerSource>())
    , m_cameras(std::make_shared<FakeCameraBackend>())
{
}

// Defined here because the header only forward-declares NullPointerSource, and deleting it through
// unique_ptr needs the full type.
NullPlatform::~NullPlatform() = default;

AudioCapture *NullPlatform::createSystemAudioCapture(QObject *parent)
{
    return track(new NullAudioCapture(AudioCapture::SystemAudio, parent));
}

AudioCapture *NullPlatform::createMicrophoneCapture(QObject *parent)
{
    return track(new NullAudioCapture(AudioCapture::Microphone, parent));
}

AudioCapture *NullPlatform::track(NullAudioCapture *capture)
{
    // A QPointer turns null when its capture is deleted, so this drops the dead entries and leaves
    // the live ones in creation order.
    m_captures.removeAll(QPointer<NullAudioCapture>());
    m_captures.append(capture);
    return capture;
}

QList<NullAudioCapture *> NullPlatform::audioCaptures() const
{
    QList<NullAudioCapture *> alive;
    for (const QPointer<NullAudioCapture> &capture : m_captures) {
        if (capture)
            alive.append(capture);
    }
    return alive;
}

std::unique_ptr<MouseTrack::PointerSource> NullPlatform::openPointerSource(QString *)
{
    // The new source reads the state that pointer() changes. This cannot fail, so the error text
    // stays untouched.
    return m_pointer->share();
}

std::shared_ptr<CameraBackend> NullPlatform::cameraBackend()
{
    return m_cameras;
}

std::unique_ptr<WindowSystem> NullPlatform::openWindowSystem()
{
    return std::make_unique<NullWindowSystem>();
}

std::unique_ptr<DesktopWindows> NullPlatform::openDesktopWindows()
{
    return std::make_unique<NullDesktopWindows>();
}
