/*
 * Saves a layer's placement, look and source to JSON and restores it. The common members are
 * written for each layer; source indexes, regions and the video size are written only when set.
 * Reading gives absent members fixed fallbacks, chosen for the indexes so that a layer without a
 * source is saved without one again.
 */
#include "LayerProperties.h"

#include "project/JsonForm.h"

#include <QDebug>

QJsonObject LayerProperties::toJson() const
{
    QJsonObject json {
        { QStringLiteral("layerId"), layerId },
        { QStringLiteral("layerName"), layerName },
        { QStringLiteral("layerType"), layerType },
        { QStringLiteral("geometry"), JsonForm::fromRectF(geometry) },
        { QStringLiteral("anchor"), JsonForm::fromPointF(anchor) },
        { QStringLiteral("rotation"), rotation },
        { QStringLiteral("opacity"), opacity },
        { QStringLiteral("zIndex"), zIndex },
        { QStringLiteral("isVisible"), isVisible },
        { QStringLiteral("cornerRadius"), cornerRadius },
        { QStringLiteral("screenCaptureMode"), screenCaptureMode },
        { QStringLiteral("cameraPosType"), cameraPosType },
    };
    // Index 0 is usable and is written; a negative one is left out and comes back as -1.
    if (screenIndex >= 0)
        json.insert(QStringLiteral("screenIndex"), screenIndex);
    // Mirroring is saved only with a camera; on a layer without one it reads back as false.
    if (cameraIndex >= 0) {
        json.insert(QStringLiteral("cameraIndex"), cameraIndex);
        json.insert(QStringLiteral("cameraMirror"), cameraMirror);
    }
    if (!orginSourceRegion.isEmpty())
        json.insert(QStringLiteral("orginSourceRegion"), JsonForm::fromRect(orginSourceRegion));
    if (!sourceRegion.isEmpty())
        json.insert(QStringLiteral("sourceRegion"), JsonForm::fromRect(sourceRegion));
    // isValid accepts 0 by 0, unlike the isEmpty tests above, so a size of zero is still written.
    if (videoSize.isValid())
        json.insert(QStringLiteral("videoSize"), JsonForm::fromSize(videoSize));
    return json;
}

LayerProperties LayerProperties::fromJson(const QJsonObject &json)
{
    LayerProperties layer;
    layer.layerId = json.value(QLatin1String("layerId")).toString();
    layer.layerName = json.value(QLatin1String("layerName")).toString();
    layer.layerType = json.value(QLatin1String("layerType")).toInt(0);
    layer.geometry = JsonForm::toRectF(json.value(QLatin1String("geometry")));
    layer.anchor = JsonForm::toPointF(json.value(QLatin1String("anchor")));
    layer.rotation = json.value(QLatin1String("rotation")).toDouble(0.0);
    layer.opacity = json.value(QLatin1String("opacity")).toDouble(0.0);
    layer.zIndex = json.value(QLatin1String("zIndex")).toInt(0);
    layer.isVisible = json.value(QLatin1String("isVisible")).toBool(false);
    layer.cornerRadius = json.value(QLatin1String("cornerRadius")).toDouble(0.0);
    layer.screenIndex = json.value(QLatin1String("screenIndex")).toInt(-1);
    layer.cameraIndex = json.value(QLatin1String("cameraIndex")).toInt(-1);
    layer.cameraMirror = json.value(QLatin1String("cameraMirror")).toBool(false);
    layer.screenCaptureMode = json.value(QLatin1String("screenCaptureMode")).toInt(0);
    // The fallback 6 is BottomLeft in CameraClip::PosType. The number isn't range-checked here;
    // CameraClip::fromMap does that when it takes over the layer's placement.
    layer.cameraPosType = json.value(QLatin1String("cameraPosType")).toInt(6);

    // A region is replaced only if the file has one, so an absent one keeps the struct's initial
    // value.
    if (json.contains(QLatin1String("orginSourceRegion"))) {
        layer.orginSourceRegion = JsonForm::toRect(json.value(QLatin1String("orginSourceRegion")));
        qDebug() << "[Meta] fromJson orginSourceRegion:" << layer.orginSourceRegion;
    }
    if (json.contains(QLatin1String("sourceRegion"))) {
        layer.sourceRegion = JsonForm::toRect(json.value(QLatin1String("sourceRegion")));
        qDebug() << "[Meta] fromJson sourceRegion:" << layer.sourceRegion;
    } else {
        // A file without sourceRegion is accepted; the message only notes that it has the older
        // form.
        qDebug() << "[Meta] fromJson 无 sourceRegion(兼容旧格式)";
    }
    // Only an object is a size; anything else stays invalid and is not written back.
    if (json.value(QLatin1String("videoSize")).isObject())
        layer.videoSize = JsonForm::toSize(json.value(QLatin1String("videoSize")));
    return layer;
}
