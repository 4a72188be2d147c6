#pragma once

#include "platform/Platform.h"

#include <QList>
#include <QPointer>

class FakeCameraBackend;
class NullAudioCapture;
class NullPointerSource;

// The platform of tests where a real part cannot exist: captures that deliver what the test
// hands them, a pointer the test moves, scripted cameras (none until added), a desktop without
// panels, and no objection to screen capture (the screen back-ends are not part of it).
class VELRECORDER_CORE_EXPORT NullPlatform : public Platform
{
public:
    NullPlatform();
    ~NullPlatform() override;

    QString name() const override { return QStringLiteral("null"); }
    AudioCapture *createSystemAudioCapture(QObject *parent) override;
    AudioCapture *createMicrophoneCapture(QObject *parent) override;
    // A null sound server offers no devices and no playing applications.
    QList<AudioDeviceInfo *> audioEndpoints(bool) override { return {}; }
    QList<AudioAppInfo *> audioApps() override { return {}; }
    std::unique_ptr<MouseTrack::PointerSource> openPointerSource(QString *error) override;
    std::shared_ptr<CameraBackend> cameraBackend() override;
    std::unique_ptr<DesktopWindows> openDesktopWindows() override;
    std::unique_ptr<WindowSystem> openWindowSystem() override;
    QString screenCaptureProblem() override { return {}; }

    // The pointer every opened source reads.
    NullPointerSource &pointer() { return *m_pointer; }
    std::shared_ptr<FakeCameraBackend> cameras() const { return m_cameras; }
    // The captures made so far that still exist, oldest first.
    QList<NullAudioCapture *> audioCaptures() const;

private:
    AudioCapture *track(NullAudioCapture *capture);

    std::unique_ptr<NullPointerSource> m_pointer;
    std::shared_ptr<FakeCameraBackend> m_cameras;
    QList<QPointer<NullAudioCapture>> m_captures;
};
