#pragma once

#include "velrecorder_core_global.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class BackgroundListModel;
class CameraCapture;
class FrameData;
class LayerInfo;
class LayerListModel;
class ScreenCapture;

// The layers of the next recording and the captures that feed them. A screen or camera layer
// owns a running capture from the moment it is added until it is removed; every captured frame
// leaves through frameReceived (camera frames first through cameraFrameReady for the preview),
// tagged with its layer id. A screen frame is first offered, on its capture thread, to the
// direct receiver if one is set; only a frame it does not take goes on to the GUI thread. At most one screen source (whole screen or region), one camera and
// one image (background) layer.
//
// Layer ids are always generated ("layer_N"); a name given by the caller (a camera's product
// name, a monitor name) is display text only, so it never becomes a file name.
class VELRECORDER_CORE_EXPORT LayerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LayerListModel *layerListModel READ layerListModel NOTIFY layerListModelChanged)

public:
    // Makes the screen-capture front of a new screen layer; tests put a scripted back-end in.
    using ScreenCaptureFactory = std::function<ScreenCapture *(QObject *parent)>;
    // Called on the thread that captured the frame; true when it took the frame (the caller
    // then frees it), false to send it on through frameReceived.
    using DirectFrameReceiver = std::function<bool(const QString &layerId, FrameData *frame)>;

    explicit LayerManager(QObject *parent = nullptr);
    ~LayerManager() override;

    LayerListModel *layerListModel() const { return m_layerListModel; }
    QList<ScreenCapture *> screenCaptures() const { return m_screenCaptures; }
    QList<CameraCapture *> cameraCaptures() const { return m_cameraCaptures; }

    bool addScreenLayer(int screenIndex, QString layerName, QJSValue onSuccess, QJSValue onFailure);
    // x, y, width and height are physical pixels of the screen; the capture still covers the
    // whole screen, the region is applied when the project is composed.
    bool addScreenRegionLayer(int screenIndex, int x, int y, int width, int height, QString layerName,
                              QString windowName, QJSValue onSuccess, QJSValue onFailure);
    // True once the camera started; onSuccess comes with its first frame.
    bool addCameraLayer(QString cameraDeviceId, QString layerName, QJSValue onSuccess, QJSValue onFailure);
    // type: 1 catalogue image, 2 solid colour, 3 custom image.
    bool addImageLayer(int type, QString id, QString imagePath, QString color, QString layerName);
    void addDefaultImageLayerIfNeeded();
    bool removeAllScreenLayer(QJSValue onSuccess, QJSValue onFailure);
    void removeAllCameraLayer();
    void clearAllLayers();
    void *getLayerDevice(QString layerId);
    // The size a recording found in the layer's first frame; unknown ids are ignored.
    void setLayerVideoSize(const QString &layerId, const QSize &size);

    void setRecordFps(int fps) { m_recordFps = fps; }
    int recordFps() const { return m_recordFps; }
    void setBackgroundListModel(BackgroundListModel *model) { m_backgroundListModel = model; }
    void setScreenCaptureFactory(ScreenCaptureFactory factory);
    // For the screen layers added after this call.
    void setDirectFrameReceiver(DirectFrameReceiver receiver);

signals:
    void layerListModelChanged();
    void frameReceived(QString layerId, FrameData *frameData);
    void cameraFrameReady(FrameData *frameData);

private:
    struct ScreenStartTexts
    {
        QString failureItem;     // log item before the reason of a failure reported during start
        QString defaultFailure;  // message when the capture failed without a reason
    };

    QString generateLayerId();
    void onFrameCaptured(QString layerId, FrameData *frameData);
    bool checkScreenSource(int screenIndex, const QJSValue &onFailure);
    bool startScreenCapture(LayerInfo *layer, int screenIndex, const ScreenStartTexts &texts,
                            const QJSValue &onFailure);
    void onCameraFrame(const QString &layerId, const std::shared_ptr<bool> &firstFrameSeen,
                       CameraCapture *capture, const QJSValue &onSuccess, FrameData *frameData);
    void onCameraFailed(const QString &layerId, const std::shared_ptr<bool> &firstFrameSeen,
                        const QJSValue &onFailure, const QString &reason);
    bool hasImageLayer() const;
    // Takes the rows of one layer type out of the model and frees their objects; the count.
    int removeLayersOfType(int layerType);
    void releaseLayer(LayerInfo *layer);

    LayerListModel *m_layerListModel = nullptr;
    QList<ScreenCapture *> m_screenCaptures;
    QList<CameraCapture *> m_cameraCaptures;
    int m_layerCounter = 0;
    int m_recordFps = 60;
    BackgroundListModel *m_backgroundListModel = nullptr;
    ScreenCaptureFactory m_screenCaptureFactory;
    DirectFrameReceiver m_directFrameReceiver;
    bool m_destroying = false;
};
