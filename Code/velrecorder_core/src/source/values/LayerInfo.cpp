/*
 * Holds the state of one capture layer and notifies QML and C++ listeners about changes. Apart
 * from setCornerRadius, the setters hand the member and the new value to PropertyAssign::assign
 * and signal when it returns true. They do not affect one another, so changing the layer type
 * leaves the screen, camera and image fields as they were. A change of several fields sends
 * several signals, and a listener may see a half-updated layer in between.
 */
#include "LayerInfo.h"

#include "values/PropertyAssign.h"

// Id and type are the two values the creator must supply; the rest start from the initialisers in
// the class. No signal is sent.
LayerInfo::LayerInfo(const QString &layerId, LayerType layerType)
    : m_layerId(layerId)
    , m_layerType(layerType)
{
}

void LayerInfo::setLayerId(const QString &layerId)
{
    if (PropertyAssign::assign(m_layerId, layerId))
        emit layerIdChanged();
}

void LayerInfo::setLayerType(LayerType layerType)
{
    if (PropertyAssign::assign(m_layerType, layerType))
        emit layerTypeChanged();
}

void LayerInfo::setLayerName(const QString &layerName)
{
    if (PropertyAssign::assign(m_layerName, layerName))
        emit layerNameChanged();
}

void LayerInfo::setIsVisible(bool isVisible)
{
    if (PropertyAssign::assign(m_isVisible, isVisible))
        emit isVisibleChanged();
}

// No range is applied here, unlike in setCornerRadius.
void LayerInfo::setOpacity(double opacity)
{
    if (PropertyAssign::assign(m_opacity, opacity))
        emit opacityChanged();
}

void LayerInfo::setZIndex(int zIndex)
{
    if (PropertyAssign::assign(m_zIndex, zIndex))
        emit zIndexChanged();
}

void LayerInfo::setVideoSize(const QSize &videoSize)
{
    if (PropertyAssign::assign(m_videoSize, videoSize))
        emit videoSizeChanged();
}

// Replaces the whole rectangle, so a move and a resize in one call send a single signal.
void LayerInfo::setGeometry(const QRectF &geometry)
{
    if (PropertyAssign::assign(m_geometry, geometry))
        emit geometryChanged();
}

void LayerInfo::setAnchor(const QPointF &anchor)
{
    if (PropertyAssign::assign(m_anchor, anchor))
        emit anchorChanged();
}

void LayerInfo::setRotation(double rotation)
{
    if (PropertyAssign::assign(m_rotation, rotation))
        emit rotationChanged();
}

void LayerInfo::setScreenIndex(int screenIndex)
{
    if (PropertyAssign::assign(m_screenIndex, screenIndex))
        emit screenIndexChanged();
}

void LayerInfo::setCameraIndex(int cameraIndex)
{
    if (PropertyAssign::assign(m_cameraIndex, cameraIndex))
        emit cameraIndexChanged();
}

void LayerInfo::setImagePath(const QString &imagePath)
{
    if (PropertyAssign::assign(m_imagePath, imagePath))
        emit imagePathChanged();
}

void LayerInfo::setBackgroundType(int backgroundType)
{
    if (PropertyAssign::assign(m_backgroundType, backgroundType))
        emit backgroundTypeChanged();
}

void LayerInfo::setBackgroundId(const QString &backgroundId)
{
    if (PropertyAssign::assign(m_backgroundId, backgroundId))
        emit backgroundIdChanged();
}

void LayerInfo::setBackgroundColor(const QString &backgroundColor)
{
    if (PropertyAssign::assign(m_backgroundColor, backgroundColor))
        emit backgroundColorChanged();
}

void LayerInfo::setWindowHwnd(qlonglong windowHwnd)
{
    if (PropertyAssign::assign(m_windowHwnd, windowHwnd))
        emit windowHwndChanged();
}

void LayerInfo::setSourceRegion(const QRect &sourceRegion)
{
    if (PropertyAssign::assign(m_sourceRegion, sourceRegion))
        emit sourceRegionChanged();
}

void LayerInfo::setWindowName(const QString &windowName)
{
    if (PropertyAssign::assign(m_windowName, windowName))
        emit windowNameChanged();
}

// The radius is a fraction of the layer's shorter side; values outside [0, 1] are clamped.
void LayerInfo::setCornerRadius(double cornerRadius)
{
    if (PropertyAssign::sameValue(m_cornerRadius, cornerRadius))
        return;
    // 1.4 is stored as 1.0 and -0.2 as 0.0, while 0.25 stays 0.25. The stored value can differ
    // from the argument, so receivers read it back through cornerRadius().
    m_cornerRadius = qBound(0.0, cornerRadius, 1.0);
    emit cornerRadiusChanged();
}
