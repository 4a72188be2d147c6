/*
 * Sets up the sources of a recording. A screen, region or camera layer pairs a row in the list
 * model with a capture, tied together by the layer id; an image layer is a row alone. Adding
 * checks the input, builds the layer and starts the capture, and a failed start takes these steps
 * back before false is returned. A screen source is answered at once, a camera only with its first
 * frame. Frames reach onFrameCaptured() on the manager's thread unless a direct receiver has taken
 * them on the capture's thread.
 */
#include "layers/LayerManager.h"

#include "camera/CameraCapture.h"
#include "devices/BackgroundListModel.h"
#include "frames/FrameData.h"
#include "layers/LayerListModel.h"
#include "project/CameraClip.h"
#include "project/CameraPlacement.h"
#include "screen/X11ScreenCapture.h"
#include "values/LayerInfo.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QScreen>

namespace {

// A callback left out in QML is undefined, hence not callable, and is passed over.
void callBack(const QJSValue &callback, const QJSValueList &arguments = {})
{
    if (callback.isCallable())
        QJSValue(callback).call(arguments);
}

// Logs the message and passes it to the callback; the constant false lets a caller leave with
// `return fail(...)`.
bool fail(const QJSValue &onFailure, const QString &message)
{
    qWarning().noquote() << "[LayerManager]" << message;
    callBack(onFailure, {QJSValue(message)});
    return false;
}

// Stops captures and lets them go; `now` deletes at once, otherwise from the event loop.
template<typename Capture>
void dropCaptures(QObject *manager, const QList<Capture *> &captures, bool now)
{
    for (Capture *capture : captures) {
        // Cut before stop(), so that nothing emitted while stopping starts a new call into the
        // manager.
        QObject::disconnect(capture, nullptr, manager, nullptr);
        capture->stop();
        if (now)
            delete capture;
        else
            capture->deleteLater();
    }
}

// Qt reports logical sizes: 1536x864 at a ratio of 1.25 gives 1920x1080. Rounding absorbs the
// error of fractional ratios.
QSize physicalSize(const QScreen *screen)
{
    const QSize logical = screen->geometry().size();
    const double ratio = screen->devicePixelRatio();
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

} // namespace

LayerManager::LayerManager(QObject *parent)
    : QObject(parent)
    , m_layerListModel(new LayerListModel)
{
    m_screenCaptureFactory = [](QObject *owner) -> ScreenCapture * { return new X11ScreenCapture(owner); };
}

LayerManager::~LayerManager()
{
    // Set first: it makes clearAllLayers() delete at once, since deleteLater() needs an event loop
    // that may not run again.
    m_destroying = true;
    clearAllLayers();
    // Created without a parent, so it is deleted by hand, and only after clearAllLayers() has used
    // it.
    delete m_layerListModel;
}

void LayerManager::setScreenCaptureFactory(ScreenCaptureFactory factory)
{
    m_screenCaptureFactory = std::move(factory);
}

// Applies to screen captures started afterwards; a running one keeps the copy it was started with.
void LayerManager::setDirectFrameReceiver(DirectFrameReceiver receiver)
{
    m_directFrameReceiver = std::move(receiver);
}

// Counts up from "layer_1"; clearAllLayers() starts the numbering again once it has emptied the
// list.
QString LayerManager::generateLayerId()
{
    return QStringLiteral("layer_%1").arg(++m_layerCounter);
}

// Last stop for screen frames queued by startScreenCapture() and for camera frames from
// onCameraFrame(). The id is set before the signal, so listeners can read it from the frame.
void LayerManager::onFrameCaptured(QString layerId, FrameData *frameData)
{
    if (!frameData)
        return;
    frameData->setLayerId(layerId);
    // The receiver owns the frame; with nobody listening it ends here instead of leaking.
    if (!isSignalConnected(QMetaMethod::fromSignal(&LayerManager::frameReceived))) {
        delete frameData;
        return;
    }
    emit frameReceived(layerId, frameData);
}

// Full-screen and region sources share m_screenCaptures, so one test excludes both. After true,
// screenIndex is a valid position in QGuiApplication::screens(): with two screens, 1 passes and 2
// fails.
bool LayerManager::checkScreenSource(int screenIndex, const QJSValue &onFailure)
{
    if (!m_screenCaptures.isEmpty())
        return fail(onFailure, QStringLiteral("屏幕捕获源只能添加1个，已存在屏幕捕获源（全屏录制和区域录制互斥）"));
    if (screenIndex < 0)
        return fail(onFailure, QStringLiteral("无效的屏幕索引: %1").arg(screenIndex));
    const int screenCount = int(QGuiApplication::screens().size());
    if (screenIndex >= screenCount)
        return fail(onFailure, QStringLiteral("屏幕索引 %1 超出范围，可用屏幕数量: %2").arg(screenIndex).arg(screenCount));
    return true;
}

// Takes over `layer`: after false it has been released and onFailure has been called, so the
// caller must neither touch it nor report again.
bool LayerManager::startScreenCapture(LayerInfo *layer, int screenIndex, const ScreenStartTexts &texts,
                                      const QJSValue &onFailure)
{
    const QString layerId = layer->layerId();
    // An empty factory and one that returns null end the same way. The layer is not in the model
    // yet, so releasing it is enough.
    ScreenCapture *capture = m_screenCaptureFactory ? m_screenCaptureFactory(this) : nullptr;
    if (!capture) {
        releaseLayer(layer);
        return fail(onFailure, texts.defaultFailure);
    }
    // A factory may ignore the owner it is given; the parent makes sure the capture cannot outlive
    // the manager.
    if (capture->parent() != this)
        capture->setParent(this);
    m_layerListModel->addLayer(layer);

    // Runs on the capture's thread, so that a recording's frames never wait for this one.
    const DirectFrameReceiver direct = m_directFrameReceiver;
    connect(
        capture, &ScreenCapture::frameCaptured, this,
        [this, layerId, direct](FrameData *frameData) {
            if (!frameData)
                return;
            // True means the receiver is done with the frame, which is then deleted on this
            // thread. False sends it on to the manager.
            if (direct && direct(layerId, frameData)) {
                delete frameData;
                return;
            }
            // Qt lets an object be pushed to another thread only from its own, so this happens
            // before the call is queued.
            if (frameData->thread() != thread())
                frameData->moveToThread(thread());
            // Owned by the call: freed with it if this manager is gone before it runs.
            auto owned = std::make_shared<std::unique_ptr<FrameData>>(frameData);
            // release() empties the unique_ptr as the call runs, and from then on
            // onFrameCaptured() has the frame. The shared_ptr keeps the lambda copyable and lets
            // it release the frame without being mutable.
            QMetaObject::invokeMethod(this, [this, layerId, owned] { onFrameCaptured(layerId, owned->release()); });
        },
        Qt::DirectConnection);

    // Failures reported while starting may come from a capture thread; only the first reason
    // is kept, and it is read after startScreen has returned.
    auto reason = std::make_shared<QString>();
    const QString failureItem = texts.failureItem;
    const QMetaObject::Connection failedConnection = connect(
        capture, &ScreenCapture::captureFailed, capture,
        [reason, layerId, failureItem](const QString &why) {
            if (reason->isEmpty() && !why.isEmpty())
                *reason = why;
            qWarning().noquote() << "[LayerManager]" << failureItem << layerId << "reason=" << why;
        },
        Qt::DirectConnection);

    // Keeps the rate within 1 to 120: 0 becomes 1 and 240 becomes 120.
    capture->setCaptureFps(qBound(1, m_recordFps, 120));
    capture->setDeliveryOnCaptureThread(bool(direct));
    // The rectangle is empty for a region layer too; its region is kept in the layer's
    // sourceRegion.
    const bool started = capture->startScreen(screenIndex, QRect(), layerId);
    // Ended through its handle because its receiver is the capture itself, which a disconnect from
    // this manager would not cover.
    disconnect(failedConnection);

    if (started) {
        // Listed only once it runs, so a failed attempt does not block the next one in
        // checkScreenSource().
        m_screenCaptures.append(capture);
        return true;
    }
    const QString message = reason->isEmpty() ? texts.defaultFailure : *reason;
    // The model holds plain pointers, so the row goes before the layer is released. When the
    // callback runs, the row is gone and no capture is listed, so a new attempt made from inside
    // it is not refused as a second source.
    m_layerListModel->removeLayer(layerId);
    releaseLayer(layer);
    fail(onFailure, message);
    disconnect(capture, nullptr, this, nullptr);
    delete capture;
    return false;
}

bool LayerManager::addScreenLayer(int screenIndex, QString layerName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!checkScreenSource(screenIndex, onFailure))
        return false;
    QScreen *screen = QGuiApplication::screens().at(screenIndex);

    auto *layer = new LayerInfo(generateLayerId(), LayerInfo::LayerType_Screen);
    layer->setLayerName(layerName.isEmpty() ? QStringLiteral("屏幕 %1").arg(screenIndex) : layerName);
    layer->setIsVisible(true);
    layer->setOpacity(1.0);
    // The row count before adding equals the new row's index, so a third layer gets 2.
    layer->setZIndex(m_layerListModel->layerCount());
    // Geometry is in fractions of the whole picture, so this fills it.
    layer->setGeometry(QRectF(0, 0, 1, 1));
    layer->setScreenIndex(screenIndex);
    layer->setVideoSize(physicalSize(screen));
    const QString layerId = layer->layerId();

    const ScreenStartTexts texts {QStringLiteral("屏幕捕获失败 layerId="),
                                  QStringLiteral("屏幕捕获启动失败，当前环境可能不支持屏幕录制")};
    if (!startScreenCapture(layer, screenIndex, texts, onFailure))
        return false;
    qDebug().noquote() << "[LayerManager] 添加屏幕源 layerId=" << layerId;
    callBack(onSuccess);
    return true;
}

// Like addScreenLayer(), but for a part of one screen. The region is in physical pixels, counted
// from that screen's top left corner, and must lie within it completely.
bool LayerManager::addScreenRegionLayer(int screenIndex, int x, int y, int width, int height, QString layerName,
                                        QString windowName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!checkScreenSource(screenIndex, onFailure))
        return false;
    if (width < 1 || height < 1)
        return fail(onFailure, QStringLiteral("无效的区域尺寸: width=%1, height=%2").arg(width).arg(height));
    if (x < 0 || y < 0)
        return fail(onFailure, QStringLiteral("无效的区域坐标: x=%1, y=%2，坐标不能为负数").arg(x).arg(y));
    QScreen *screen = QGuiApplication::screens().at(screenIndex);
    const QSize physical = physicalSize(screen);
    // 64-bit sums: a huge width must not wrap round into an accepted region.
    const qint64 right = qint64(x) + width;
    const qint64 bottom = qint64(y) + height;
    // The right edge is exclusive: on a screen 1920 wide, x 1000 with width 920 ends at 1920 and
    // is accepted, with width 921 it is refused.
    if (right > physical.width())
        return fail(onFailure, QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域右边界 %1 超出屏幕宽度 %2")
                                   .arg(right)
                                   .arg(physical.width()));
    if (bottom > physical.height())
        return fail(onFailure, QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域下边界 %1 超出屏幕高度 %2")
                                   .arg(bottom)
                                   .arg(physical.height()));

    auto *layer = new LayerInfo(generateLayerId(), LayerInfo::LayerType_Screen);
    layer->setLayerName(layerName.isEmpty()
                            ? QStringLiteral("屏幕区域 %1 (%2x%3)").arg(screenIndex).arg(width).arg(height)
                            : layerName);
    layer->setIsVisible(true);
    layer->setOpacity(1.0);
    layer->setZIndex(m_layerListModel->layerCount());
    layer->setGeometry(QRectF(0, 0, 1, 1));
    layer->setScreenIndex(screenIndex);
    layer->setSourceRegion(QRect(x, y, width, height));
    layer->setWindowName(windowName);
    // The size of the whole screen, not of the region, which is stored separately above.
    layer->setVideoSize(physical);
    const QString layerId = layer->layerId();

    const ScreenStartTexts texts {QStringLiteral("屏幕区域捕获失败 layerId="),
                                  QStringLiteral("屏幕区域捕获启动失败，当前环境可能不支持屏幕录制")};
    if (!startScreenCapture(layer, screenIndex, texts, onFailure))
        return false;
    qDebug().noquote() << "[LayerManager] 添加区域源 layerId=" << layerId << "屏幕:" << screenIndex << "区域:"
                       << QRect(x, y, width, height)
                       << (windowName.isEmpty() ? QStringLiteral("(自定义区域)") : windowName);
    callBack(onSuccess);
    return true;
}

bool LayerManager::addCameraLayer(QString cameraDeviceId, QString layerName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!m_cameraCaptures.isEmpty())
        return fail(onFailure, QStringLiteral("摄像头只能添加1个，已存在摄像头源"));
    if (cameraDeviceId.isEmpty())
        return fail(onFailure, QStringLiteral("无效的摄像头设备ID: 设备ID不能为空"));

    auto *capture = new CameraCapture(this);
    // Only lowers the rate: 120 becomes 60, while 30 stays.
    capture->setFrameRate(qMin(capture->frameRate(), 60));

    auto *layer = new LayerInfo(generateLayerId(), LayerInfo::LayerType_Camera);
    const QString layerId = layer->layerId();
    layer->setLayerName(layerName.isEmpty() ? QStringLiteral("摄像头 %1").arg(cameraDeviceId) : layerName);
    layer->setIsVisible(true);
    layer->setOpacity(1.0);
    // The other layers take the row count as z, so the camera starts well above them, even above
    // those added later.
    layer->setZIndex(999);
    layer->setCameraIndex(-1);
    // Only the size of this rectangle lasts; moveTopLeft() replaces the position with the one for
    // the bottom right corner.
    QRectF geometry(0, 0.7, 0.3, 0.3);
    geometry.moveTopLeft(cameraPositionForPosType(CameraClip::BottomRight, geometry.width(), geometry.height()));
    layer->setGeometry(geometry);
    layer->setCornerRadius(1.0);
    m_layerListModel->addLayer(layer);

    // Shared by both handlers below and true once the request has been answered, so that at most
    // one of onSuccess and onFailure runs.
    auto firstFrameSeen = std::make_shared<bool>(false);
    // A queued frame can arrive after the capture was deleted; the pointer is then null.
    const QPointer<CameraCapture> guard(capture);
    connect(
        capture, &CameraCapture::frameCaptured, this,
        [this, layerId, firstFrameSeen, guard, onSuccess](FrameData *frameData) {
            onCameraFrame(layerId, firstFrameSeen, guard.data(), onSuccess, frameData);
        },
        Qt::QueuedConnection);
    // Queued, because onCameraFailed() deletes the capture, which must not happen while it is
    // still emitting this signal.
    connect(
        capture, &CameraCapture::captureFailed, this,
        [this, layerId, firstFrameSeen, onFailure](const QString &reason) {
            onCameraFailed(layerId, firstFrameSeen, onFailure, reason);
        },
        Qt::QueuedConnection);

    // True only says that the device was started. onSuccess waits for the first frame, and a
    // failure before it still goes to onFailure.
    if (capture->start(cameraDeviceId, layerId)) {
        m_cameraCaptures.append(capture);
        qDebug().noquote() << "[LayerManager] 添加摄像头源 layerId=" << layerId << "，等待首帧确认...";
        return true;
    }
    // A failure the capture queued while starting must not answer a second time.
    *firstFrameSeen = true;
    m_layerListModel->removeLayer(layerId);
    releaseLayer(layer);
    fail(onFailure, QStringLiteral("摄像头启动失败，可能被其他应用占用或不支持当前配置"));
    disconnect(capture, nullptr, this, nullptr);
    delete capture;
    return false;
}

void LayerManager::onCameraFrame(const QString &layerId, const std::shared_ptr<bool> &firstFrameSeen,
                                 CameraCapture *capture, const QJSValue &onSuccess, FrameData *frameData)
{
    if (!frameData)
        return;
    // A frame still queued when its layer was removed confirms nothing any more; it is passed
    // on like every other frame.
    if (!*firstFrameSeen && capture && m_cameraCaptures.contains(capture)) {
        *firstFrameSeen = true;
        qDebug().noquote() << "[LayerManager] 摄像头首帧到达，确认可用 layerId=" << layerId;
        callBack(onSuccess);
    }
    // Set here since listeners of cameraFrameReady get the frame before onFrameCaptured() would
    // set it.
    frameData->setLayerId(layerId);
    // Must come before onFrameCaptured(), which gives the frame away or deletes it. Listeners of
    // this signal only borrow it, for the length of the call.
    emit cameraFrameReady(frameData);
    onFrameCaptured(layerId, frameData);
}

// Takes down the camera's layer and capture. Either may be gone already when this queued call
// runs, so a miss is passed over. A failure after the first frame still removes both, but
// onFailure stays silent, as onSuccess has had the answer.
void LayerManager::onCameraFailed(const QString &layerId, const std::shared_ptr<bool> &firstFrameSeen,
                                  const QJSValue &onFailure, const QString &reason)
{
    qWarning().noquote() << "[LayerManager] 摄像头捕获失败:" << reason << "layerId:" << layerId;
    if (LayerInfo *layer = m_layerListModel->getLayer(layerId)) {
        m_layerListModel->removeLayer(layerId);
        releaseLayer(layer);
    }
    for (int i = 0; i < m_cameraCaptures.size(); ++i) {
        CameraCapture *capture = m_cameraCaptures.at(i);
        if (capture->layerId() != layerId)
            continue;
        // Taken off the list before it is deleted, so the list never holds a dangling pointer. The
        // loop ends here because the positions have shifted.
        disconnect(capture, nullptr, this, nullptr);
        m_cameraCaptures.removeAt(i);
        delete capture;
        break;
    }
    // The flag is set before the callback, so nothing the callback sets off can lead to a second
    // answer.
    if (!*firstFrameSeen && onFailure.isCallable()) {
        *firstFrameSeen = true;
        callBack(onFailure, {QJSValue(reason)});
    }
}

bool LayerManager::hasImageLayer() const
{
    for (const LayerInfo *layer : m_layerListModel->layers()) {
        if (layer && layer->layerType() == LayerInfo::LayerType_Image)
            return true;
    }
    return false;
}

// Type 1 needs an id and a path, type 2 a color, type 3 a path; another type needs none of these
// and stores just its number. Refusals return false without a callback, as there is no capture
// that could fail later.
bool LayerManager::addImageLayer(int type, QString id, QString imagePath, QString color, QString layerName)
{
    if ((type == 1 && (id.isEmpty() || imagePath.isEmpty())) || (type == 2 && color.isEmpty())
        || (type == 3 && imagePath.isEmpty()))
        return false;
    if (hasImageLayer()) {
        qWarning() << "[LayerManager] 已存在图片图层，仅允许一个";
        return false;
    }
    auto *layer = new LayerInfo(generateLayerId(), LayerInfo::LayerType_Image);
    layer->setLayerName(layerName.isEmpty() ? QStringLiteral("背景图层") : layerName);
    layer->setIsVisible(true);
    layer->setOpacity(1.0);
    layer->setBackgroundType(type);
    layer->setZIndex(m_layerListModel->layerCount());
    layer->setGeometry(QRectF(0, 0, 1, 1));
    if (type == 1) {
        layer->setBackgroundId(id);
        layer->setImagePath(imagePath);
    } else if (type == 2) {
        layer->setBackgroundColor(color);
    } else if (type == 3) {
        layer->setImagePath(imagePath);
    }
    m_layerListModel->addLayer(layer);
    qDebug().noquote() << "[LayerManager] 添加背景图层 layerId=" << layer->layerId() << "type=" << type;
    return true;
}

// Does nothing if an image layer exists or no background is at hand, so repeated calls add at most
// one. It takes the first entry of the background list, as type 1 since it has both id and path.
void LayerManager::addDefaultImageLayerIfNeeded()
{
    if (!m_layerListModel || hasImageLayer() || !m_backgroundListModel || m_backgroundListModel->rowCount() == 0)
        return;
    const QString id = m_backgroundListModel->getFirstBackgroundId();
    const QString path = m_backgroundListModel->getFirstBackgroundImagePath();
    if (id.isEmpty() || path.isEmpty())
        return;
    qDebug().noquote() << "[LayerManager] 自动添加默认图片源 id=" << id << path;
    addImageLayer(1, id, path, QString(), QStringLiteral("默认背景"));
}

// The layer must be out of the model first, since the model keeps plain pointers and views could
// still read it.
void LayerManager::releaseLayer(LayerInfo *layer)
{
    // QML may still hold the object from a delegate that is being torn down.
    if (m_destroying)
        delete layer;
    else
        layer->deleteLater();
}

// Collects the matching layers, then takes each out of the model before releasing it. Returns how
// many matched; their captures are left to the caller.
int LayerManager::removeLayersOfType(int layerType)
{
    QList<LayerInfo *> doomed;
    for (LayerInfo *layer : m_layerListModel->layers()) {
        if (layer && layer->layerType() == layerType)
            doomed.append(layer);
    }
    for (LayerInfo *layer : std::as_const(doomed)) {
        m_layerListModel->removeLayer(layer->layerId());
        releaseLayer(layer);
    }
    return int(doomed.size());
}

bool LayerManager::removeAllScreenLayer(QJSValue onSuccess, QJSValue onFailure)
{
    // Having nothing to remove is answered as a failure, though without a warning in the log.
    if (m_screenCaptures.isEmpty()) {
        callBack(onFailure, {QJSValue(QStringLiteral("没有可移除的屏幕捕获源"))});
        return false;
    }
    if (!m_layerListModel)
        return fail(onFailure, QStringLiteral("图层列表模型未初始化"));

    const int removed = removeLayersOfType(LayerInfo::LayerType_Screen);
    qDebug().noquote() << "[LayerManager] 已移除" << removed << "个屏幕图层";
    // The member list is emptied before the captures are stopped, so a new screen source can be
    // added from within onSuccess.
    const QList<ScreenCapture *> captures = m_screenCaptures;
    m_screenCaptures.clear();
    dropCaptures(this, captures, false);
    qDebug().noquote() << "[LayerManager] 已释放" << captures.size() << "个屏幕捕获";
    qDebug().noquote() << "[LayerManager] 移除所有屏幕图层完成";
    callBack(onSuccess);
    return true;
}

void LayerManager::removeAllCameraLayer()
{
    removeLayersOfType(LayerInfo::LayerType_Camera);
    const QList<CameraCapture *> captures = m_cameraCaptures;
    m_cameraCaptures.clear();
    // Deleted before this returns, so a frame still in the queue finds its QPointer null and
    // cannot trigger onSuccess.
    dropCaptures(this, captures, true);
}

// Captures go before layers, so no running capture is left without its layer. The lists are copied
// and emptied first, which keeps pointers to stopped captures out of the members.
void LayerManager::clearAllLayers()
{
    const QList<ScreenCapture *> screens = m_screenCaptures;
    const QList<CameraCapture *> cameras = m_cameraCaptures;
    m_screenCaptures.clear();
    m_cameraCaptures.clear();
    dropCaptures(this, screens, m_destroying);
    dropCaptures(this, cameras, m_destroying);
    // Takes row 0 until the list is empty. Without the break, a row that cannot be removed would
    // stay at 0 and the loop would never end.
    while (LayerInfo *layer = m_layerListModel->layerInfoAt(0)) {
        // QML may have emptied a layer's id; such a row cannot be removed by id.
        if (!m_layerListModel->removeLayer(layer->layerId()))
            break;
        releaseLayer(layer);
    }
    m_layerCounter = 0;
}

// An unknown id is ignored, so a size that arrives after the layer was removed does no harm.
void LayerManager::setLayerVideoSize(const QString &layerId, const QSize &size)
{
    if (LayerInfo *layer = m_layerListModel->getLayer(layerId))
        layer->setVideoSize(size);
}

// The type behind the pointer depends on the capture, so the caller must know which kind of layer
// it asks for. Image layers and unknown ids give null.
void *LayerManager::getLayerDevice(QString layerId)
{
    for (ScreenCapture *capture : std::as_const(m_screenCaptures)) {
        if (capture->layerId() == layerId)
            return capture->nativeDevice();
    }
    for (CameraCapture *capture : std::as_const(m_cameraCaptures)) {
        if (capture->layerId() == layerId)
            return capture->nativeDevice();
    }
    return nullptr;
}
