#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

#include <memory>

class AudioAppInfo;
class AudioCapture;
class AudioDeviceInfo;
class CameraBackend;
class DesktopWindows;
class WindowSystem;
class QObject;
namespace MouseTrack {
class PointerSource;
}

// What the core takes from the desktop it runs on, one interface per service. PlatformLoader
// picks the process's platform: the native one (X11, PulseAudio, V4L2) or the null one.
class VELRECORDER_CORE_EXPORT Platform
{
public:
    virtual ~Platform();

    // "native" or "null", for log lines.
    virtual QString name() const = 0;

    // New captures, owned by `parent`: the system audio (also used for one application) and
    // the microphone.
    virtual AudioCapture *createSystemAudioCapture(QObject *parent) = 0;
    virtual AudioCapture *createMicrophoneCapture(QObject *parent) = 0;

    // The audio menus' sources, new objects owned by the caller; empty when the sound server
    // cannot be reached. capture = true: input devices; false: output devices.
    virtual QList<AudioDeviceInfo *> audioEndpoints(bool capture) = 0;
    virtual QList<AudioAppInfo *> audioApps() = 0;

    // The pointer on a source of its own; null with the reason when there is none.
    virtual std::unique_ptr<MouseTrack::PointerSource> openPointerSource(QString *error) = 0;

    // The platform's cameras; one backend for the life of the platform.
    virtual std::shared_ptr<CameraBackend> cameraBackend() = 0;

    // The desktop's panels and desktop window; null when they cannot be reached (logged).
    virtual std::unique_ptr<DesktopWindows> openDesktopWindows() = 0;

    // The desktop's top-level windows for the window picker; null when they cannot be reached
    // (logged).
    virtual std::unique_ptr<WindowSystem> openWindowSystem() = 0;

    // Empty when the screen can be captured, else the reason shown to the user.
    virtual QString screenCaptureProblem() = 0;
};
