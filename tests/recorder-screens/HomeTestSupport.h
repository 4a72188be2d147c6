#pragma once

#include <QColor>
#include <QObject>
#include <QProcess>
#include <QQuickWindow>
#include <QVariant>

#include <memory>

class FakeCameraBackend;
struct FakeCameraState;
class OrvaneEngine;

// What the home window's QML tests reach of the machine: the engine's camera layers, the
// scripted camera's use and failures, a program playing sound, the saved settings and
// screenshots of one or more windows as they stand on the desktop.
class HomeTestSupport : public QObject
{
    Q_OBJECT

public:
    HomeTestSupport(OrvaneEngine *engine, std::shared_ptr<FakeCameraBackend> cameras,
                    std::shared_ptr<FakeCameraState> camera, QObject *parent = nullptr);
    ~HomeTestSupport() override;

    static const QString kCameraId;
    static const QString kCameraName;

    // Camera layers in the engine's layer list.
    Q_INVOKABLE int cameraLayerCount() const;
    // How often the scripted camera was opened.
    Q_INVOKABLE int cameraOpens() const;
    // "": the camera works; "start": it refuses to start; "read": it opens and its first
    // read fails because another program holds it.
    Q_INVOKABLE void setCameraFailure(const QString &how);

    // A program playing silence into the default sink under the given name; it shows in the
    // application list while it runs.
    Q_INVOKABLE bool startPlayer(const QString &name);
    Q_INVOKABLE void stopPlayer();

    // The settings file's value as stored, or null when the key is missing.
    Q_INVOKABLE QVariant storedSetting(const QString &key) const;
    Q_INVOKABLE void removeSetting(const QString &key) const;

    // Visible top-level windows whose objectName is `name`.
    Q_INVOKABLE int visibleWindowsNamed(const QString &name) const;
    Q_INVOKABLE bool isExposed(QQuickWindow *window) const { return window && window->isExposed(); }
    // The window's X map state and window-manager properties, for failure messages.
    Q_INVOKABLE QString describeWindow(QQuickWindow *window) const;
    // The first visible top-level window whose objectName is `name`, or null.
    Q_INVOKABLE QQuickWindow *visibleWindowNamed(const QString &name) const;
    // The colour of a pixel of the window's picture.
    Q_INVOKABLE QColor pixel(QQuickWindow *window, int x, int y) const;

    // The windows as they stand on the desktop (in the given order, later on top), cut to
    // the rectangle around them, saved as "<output>/recorder-screens/<name><suffix>.png" (the
    // suffix from VELREC_SHOT_SUFFIX).
    Q_INVOKABLE bool grab(const QVariantList &windows, const QString &name) const;

private:
    OrvaneEngine *m_engine;
    std::shared_ptr<FakeCameraBackend> m_cameras;
    std::shared_ptr<FakeCameraState> m_camera;
    QProcess m_player;
};
