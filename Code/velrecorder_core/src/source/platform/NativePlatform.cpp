/*
 * Connects the Platform interface to the X11, PulseAudio and V4L2 classes. Most calls build a new
 * object and keep nothing; the one piece of state is the camera backend, made on first request and
 * shared from then on. The pointer and screen-capture calls also turn a session or X server that
 * cannot serve them into a reason text.
 */
#include "platform/NativePlatform.h"

#include "platform/DisplaySession.h"
#include "platform/pulse/PulseAudioCapture.h"
#include "platform/pulse/PulseAudioEnumeration.h"
#include "platform/v4l2/V4l2CameraBackend.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DesktopWindows.h"
#include "platform/x11/X11PointerSource.h"
#include "platform/x11/X11WindowSystem.h"
#include "screen/X11ShmCapture.h"
#include "values/AudioAppInfo.h"
#include "values/AudioDeviceInfo.h"

#include <QDebug>

AudioCapture *NativePlatform::createSystemAudioCapture(QObject *parent)
{
    return new PulseAudioCapture(AudioCapture::SystemAudio, parent);
}

AudioCapture *NativePlatform::createMicrophoneCapture(QObject *parent)
{
    return new PulseAudioCapture(AudioCapture::Microphone, parent);
}

QList<AudioDeviceInfo *> NativePlatform::audioEndpoints(bool capture)
{
    QList<AudioDeviceInfo *> result;
    for (const PulseAudioEnumeration::Endpoint &endpoint : PulseAudioEnumeration::endpoints(capture)) {
        // Made without a parent, so whoever receives the list has to delete the objects.
        auto *info = new AudioDeviceInfo;
        info->setValues(endpoint.id, endpoint.name, endpoint.isDefault, endpoint.isLoopback);
        result.append(info);
    }
    return result;
}

QList<AudioAppInfo *> NativePlatform::audioApps()
{
    QList<AudioAppInfo *> result;
    for (const PulseAudioEnumeration::App &app : PulseAudioEnumeration::audioApps()) {
        auto *info = new AudioAppInfo;
        info->setValues(app.sessionId, app.displayName, app.processName, app.processId, app.iconPath);
        result.append(info);
    }
    return result;
}

std::unique_ptr<MouseTrack::PointerSource> NativePlatform::openPointerSource(QString *error)
{
    const DisplaySession::Type session = DisplaySession::detect();
    // Decided from the session type before X11PointerSource is tried, so an unsupported session is
    // reported as such and not as a failure to open. `error` is written without a check and must
    // point to a string.
    if (session != DisplaySession::Type::X11) {
        *error = DisplaySession::unsupportedReason(session);
        return nullptr;
    }
    return X11PointerSource::open(error);
}

std::shared_ptr<CameraBackend> NativePlatform::cameraBackend()
{
    // The lock covers both the test and the creation, so two threads asking at once get the same
    // backend.
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    if (!m_cameras)
        m_cameras = std::make_shared<V4l2CameraBackend>();
    return m_cameras;
}

std::unique_ptr<DesktopWindows> NativePlatform::openDesktopWindows()
{
    return X11DesktopWindows::open();
}

std::unique_ptr<WindowSystem> NativePlatform::openWindowSystem()
{
    return X11WindowSystem::open();
}

QString NativePlatform::screenCaptureProblem()
{
    // X11Connection refuses a Wayland session with the reason shown to the user.
    QString error;
    std::unique_ptr<X11Connection> connection = X11Connection::open(&error);
    if (!connection)
        return error.isEmpty() ? QStringLiteral("屏幕捕获不可用：无法连接 X 服务器。") : error;
    const bool shm = X11ShmCapture::isAvailable();
    const bool image = connection->rootIsBgrx32();
    qDebug().noquote() << "[Record] 屏幕捕获 SHM=" << shm << " Image=" << image;
    // One working path is enough: shm=false with image=true still passes. The connection was
    // opened only for these checks and closes when it goes out of scope.
    if (!shm && !image)
        return QStringLiteral("屏幕捕获不可用：X 服务器既不支持 MIT-SHM 捕获，也不支持图像捕获（需要 32 位 BGRX 根窗口）。");
    return {};
}
