#pragma once

#include "velrecorder_core_global.h"

#include <QJsonObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

// One layer of a project as it was when recording started ("initialLayers" of the project
// file). Geometry is in fractions of the canvas; the regions are pixels of the captured screen.
struct VELRECORDER_CORE_EXPORT LayerProperties
{
    QString layerId;
    QString layerName;
    int layerType = 0; // 0 screen, 1 camera, 2 image
    QRectF geometry;
    QPointF anchor;
    double rotation = 0.0;
    double opacity = 1.0;
    int zIndex = 0;
    bool isVisible = true;
    double cornerRadius = 0.0;
    int screenIndex = -1;
    int cameraIndex = -1;
    bool cameraMirror = false;
    int screenCaptureMode = 0; // 0 whole screen, 1 region, 2 window
    QRect orginSourceRegion; // region captured at recording time
    QRect sourceRegion; // region shown (the crop)
    QSize videoSize;
    int cameraPosType = 8; // CameraClip::BottomRight

    QJsonObject toJson() const;
    static LayerProperties fromJson(const QJsonObject &json);
};
