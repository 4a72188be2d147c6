#pragma once

#include "platform/Platform.h"

#include <mutex>

// The desktop this program is built for: an X11 session, sound through PulseAudio (or
// PipeWire's pulse server), cameras through V4L2.
class VELRECORDER_CORE_EXPORT NativePlatform : public Platform
{
public:
    QString name() const override { return QStringLiteral("native"); }
    AudioCapture *createSystemAudioCapture(QObject *parent) override;
    AudioCapture *createMicrophoneCapture(QObject *parent) override;
    QList<AudioDeviceInfo *> audioEndpoints(bool capture) override;
    QList<AudioAppInfo *> audioApps() override;
    std::unique_ptr<MouseTrack::PointerSource> openPointerSource(QString *error) override;
    std::shared_ptr<CameraBackend> cameraBackend() override;
    std::unique_ptr<DesktopWindows> openDesktopWindows() override;
    std::unique_ptr<WindowSystem> openWindowSystem() override;
    QString screenCaptureProblem() override;

private:
    std::mutex m_cameraMutex;
    std::shared_ptr<CameraBackend> m_cameras;
};
