#pragma once

// Screen-like BGRA test frames with known colour patches.
#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"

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
