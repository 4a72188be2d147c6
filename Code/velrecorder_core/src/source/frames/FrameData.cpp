/*
 * Holds the frame's description as Qt properties. Each setter returns early on an equal value, so
 * a repeated set emits nothing and two properties bound to each other settle instead of looping.
 * Otherwise the new value is stored before the signal goes out, so a directly connected slot
 * already reads it.
 */
#include "FrameData.h"

FrameData::FrameData(QObject *parent)
    : QObject(parent)
{
}

FrameData::~FrameData() = default;

void FrameData::setSize(const QSize &size)
{
    if (m_size == size)
        return;
    m_size = size;
    emit sizeChanged();
}

void FrameData::setGeometry(const QRect &geometry)
{
    if (m_geometry == geometry)
        return;
    m_geometry = geometry;
    emit geometryChanged();
}

void FrameData::setTimestampMs(qlonglong timestampMs)
{
    if (m_timestampMs == timestampMs)
        return;
    m_timestampMs = timestampMs;
    emit timestampMsChanged();
}

void FrameData::setSourceType(SourceType sourceType)
{
    if (m_sourceType == sourceType)
        return;
    m_sourceType = sourceType;
    emit sourceTypeChanged();
}

void FrameData::setLayerId(const QString &layerId)
{
    if (m_layerId == layerId)
        return;
    m_layerId = layerId;
    emit layerIdChanged();
}

void FrameData::setTextureFormat(TextureFormat textureFormat)
{
    if (m_textureFormat == textureFormat)
        return;
    m_textureFormat = textureFormat;
    emit textureFormatChanged();
}
