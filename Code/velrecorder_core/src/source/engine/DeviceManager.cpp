/*
 * Fills the recorder's source lists from the live system. Each listing gathers freshly allocated
 * info objects, from the window system, Qt's screens, the camera code or the audio enumeration,
 * and passes them to refill, which empties the matching model and hands the objects over. The
 * window system is opened once, at the first window listing, and kept for later ones. Application
 * audio is the one listing that carries user state, its ticks, from the old contents to the new.
 */
#include "engine/DeviceManager.h"

#include "values/AudioAppInfo.h"
#include "values/AudioDeviceInfo.h"
#include "audio/AudioEnumeration.h"
#include "camera/CameraCapture.h"
#include "common/BuiltinBackgrounds.h"
#include "devices/AudioAppSourceListModel.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "devices/BackgroundListModel.h"
#include "devices/CameraListModel.h"
#include "devices/MicrophoneListModel.h"
#include "devices/ScreenListModel.h"
#include "values/CameraInfo.h"
#include "values/NaroScreenInfo.h"
#include "values/WindowInfo.h"
#include "windows/WindowEnumeration.h"
#include "windows/WindowListModel.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

DeviceManager::DeviceManager(QObject *parent)
    : DeviceManager(nullptr, parent)
{
}

// A null window system leaves the flag false, so the first window listing opens the platform's
// own. The flag is read from m_windows, not from the moved-out parameter, which works because the
// header declares m_windows first.
DeviceManager::DeviceManager(std::unique_ptr<WindowSystem> windows, QObject *parent)
    : QObject(parent)
    , m_windows(std::move(windows))
    , m_windowSystemOpened(m_windows != nullptr)
    , m_windowListModel(new WindowListModel(this))
    , m_screenListModel(new ScreenListModel(this))
    , m_cameraListModel(new CameraListModel(this))
    , m_audioOutputDeviceListModel(new AudioOutputDeviceListModel(this))
    , m_audioAppSourceListModel(new AudioAppSourceListModel(this))
    , m_microphoneListModel(new MicrophoneListModel(this))
    , m_backgroundListModel(new BackgroundListModel(this))
{
}

// Defined here because unique_ptr must see the complete WindowSystem to delete it, and the header
// only forward-declares that class.
DeviceManager::~DeviceManager() = default;

// Empties the model and adds the items in order; an item the model refuses (a repeated key)
// is freed, so the result holds only what the model owns.
template<typename Item, typename Model, typename Add>
QList<Item *> DeviceManager::refill(Model *model, const QList<Item *> &items, Add add)
{
    // The model owns its items, so pointers from an earlier listing must not be used once this has
    // run.
    model->clear();
    QList<Item *> added;
    for (Item *item : items) {
        if ((model->*add)(item))
            added << item;
        else
            delete item;
    }
    return added;
}

QList<WindowInfo *> DeviceManager::getAvailableWindows()
{
    // The flag records the attempt, not its success: if opening yields null, later calls do not
    // try again and the list simply stays empty.
    if (!m_windowSystemOpened) {
        m_windows = PlatformLoader::platform()->openWindowSystem();
        m_windowSystemOpened = true;
    }
    QList<WindowInfo *> windows;
    if (m_windows) {
        WindowSystem::Exclusion exclusion;
        exclusion.processId = QCoreApplication::applicationPid();
        // canonicalFilePath resolves symbolic links but returns an empty string for a path that
        // does not exist; the unresolved folder is then used instead.
        const QString folder = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
        exclusion.programFolder = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
        windows = WindowEnumeration::listWindows(*m_windows, exclusion);
    }
    return refill(m_windowListModel, windows, &WindowListModel::addWindow);
}

QList<NaroScreenInfo *> DeviceManager::getAvailableScreens()
{
    QList<NaroScreenInfo *> screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    // The index is the screen's position in Qt's list at this moment, so it may point to another
    // screen after one is plugged in or removed. Sizes are in device-independent pixels: a
    // 3840x2160 screen at scale 2 is listed as 1920x1080.
    for (int i = 0; i < all.size(); ++i) {
        const QScreen *screen = all.at(i);
        auto *info = new NaroScreenInfo;
        info->setIndex(i);
        info->setName(screen->name());
        info->setManufacturer(screen->manufacturer());
        info->setModel(screen->model());
        info->setOrientation(screen->orientation());
        info->setWidth(screen->size().width());
        info->setHeight(screen->size().height());
        info->setRefreshRate(screen->refreshRate());
        screens << info;
    }
    return refill(m_screenListModel, screens, &ScreenListModel::addScreen);
}

QList<CameraInfo *> DeviceManager::getAvailableCameras()
{
    return refill(m_cameraListModel, CameraCapture::availableCameras(), &CameraListModel::addCamera);
}

QList<AudioDeviceInfo *> DeviceManager::getAvailableAudioOutputDevices()
{
    // False asks for the output endpoints, true for the microphones. Both models take their items
    // through the adder of AudioDeviceListModel.
    return refill<AudioDeviceInfo>(m_audioOutputDeviceListModel, enumerateEndpoints(false),
                                   &AudioDeviceListModel::addDevice);
}

QList<AudioDeviceInfo *> DeviceManager::getAvailableMicrophones()
{
    return refill<AudioDeviceInfo>(m_microphoneListModel, enumerateEndpoints(true), &AudioDeviceListModel::addDevice);
}

QList<AudioAppInfo *> DeviceManager::getAvailableAudioApps()
{
    // Must be read before refill, which clears the model and the ticks with it.
    const QList<quint32> ticked = m_audioAppSourceListModel->selectedProcessIds();
    QList<AudioAppInfo *> apps =
        refill(m_audioAppSourceListModel, enumerateAudioApps(), &AudioAppSourceListModel::addApp);
    // The ticks follow the processes; those of ended applications are dropped.
    for (quint32 processId : ticked)
        m_audioAppSourceListModel->setSelectedByProcessId(processId, true);
    return apps;
}

QStringList DeviceManager::builtinBackgroundImages()
{
    return BuiltinBackgrounds::fileNames();
}

void DeviceManager::initializeBackgrounds()
{
    const int added = m_backgroundListModel->addBuiltinBackgrounds();
    qDebug().noquote() << "[DeviceManager] 背景列表已加载" << added << "张";
}
