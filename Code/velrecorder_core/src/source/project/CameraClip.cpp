/*
 * Holds the time range and placement of one camera overlay and signals what changed. The rectangle
 * and corner rounding are stored as fractions; the whole-number size and rounding are computed
 * from them on reading. Resizing and named places go through the shared placement functions, which
 * need the reference size set first. A named place fixes the corner, so resizing re-places the
 * overlay, while a free position switches to Custom.
 */
#include "CameraClip.h"

#include "project/CameraPlacement.h"
#include "project/ClipTime.h"
#include "project/JsonForm.h"
#include "project/LayerProperties.h"
#include "values/PropertyAssign.h"

namespace {

// Whole percent (or fiftieths) of a fraction, truncated. The small bias keeps values that
// were set exactly from reading one lower through binary rounding (0.29 × 100 is 28.99…).
int truncatedScale(double fraction, int scale)
{
    return int(fraction * scale + 1e-6);
}

} // namespace

bool CameraClip::isPosType(int value)
{
    // The range test holds only while the enumerators stay contiguous, from TopLeft at 0 to Custom
    // at 9.
    return value >= TopLeft && value <= Custom;
}

CameraClip::CameraClip() = default;

// A QObject can't be copied, so the copy gets a fresh base without parent or connections and takes
// over only the clip's own values.
CameraClip::CameraClip(const CameraClip &other)
    : QObject()
    , m_id(other.m_id)
    , m_startMs(other.m_startMs)
    , m_endMs(other.m_endMs)
    , m_isActive(other.m_isActive)
    , m_referenceSize(other.m_referenceSize)
    , m_geometry(other.m_geometry)
    , m_posType(other.m_posType)
    , m_mirror(other.m_mirror)
    , m_roundCorner(other.m_roundCorner)
{
}

CameraClip &CameraClip::operator=(const CameraClip &other)
{
    m_id = other.m_id;
    m_startMs = other.m_startMs;
    m_endMs = other.m_endMs;
    m_isActive = other.m_isActive;
    m_referenceSize = other.m_referenceSize;
    m_geometry = other.m_geometry;
    m_posType = other.m_posType;
    m_mirror = other.m_mirror;
    m_roundCorner = other.m_roundCorner;
    // The signals wait until the members are copied, so a handler that reads another property
    // finds the new clip's value.
    emit startMsChanged();
    emit endMsChanged();
    emit sizeChanged();
    emit roundCornerChanged();
    emit mirrorChanged();
    emit posTypeChanged();
    emit positionChanged();
    emit isActiveChanged();
    return *this;
}

void CameraClip::setStartMs(qlonglong startMs)
{
    if (PropertyAssign::assignExact(m_startMs, startMs))
        emit startMsChanged();
}

void CameraClip::setEndMs(qlonglong endMs)
{
    if (PropertyAssign::assignExact(m_endMs, endMs))
        emit endMsChanged();
}

int CameraClip::size() const
{
    // The shorter canvas side is the width on a portrait canvas and otherwise the height. On 1920
    // × 1080 a height of 0.29 reads as 29.
    const bool portrait = cameraReferenceAspect(m_referenceSize) < 1.0f;
    return truncatedScale(portrait ? m_geometry.width() : m_geometry.height(), 100);
}

void CameraClip::setSize(int percent)
{
    // The comparison uses the truncated percentage: at a height of 0.255 on a landscape canvas,
    // asking for 25 changes nothing.
    if (percent == size())
        return;
    const std::optional<QRectF> rect =
        cameraRectForSize(m_referenceSize, m_geometry, m_posType, percent);
    if (!rect)
        return;
    m_geometry = *rect;
    emit sizeChanged();
    emit positionChanged();
}

int CameraClip::roundCorner() const
{
    return truncatedScale(m_roundCorner, 50);
}

void CameraClip::setRoundCorner(int value)
{
    if (value == roundCorner())
        return;
    // The scale runs from 0 to 50: 25 is stored as 0.5, and 80 is cut to 1.0 and reads back as 50.
    m_roundCorner = qBound(0.0, value / 50.0, 1.0);
    emit roundCornerChanged();
}

void CameraClip::setMirror(bool mirror)
{
    if (PropertyAssign::assignExact(m_mirror, mirror))
        emit mirrorChanged();
}

// Values outside the enumeration are ignored: they name no place to put the overlay.
void CameraClip::setPosType(PosType posType)
{
    if (posType == m_posType || !isPosType(posType))
        return;
    // Custom names no corner, so the rectangle stays where it is.
    if (posType != Custom) {
        m_geometry.moveTopLeft(
            cameraPositionForPosType(posType, m_geometry.width(), m_geometry.height()));
    }
    m_posType = posType;
    emit posTypeChanged();
    emit positionChanged();
}

void CameraClip::setPosition(const QPointF &position)
{
    if (position == m_geometry.topLeft())
        return;
    m_geometry.moveTopLeft(position);
    // Without Custom the next setSize would pull the overlay back to its named corner.
    m_posType = Custom;
    emit posTypeChanged();
    emit positionChanged();
}

void CameraClip::setIsActive(bool isActive)
{
    if (PropertyAssign::assignExact(m_isActive, isActive))
        emit isActiveChanged();
}

CameraClip CameraClip::fromMap(const QVariantMap &map, const LayerProperties &cameraLayer,
                               const QSize &canvasSize)
{
    CameraClip clip;
    clip.m_id = map.value(QStringLiteral("elementId")).toString();
    if (map.contains(QStringLiteral("startTime")))
        clip.m_startMs = ClipTime::msFrom(map.value(QStringLiteral("startTime")));
    if (map.contains(QStringLiteral("endTime")))
        clip.m_endMs = ClipTime::msFrom(map.value(QStringLiteral("endTime")));
    if (map.contains(QStringLiteral("isActive")))
        clip.m_isActive = map.value(QStringLiteral("isActive")).toBool();
    clip.m_geometry = cameraLayer.geometry;
    clip.m_posType = isPosType(cameraLayer.cameraPosType) ? PosType(cameraLayer.cameraPosType) : Custom;
    clip.m_mirror = cameraLayer.cameraMirror;
    clip.m_roundCorner = cameraLayer.cornerRadius;
    clip.m_referenceSize = canvasSize;
    // setSize works from the layer's rectangle, its place and the canvas size, so it comes after
    // them. It also precedes posType, whose corner depends on the final size.
    if (map.contains(QStringLiteral("size")))
        clip.setSize(map.value(QStringLiteral("size")).toInt());
    if (map.contains(QStringLiteral("roundCorner")))
        clip.setRoundCorner(map.value(QStringLiteral("roundCorner")).toInt());
    if (map.contains(QStringLiteral("mirror")))
        clip.m_mirror = map.value(QStringLiteral("mirror")).toBool();
    if (map.contains(QStringLiteral("posType"))) {
        const int posType = map.value(QStringLiteral("posType")).toInt();
        if (isPosType(posType))
            clip.setPosType(PosType(posType));
    }
    // Position comes last because it overrides a named place. With posType 0, the position (0, 0)
    // keeps TopLeft, while (0.1, 0.1) makes the clip Custom.
    if (map.contains(QStringLiteral("position")))
        clip.setPosition(map.value(QStringLiteral("position")).toPointF());
    return clip;
}

QJsonObject CameraClip::toJson() const
{
    // The exact fractions are written rather than the truncated size and roundCorner, which would
    // lose precision. The reference size is left out; the caller of fromJson supplies it.
    return {
        { QStringLiteral("id"), m_id },
        { QStringLiteral("startMs"), m_startMs },
        { QStringLiteral("endMs"), m_endMs },
        { QStringLiteral("isActive"), m_isActive },
        { QStringLiteral("posType"), int(m_posType) },
        { QStringLiteral("mirror"), m_mirror },
        { QStringLiteral("roundCorner"), m_roundCorner },
        { QStringLiteral("geometry"), JsonForm::fromRectF(m_geometry) },
    };
}

CameraClip CameraClip::fromJson(const QJsonObject &json, const QSize &canvasSize)
{
    CameraClip clip;
    clip.m_id = json.value(QLatin1String("id")).toString();
    clip.m_startMs = json.value(QLatin1String("startMs")).toInteger(0);
    clip.m_endMs = json.value(QLatin1String("endMs")).toInteger(0);
    clip.m_isActive = json.value(QLatin1String("isActive")).toBool(true);
    const int posType = json.value(QLatin1String("posType")).toInt(0);
    // An unknown number becomes Custom, so a later resize leaves the stored corner alone.
    clip.m_posType = isPosType(posType) ? PosType(posType) : Custom;
    clip.m_mirror = json.value(QLatin1String("mirror")).toBool(false);
    clip.m_roundCorner = json.value(QLatin1String("roundCorner")).toDouble(0.0);
    clip.m_geometry = JsonForm::toRectF(json.value(QLatin1String("geometry")));
    clip.m_referenceSize = canvasSize;
    return clip;
}
