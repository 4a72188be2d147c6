/*
 * Lets QML tests check the machine around the home window: the engine's camera layers, a scripted
 * camera, a real playback process, the settings file and the windows on the X desktop. Calls from
 * QML come in through the invokable methods, and the answers are read afresh on each call. The
 * scripted camera is steered through state shared with its backend, so a failure has to be set
 * before the code under test opens or reads the camera. One process member plays the sound, which
 * is why starting a player first ends the previous one. Screenshots are composed from each
 * window's own picture, not taken from the screen.
 */
#include "HomeTestSupport.h"

#include "NaroSettings.h"
#include "OrvaneQmlEnum.h"
#include "camera/FakeCameraBackend.h"
#include "engine/OrvaneEngine.h"
#include "layers/LayerListModel.h"
#include "values/LayerInfo.h"

#include <algorithm>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>

const QString HomeTestSupport::kCameraId = QStringLiteral("/dev/v4l/by-id/usb-Acme_Desk_Cam-video-index0");
const QString HomeTestSupport::kCameraName = QStringLiteral("Acme Desk Cam");

// The engine is a plain pointer and must outlive this object; the camera backend and its state are
// held by shared pointers.
HomeTestSupport::HomeTestSupport(OrvaneEngine *engine, std::shared_ptr<FakeCameraBackend> cameras,
                                 std::shared_ptr<FakeCameraState> camera, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_cameras(std::move(cameras))
    , m_camera(std::move(camera))
{
}

HomeTestSupport::~HomeTestSupport()
{
    // Ends the player by request first; QProcess's own destructor would kill it outright and print
    // a warning.
    stopPlayer();
}

int HomeTestSupport::cameraLayerCount() const
{
    LayerListModel *layers = m_engine->layerListModel();
    int count = 0;
    for (int row = 0; row < layers->rowCount(); ++row) {
        if (layers->data(layers->index(row, 0), LayerListModel::LayerTypeRole).toInt() == LayerInfo::LayerType_Camera)
            ++count;
    }
    return count;
}

int HomeTestSupport::cameraOpens() const
{
    return m_camera->opens;
}

void HomeTestSupport::setCameraFailure(const QString &how)
{
    // Set on every call, so any value other than "start" also undoes an earlier "start". The
    // script is emptied for the same reason, which makes "" a full reset.
    m_camera->refuseFormat = how == QLatin1String("start");
    m_camera->script.clear();
    if (how == QLatin1String("read"))
        m_camera->script << FakeCameraRead::failure(CameraReadStatus::InUse, EBUSY);
}

bool HomeTestSupport::startPlayer(const QString &name)
{
    // A QProcess refuses to start while it is still running, so the old player has to be gone
    // first.
    stopPlayer();
    // /dev/zero never ends and zero samples are silence, so the player runs until it is stopped.
    m_player.start(QStringLiteral("pacat"),
                   {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                    QStringLiteral("--client-name=") + name, QStringLiteral("/dev/zero")});
    // True means only that the process was launched. Its stream may reach the sound server later,
    // so callers should poll for it.
    return m_player.waitForStarted(10000);
}

void HomeTestSupport::stopPlayer()
{
    if (m_player.state() == QProcess::NotRunning)
        return;
    // Asks politely, waits up to 5 s, then kills and waits up to 5 s more, so the call can block
    // for about 10 s.
    m_player.terminate();
    if (!m_player.waitForFinished(5000)) {
        m_player.kill();
        m_player.waitForFinished(5000);
    }
}

QVariant HomeTestSupport::storedSetting(const QString &key) const
{
    // Read from the file itself, so the test sees what the next start will see.
    QSettings file(NaroSettings::instance()->settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings), QSettings::IniFormat);
    return file.contains(key) ? file.value(key) : QVariant();
}

void HomeTestSupport::removeSetting(const QString &key) const
{
    // Through the settings object's own file, so its cache forgets the key too.
    const QString path = NaroSettings::instance()->settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings);
    // Looks among the settings object's children for those on this file; if none matches, nothing
    // is removed.
    const QList<QSettings *> files = NaroSettings::instance()->findChildren<QSettings *>();
    for (QSettings *file : files) {
        if (file->fileName() == path) {
            file->remove(key);
            // Writes the removal out at once instead of at the next event loop pass.
            file->sync();
        }
    }
}

int HomeTestSupport::visibleWindowsNamed(const QString &name) const
{
    int count = 0;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->objectName() == name)
            ++count;
    }
    return count;
}

QString HomeTestSupport::describeWindow(QQuickWindow *window) const
{
    if (!window)
        return QStringLiteral("no window");
    const QString id = QString::number(window->winId());
    QProcess xwininfo;
    // Each tool gets up to 10 s. One that is not installed leaves its part of the text empty, and
    // without wmctrl the window reads as not listed.
    xwininfo.start(QStringLiteral("xwininfo"), { "-id", id });
    xwininfo.waitForFinished(10000);
    QString mapState;
    for (const QString &line : QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n')) {
        if (line.contains(QStringLiteral("Map State")) || line.contains(QStringLiteral("Absolute upper-left")))
            mapState += line.simplified() + QLatin1Char(' ');
    }
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { "-id", id, "WM_STATE", "_NET_WM_STATE", "WM_TRANSIENT_FOR" });
    xprop.waitForFinished(10000);
    QProcess wmctrl;
    wmctrl.start(QStringLiteral("wmctrl"), { "-l" });
    wmctrl.waitForFinished(10000);
    // wmctrl prints ids as 0x and eight hex digits, so id 41943047 is looked for as 0x02800007.
    const bool listed = QString::fromUtf8(wmctrl.readAllStandardOutput())
                            .contains(QStringLiteral("0x%1").arg(window->winId(), 8, 16, QLatin1Char('0')));
    return QStringLiteral("window %1: visible %2, exposed %3; %4; %5; %6")
        .arg(id)
        .arg(window->isVisible())
        .arg(window->isExposed())
        .arg(mapState, QString::fromUtf8(xprop.readAllStandardOutput()).simplified(),
             listed ? QStringLiteral("listed by the window manager") : QStringLiteral("not listed by the window manager"));
}

QQuickWindow *HomeTestSupport::visibleWindowNamed(const QString &name) const
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // The first match decides: if it is not a QQuickWindow the cast gives null, and later
        // windows are not tried.
        if (window->isVisible() && window->objectName() == name)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

QColor HomeTestSupport::pixel(QQuickWindow *window, int x, int y) const
{
    if (!window || !window->isExposed())
        return {};
    const QImage picture = window->grabWindow();
    const qreal ratio = picture.devicePixelRatio();
    // The coordinates are logical, the picture is in device pixels: at ratio 2, (10, 20) reads
    // pixel (20, 40). Outside the picture the result is an invalid colour.
    const QPoint at(qRound(x * ratio), qRound(y * ratio));
    return picture.rect().contains(at) ? picture.pixelColor(at) : QColor();
}

bool HomeTestSupport::grab(const QVariantList &windows, const QString &name) const
{
    QList<QQuickWindow *> shown;
    QRect area;
    for (const QVariant &entry : windows) {
        auto *window = qobject_cast<QQuickWindow *>(entry.value<QObject *>());
        // One missing or hidden window fails the whole shot, before anything is saved.
        if (!window || !window->isVisible())
            return false;
        shown << window;
        area = area.united(window->geometry());
    }
    if (shown.isEmpty())
        return false;
    // Leaves 24 units of desktop on each side: a 400x300 window at (100, 100) gives a 448x348
    // canvas from (76, 76), with the window drawn at (24, 24).
    const QRect canvas = area.adjusted(-24, -24, 24, 24);
    QList<QImage> pictures;
    qreal ratio = 1.0;
    for (QQuickWindow *window : shown) {
        pictures << window->grabWindow();
        ratio = std::max(ratio, pictures.last().devicePixelRatio());
    }
    // In device pixels, so a scaled screen's picture stays sharp.
    QImage shot(canvas.size() * ratio, QImage::Format_RGB32);
    // From here the painter works in logical units, so window geometry can be used unscaled.
    shot.setDevicePixelRatio(ratio);
    QPainter painter(&shot);
    QLinearGradient desktop(0, 0, canvas.width(), canvas.height());
    desktop.setColorAt(0, QColor("#3a6ea5"));
    desktop.setColorAt(1, QColor("#8fb8de"));
    painter.fillRect(QRect(QPoint(0, 0), canvas.size()), desktop);
    for (int i = 0; i < shown.size(); ++i)
        painter.drawImage(QPointF(shown.at(i)->geometry().topLeft() - canvas.topLeft()), pictures.at(i));
    painter.end();
    const QString folder = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/recorder-screens");
    // Runs on a scaled screen keep their pictures beside the others.
    const QString suffix = qEnvironmentVariable("VELREC_SHOT_SUFFIX");
    return QDir().mkpath(folder) && shot.save(folder + QLatin1Char('/') + name + suffix + QStringLiteral(".png"));
}
