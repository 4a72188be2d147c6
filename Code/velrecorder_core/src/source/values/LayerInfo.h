/*
 * Exposes a capture layer to QML as a flat set of properties, each with a getter, a setter and a
 * change signal. One class serves the three layer types: layerType tells which kind it is, while
 * the screen, camera, image and window fields exist in every object. The constructor demands an id
 * and a type; the defaults supply a visible, opaque, unrotated layer with square corners and no
 * source chosen. Getters return copies, so altering a returned rectangle or point changes nothing
 * until it goes back through the setter.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One capture layer of a recording as the layer manager keeps it and QML shows it.
class VELRECORDER_CORE_EXPORT LayerInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LayerInfo objects are made by their native owners")
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged FINAL)
    Q_PROPERTY(LayerType layerType READ layerType WRITE setLayerType NOTIFY layerTypeChanged FINAL)
    Q_PROPERTY(QString layerName READ layerName WRITE setLayerName NOTIFY layerNameChanged FINAL)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setIsVisible NOTIFY isVisibleChanged FINAL)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged FINAL)
    Q_PROPERTY(int zIndex READ zIndex WRITE setZIndex NOTIFY zIndexChanged FINAL)
    Q_PROPERTY(QSize videoSize READ videoSize WRITE setVideoSize NOTIFY videoSizeChanged FINAL)
    Q_PROPERTY(QRectF geometry READ geometry WRITE setGeometry NOTIFY geometryChanged FINAL)
    Q_PROPERTY(QPointF anchor READ anchor WRITE setAnchor NOTIFY anchorChanged FINAL)
    Q_PROPERTY(double rotation READ rotation WRITE setRotation NOTIFY rotationChanged FINAL)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged FINAL)
    Q_PROPERTY(int screenIndex READ screenIndex WRITE setScreenIndex NOTIFY screenIndexChanged FINAL)
    Q_PROPERTY(int cameraIndex READ cameraIndex WRITE setCameraIndex NOTIFY cameraIndexChanged FINAL)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath NOTIFY imagePathChanged FINAL)
    Q_PROPERTY(int backgroundType READ backgroundType WRITE setBackgroundType NOTIFY backgroundTypeChanged FINAL)
    Q_PROPERTY(QString backgroundId READ backgroundId WRITE setBackgroundId NOTIFY backgroundIdChanged FINAL)
    Q_PROPERTY(QString backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged FINAL)
    Q_PROPERTY(qlonglong windowHwnd READ windowHwnd WRITE setWindowHwnd NOTIFY windowHwndChanged FINAL)
    Q_PROPERTY(QRect sourceRegion READ sourceRegion WRITE setSourceRegion NOTIFY sourceRegionChanged FINAL)
    Q_PROPERTY(QString windowName READ windowName WRITE setWindowName NOTIFY windowNameChanged FINAL)

public:
    // The values are written out so that they do not shift when an entry is inserted. Code that
    // keeps the plain number depends on them.
    enum LayerType {
        LayerType_Screen = 0,
        LayerType_Camera = 1,
        LayerType_Image = 2,
    };
    // Registers the names with the meta-object, so QML can write LayerInfo.LayerType_Camera
    // instead of 1.
    Q_ENUM(LayerType)

    LayerInfo(const QString &layerId, LayerType layerType);

    QString layerId() const { return m_layerId; }
    void setLayerId(const QString &layerId);
    LayerType layerType() const { return m_layerType; }
    void setLayerType(LayerType layerType);
    QString layerName() const { return m_layerName; }
    void setLayerName(const QString &layerName);
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool isVisible);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    int zIndex() const { return m_zIndex; }
    void setZIndex(int zIndex);
    QSize videoSize() const { return m_videoSize; }
    void setVideoSize(const QSize &videoSize);
    QRectF geometry() const { return m_geometry; }
    void setGeometry(const QRectF &geometry);
    QPointF anchor() const { return m_anchor; }
    void setAnchor(const QPointF &anchor);
    double rotation() const { return m_rotation; }
    void setRotation(double rotation);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double cornerRadius);
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int screenIndex);
    int cameraIndex() const { return m_cameraIndex; }
    void setCameraIndex(int cameraIndex);
    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString &imagePath);
    int backgroundType() const { return m_backgroundType; }
    void setBackgroundType(int backgroundType);
    QString backgroundId() const { return m_backgroundId; }
    void setBackgroundId(const QString &backgroundId);
    QString backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QString &backgroundColor);
    qlonglong windowHwnd() const { return m_windowHwnd; }
    void setWindowHwnd(qlonglong windowHwnd);
    QRect sourceRegion() const { return m_sourceRegion; }
    void setSourceRegion(const QRect &sourceRegion);
    QString windowName() const { return m_windowName; }
    void setWindowName(const QString &windowName);

signals:
    // No signal carries the new value; a receiver calls the matching getter.
    void layerIdChanged();
    void layerTypeChanged();
    void layerNameChanged();
    void isVisibleChanged();
    void opacityChanged();
    void zIndexChanged();
    void geometryChanged();
    void anchorChanged();
    void rotationChanged();
    void cornerRadiusChanged();
    void screenIndexChanged();
    void cameraIndexChanged();
    void imagePathChanged();
    void backgroundTypeChanged();
    void backgroundIdChanged();
    void backgroundColorChanged();
    void windowHwndChanged();
    void sourceRegionChanged();
    void videoSizeChanged();
    void windowNameChanged();

private:
    QString m_layerId;
    // Has no initialiser, so the constructor must set it; otherwise a read would be undefined.
    LayerType m_layerType;
    QString m_layerName;
    bool m_isVisible = true;
    double m_opacity = 1.0;
    // Layers start level at 0; nothing here keeps the values of two layers distinct.
    int m_zIndex = 0;
    // A default QSize is -1 by -1, which isValid() reports as false, so an unset size can be told
    // from a real one.
    QSize m_videoSize;
    // Set explicitly to width 1 and height 1, because a default QRectF has no area.
    QRectF m_geometry { 0, 0, 1, 1 };
    // Halfway in both directions on a unit scale; a default QPointF would be (0, 0).
    QPointF m_anchor { 0.5, 0.5 };
    double m_rotation = 0.0;
    double m_cornerRadius = 0.0;
    // -1 lies below any list index, so a new layer does not point at the first screen by accident.
    int m_screenIndex = -1;
    int m_cameraIndex = -1;
    QString m_imagePath;
    int m_backgroundType = 2;
    QString m_backgroundId;
    // Hex 1E is 30 of 255 in each channel, a dark grey, so a colour is there before
    // setBackgroundColor is called.
    QString m_backgroundColor = QStringLiteral("#1E1E1E");
    // 64 bits wide on 32-bit builds too; 0 until a window is set.
    qlonglong m_windowHwnd = 0;
    // A default QRect is null, with width and height 0, until a region is set.
    QRect m_sourceRegion;
    QString m_windowName;
};
