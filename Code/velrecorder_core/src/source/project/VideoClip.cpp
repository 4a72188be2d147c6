/*
 * Holds one clip of the video timeline as a copyable QObject that signals its changes. Clips come
 * either from a property map or from project JSON, and these two forms use different keys for the
 * same values.
 */
#include "VideoClip.h"

#include "project/ClipTime.h"
#include "values/PropertyAssign.h"

VideoClip::VideoClip(const QString &id, qlonglong startMs, qlonglong endMs, double speed)
    : m_id(id)
    , m_startMs(startMs)
    , m_endMs(endMs)
    , m_speed(speed)
{
}

// QObject itself cannot be copied, so the copy starts with a fresh base: no parent and no
// connections, only the values.
VideoClip::VideoClip(const VideoClip &other)
    : QObject()
    , m_id(other.m_id)
    , m_startMs(other.m_startMs)
    , m_endMs(other.m_endMs)
    , m_speed(other.m_speed)
{
}

VideoClip &VideoClip::operator=(const VideoClip &other)
{
    m_id = other.m_id;
    m_startMs = other.m_startMs;
    m_endMs = other.m_endMs;
    m_speed = other.m_speed;
    // Sent after all values are in place, so a receiver never sees half of the new clip. They go
    // out even when a value is unchanged.
    emit startMsChanged();
    emit endMsChanged();
    emit speedChanged();
    return *this;
}

void VideoClip::setStartMs(qlonglong startMs)
{
    if (PropertyAssign::assignExact(m_startMs, startMs))
        emit startMsChanged();
}

void VideoClip::setEndMs(qlonglong endMs)
{
    if (PropertyAssign::assignExact(m_endMs, endMs))
        emit endMsChanged();
}

void VideoClip::setSpeed(double speed)
{
    if (PropertyAssign::assignExact(m_speed, speed))
        emit speedChanged();
}

VideoClip VideoClip::fromMap(const QVariantMap &map)
{
    VideoClip clip(map.value(QStringLiteral("elementId")).toString());
    // A key that is absent keeps the constructor's default. Members are set directly, as nothing
    // can be connected to this new clip yet.
    if (map.contains(QStringLiteral("startTime")))
        clip.m_startMs = ClipTime::msFrom(map.value(QStringLiteral("startTime")));
    if (map.contains(QStringLiteral("endTime")))
        clip.m_endMs = ClipTime::msFrom(map.value(QStringLiteral("endTime")));
    if (map.contains(QStringLiteral("speed")))
        clip.m_speed = map.value(QStringLiteral("speed")).toDouble();
    return clip;
}

QJsonObject VideoClip::toJson() const
{
    return {
        { QStringLiteral("id"), m_id },
        { QStringLiteral("startMs"), m_startMs },
        { QStringLiteral("endMs"), m_endMs },
        { QStringLiteral("speed"), m_speed },
    };
}

VideoClip VideoClip::fromJson(const QJsonObject &json)
{
    // A missing speed reads as 1.0, and missing times as 0.
    return VideoClip(json.value(QLatin1String("id")).toString(),
                     json.value(QLatin1String("startMs")).toInteger(0),
                     json.value(QLatin1String("endMs")).toInteger(0),
                     json.value(QLatin1String("speed")).toDouble(1.0));
}
