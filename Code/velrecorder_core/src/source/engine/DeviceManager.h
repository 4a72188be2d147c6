/*
 * Declares the manager behind the recorder's source menus. The refresh... methods run the matching
 * getAvailable... call and drop its result, for callers that only watch the model. Windows,
 * screens, cameras and both kinds of audio device, as well as audio applications, go through the
 * private refill template; backgrounds do not, and are loaded by initializeBackgrounds instead.
 * Between calls the object keeps its models, the window system and a flag telling whether opening
 * it was tried.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

// The properties below use pointers to classes that are only forward-declared here. These lines
// give the moc-generated code the full types without making each user of this header include them.
Q_MOC_INCLUDE("devices/AudioAppSourceListModel.h")
Q_MOC_INCLUDE("devices/AudioOutputDeviceListModel.h")
Q_MOC_INCLUDE("devices/BackgroundListModel.h")
Q_MOC_INCLUDE("devices/CameraListModel.h")
Q_MOC_INCLUDE("devices/MicrophoneListModel.h")
Q_MOC_INCLUDE("devices/ScreenListModel.h")
Q_MOC_INCLUDE("windows/WindowListModel.h")
class AudioAppInfo;
class AudioAppSourceListModel;
class AudioDeviceInfo;
class AudioOutputDeviceListModel;
class BackgroundListModel;
class CameraInfo;
class CameraListModel;
class MicrophoneListModel;
class NaroScreenInfo;
class ScreenListModel;
class WindowInfo;
class WindowListModel;
class WindowSystem;

// The seven lists the recorder's menus choose from. The models are made once and refilled, on
// request, from the system's current state; every getAvailable... call asks the system afresh
// and returns the objects it added (the model owns them).
class VELRECORDER_CORE_EXPORT DeviceManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(WindowListModel *windowListModel READ windowListModel NOTIFY windowListModelChanged)
    Q_PROPERTY(ScreenListModel *screenListModel READ screenListModel NOTIFY screenListModelChanged)
    Q_PROPERTY(CameraListModel *cameraListModel READ cameraListModel NOTIFY cameraListModelChanged)
    Q_PROPERTY(AudioOutputDeviceListModel *audioOutputDeviceListModel READ audioOutputDeviceListModel NOTIFY
                   audioOutputDeviceListModelChanged)
    Q_PROPERTY(AudioAppSourceListModel *audioAppSourceListModel READ audioAppSourceListModel NOTIFY
                   audioAppSourceListModelChanged)
    Q_PROPERTY(MicrophoneListModel *microphoneListModel READ microphoneListModel NOTIFY microphoneListModelChanged)
    Q_PROPERTY(BackgroundListModel *backgroundListModel READ backgroundListModel NOTIFY backgroundListModelChanged)

public:
    explicit DeviceManager(QObject *parent = nullptr);
    // Tests hand in the window system; by default the X11 one is opened at the first listing.
    DeviceManager(std::unique_ptr<WindowSystem> windows, QObject *parent);
    ~DeviceManager() override;

    // These pointers are set in the constructor and stay the same for the manager's lifetime, so
    // they may be kept as long as the manager lives; only the contents change.
    WindowListModel *windowListModel() const { return m_windowListModel; }
    ScreenListModel *screenListModel() const { return m_screenListModel; }
    CameraListModel *cameraListModel() const { return m_cameraListModel; }
    AudioOutputDeviceListModel *audioOutputDeviceListModel() const { return m_audioOutputDeviceListModel; }
    AudioAppSourceListModel *audioAppSourceListModel() const { return m_audioAppSourceListModel; }
    MicrophoneListModel *microphoneListModel() const { return m_microphoneListModel; }
    BackgroundListModel *backgroundListModel() const { return m_backgroundListModel; }

    // The returned pointers are borrowed: do not delete them, and do not keep them past the next
    // listing of the same kind, which clears the model.
    QList<WindowInfo *> getAvailableWindows();
    QList<NaroScreenInfo *> getAvailableScreens();
    QList<CameraInfo *> getAvailableCameras();
    QList<AudioDeviceInfo *> getAvailableAudioOutputDevices();
    QList<AudioAppInfo *> getAvailableAudioApps();
    QList<AudioDeviceInfo *> getAvailableMicrophones();

    void refreshAvailableWindows() { getAvailableWindows(); }
    void refreshAvailableScreens() { getAvailableScreens(); }
    void refreshAvailableCameras() { getAvailableCameras(); }
    void refreshAvailableAudioOutputDevices() { getAvailableAudioOutputDevices(); }
    void refreshAvailableAudioApps() { getAvailableAudioApps(); }
    void refreshAvailableMicrophones() { getAvailableMicrophones(); }

    void initializeBackgrounds();
    static QStringList builtinBackgroundImages();

signals:
    void windowListModelChanged();
    void screenListModelChanged();
    void cameraListModelChanged();
    void audioOutputDeviceListModelChanged();
    void audioAppSourceListModelChanged();
    void microphoneListModelChanged();
    void backgroundListModelChanged();

private:
    // The body is in DeviceManager.cpp, so only code in that file can instantiate it. Add is a
    // pointer to a model method that returns whether it accepted the item.
    template<typename Item, typename Model, typename Add>
    QList<Item *> refill(Model *model, const QList<Item *> &items, Add add);

    // Stays null until the first window listing unless one was passed in, and also when the
    // platform could not provide one. Keep it declared before the flag, whose initializer reads
    // it.
    std::unique_ptr<WindowSystem> m_windows;
    bool m_windowSystemOpened = false;
    // The models are created with this manager as their QObject parent, which deletes them; they
    // need no delete in the destructor.
    WindowListModel *m_windowListModel = nullptr;
    ScreenListModel *m_screenListModel = nullptr;
    CameraListModel *m_cameraListModel = nullptr;
    AudioOutputDeviceListModel *m_audioOutputDeviceListModel = nullptr;
    AudioAppSourceListModel *m_audioAppSourceListModel = nullptr;
    MicrophoneListModel *m_microphoneListModel = nullptr;
    BackgroundListModel *m_backgroundListModel = nullptr;
};
