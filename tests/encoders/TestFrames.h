#pragma once

// Screen-like BGRA test frames with known colour patches.
#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"
#include "media/VideoEncoderConfig.h"

#include <QColor>
#include <QThread>

#include <memory>

namespace TestFrames {

// Eight patches in a 4 x 2 grid covering the frame.
inline const QList<QColor> &patchColours()
{
    static const QList<QColor> colours = {QColor(200, 30, 40),  QColor(30, 180, 60),   QColor(40, 60, 200),
                                          QColor(235, 235, 235), QColor(16, 16, 16),   QColor(220, 200, 40),
                                          QColor(40, 200, 210),  QColor(128, 128, 128)};
    return colours;
}

inline QRect patchRect(int index, const QSize &size)
{
    const int w = size.width() / 4, h = size.height() / 2;
    return QRect((index % 4) * w, (index / 4) * h, w, h);
}

// The patches, then a marker strip whose position moves with `frameIndex`, so consecutive frames
// differ. The patches are rendered once and copied.
inline void paint(FrameBuffer *buffer, int frameIndex)
{
    const QSize size = buffer->size();
    const int stride = buffer->stride(0);
    static QByteArray pattern;
    static QSize patternSize;
    if (patternSize != size || pattern.size() != qsizetype(stride) * size.height()) {
        pattern = QByteArray(qsizetype(stride) * size.height(), '\0');
        for (int p = 0; p < 8; ++p) {
            const QRect r = patchRect(p, size);
            const QColor &c = patchColours().at(p);
            for (int y = r.top(); y <= r.bottom(); ++y) {
                uint8_t *row = reinterpret_cast<uint8_t *>(pattern.data()) + qsizetype(y) * stride;
                for (int x = r.left(); x <= r.right(); ++x) {
                    row[x * 4] = uint8_t(c.blue());
                    row[x * 4 + 1] = uint8_t(c.green());
                    row[x * 4 + 2] = uint8_t(c.red());
                    row[x * 4 + 3] = 255;
                }
            }
        }
        patternSize = size;
    }
    memcpy(buffer->data(0), pattern.constData(), size_t(pattern.size()));
    const int x0 = (frameIndex * 8) % qMax(1, size.width() - 64);
    for (int y = 0; y < qMin(16, size.height()); ++y)
        memset(buffer->data(0) + qsizetype(y) * stride + x0 * 4, 255, 64 * 4);
}

// Decoded BT.709 limited-range YUV back to full-range RGB, the reference conversion.
inline QColor yuvToRgb(double y, double u, double v)
{
    const double luma = (y - 16.0) / 219.0, cb = (u - 128.0) / 224.0, cr = (v - 128.0) / 224.0;
    auto clamp = [](double value) { return qBound(0, qRound(value * 255.0), 255); };
    return QColor(clamp(luma + 1.5748 * cr), clamp(luma - 0.187324 * cb - 0.468124 * cr), clamp(luma + 1.8556 * cb));
}

// Compares the patches of a decoded yuv420p picture (16 x 16 pixels around each centre) with
// the source colours; empty when all are within `tolerance`, else what differs.
inline QString patchMismatch(const QByteArray &yuv, const QSize &size, int tolerance)
{
    if (yuv.size() != size.width() * size.height() * 3 / 2)
        return QStringLiteral("decoded %1 bytes").arg(yuv.size());
    const auto *yPlane = reinterpret_cast<const uint8_t *>(yuv.constData());
    const uint8_t *uPlane = yPlane + size.width() * size.height();
    const uint8_t *vPlane = uPlane + size.width() * size.height() / 4;
    QString mismatch;
    for (int p = 0; p < 8; ++p) {
        const QPoint c = patchRect(p, size).center();
        double y = 0, u = 0, v = 0;
        for (int dy = -8; dy < 8; ++dy)
            for (int dx = -8; dx < 8; ++dx) {
                const int px = c.x() + dx, py = c.y() + dy;
                y += yPlane[py * size.width() + px];
                u += uPlane[(py / 2) * (size.width() / 2) + px / 2];
                v += vPlane[(py / 2) * (size.width() / 2) + px / 2];
            }
        const QColor decoded = yuvToRgb(y / 256, u / 256, v / 256);
        const QColor source = patchColours().at(p);
        if (qAbs(decoded.red() - source.red()) > tolerance || qAbs(decoded.green() - source.green()) > tolerance
            || qAbs(decoded.blue() - source.blue()) > tolerance)
            mismatch += QStringLiteral("patch %1: source %2 decoded %3; ").arg(p).arg(source.name(), decoded.name());
    }
    return mismatch;
}

// A libx264 recording of `size` into `path`.
inline VideoEncoderConfig softwareConfig(const QString &path, const QSize &size = QSize(1920, 1080))
{
    VideoEncoderConfig config;
    config.width = size.width();
    config.height = size.height();
    config.outputPath = path;
    config.useHardware = false;
    config.source = QStringLiteral("test");
    return config;
}

// Waits for a free pooled buffer: the encoder hands buffers back as it converts them.
inline std::shared_ptr<FrameBuffer> acquire(FrameBufferPool &pool, const QSize &size)
{
    for (;;) {
        if (auto buffer = pool.acquire(FrameData::TextureFormat_BGRA8, size))
            return buffer;
        QThread::msleep(1);
    }
}

} // namespace TestFrames
