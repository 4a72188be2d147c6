#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

// One captured or rendered video frame as it travels between the parts of the core: a small
// object describing the frame (size, placement, time, origin, layer, pixel format) that refers
// to pixels held elsewhere. The concrete kinds say where: CpuFrameData (a pooled CPU buffer)
// and GLFrameData (a texture in the share group).
//
// Frames are handed on by pointer; exactly one receiver (the final owner) deletes the object.
// The pixels themselves are immutable and reference counted, so a receiver that wants to keep
// them takes a reference to the buffer instead of copying.
class VELRECORDER_CORE_EXPORT FrameData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSize size READ size WRITE setSize NOTIFY sizeChanged FINAL)
    Q_PROPERTY(QRect geometry READ geometry WRITE setGeometry NOTIFY geometryChanged FINAL)
    Q_PROPERTY(qlonglong timestampMs READ timestampMs WRITE setTimestampMs NOTIFY timestampMsChanged FINAL)
    Q_PROPERTY(SourceType sourceType READ sourceType WRITE setSourceType NOTIFY sourceTypeChanged FINAL)
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged FINAL)
    Q_PROPERTY(TextureFormat textureFormat READ textureFormat WRITE setTextureFormat NOTIFY textureFormatChanged FINAL)

public:
    enum SourceType {
        SourceType_Screen = 0,
        SourceType_Camera = 1,
        SourceType_Image = 2,
        SourceType_Text = 3,
    };
    Q_ENUM(SourceType)

    enum TextureFormat {
        TextureFormat_RGBA8 = 0,
        TextureFormat_BGRA8 = 1,
        TextureFormat_NV12 = 2,
        TextureFormat_NV21 = 3,
        TextureFormat_RGB10A2 = 4,
        TextureFormat_RGBA16F = 5,
    };
    Q_ENUM(TextureFormat)

    explicit FrameData(QObject *parent = nullptr);
    ~FrameData() override;

    QSize size() const { return m_size; }
    void setSize(const QSize &size);
    QRect geometry() const { return m_geometry; }
    void setGeometry(const QRect &geometry);
    qlonglong timestampMs() const { return m_timestampMs; }
    void setTimestampMs(qlonglong timestampMs);
    // When the pixels were read, on CLOCK_MONOTONIC in nanoseconds; 0 when the source does not say.
    qint64 captureTimeNs() const { return m_captureTimeNs; }
    void setCaptureTimeNs(qint64 ns) { m_captureTimeNs = ns; }
    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType sourceType);
    QString layerId() const { return m_layerId; }
    void setLayerId(const QString &layerId);
    TextureFormat textureFormat() const { return m_textureFormat; }
    void setTextureFormat(TextureFormat textureFormat);

    // The native handle of the pixels (a buffer address or a GL texture name as a pointer). It
    // adds no reference and is valid while the frame lives.
    virtual void *nativeTexture() const = 0;
    // A short tag naming where the pixels are: "cpu" or "gl".
    virtual QString platform() const = 0;

signals:
    void sizeChanged();
    void geometryChanged();
    void timestampMsChanged();
    void sourceTypeChanged();
    void layerIdChanged();
    void textureFormatChanged();

private:
    QSize m_size;
    QRect m_geometry;
    qlonglong m_timestampMs = 0;
    qint64 m_captureTimeNs = 0;
    SourceType m_sourceType = SourceType_Screen;
    QString m_layerId;
    TextureFormat m_textureFormat = TextureFormat_BGRA8;
};
