#pragma once

// Frames, clocks and read-back helpers shared by the recording-road tests.
#include "../encoders/MediaProbe.h"
#include "../encoders/TestFrames.h"

#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

#include <atomic>
#include <functional>

namespace RecordTest {

// A frame that counts its own deletions, so a test sees that every frame handed to a receiver
// is released exactly once.
class CountingFrame : public CpuFrameData
{
public:
    CountingFrame(std::shared_ptr<const FrameBuffer> buffer, std::atomic<int> *deleted)
        : CpuFrameData(std::move(buffer))
        , m_deleted(deleted)
    {
    }
    ~CountingFrame() override { ++*m_deleted; }

private:
    std::atomic<int> *m_deleted;
};

// A painted BGRA frame of `size` from the pool; the caller deletes it.
inline CpuFrameData *makeFrame(FrameBufferPool &pool, const QSize &size, int index)
{
    std::shared_ptr<FrameBuffer> buffer = TestFrames::acquire(pool, size);
    TestFrames::paint(buffer.get(), index);
    return new CpuFrameData(std::move(buffer));
}

// Waits (processing events) until `clock` reaches `ms` or `timeoutMs` passes.
inline bool waitForClock(const std::function<qint64()> &clock, qint64 ms, int timeoutMs = 10000)
{
    QElapsedTimer guard;
    guard.start();
    while (clock() < ms) {
        if (guard.elapsed() > timeoutMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

using MediaProbe::streamEnd;

// Presentation times in seconds of the video packets, in order of time.
inline QList<double> videoPacketTimes(const QString &path)
{
    const QJsonArray packets = MediaProbe::probe(path, QStringLiteral("v"), QStringLiteral("packet=pts_time"))
                                   .value(QStringLiteral("packets")).toArray();
    QList<double> times;
    for (const QJsonValue &packet : packets)
        times << packet.toObject().value(QStringLiteral("pts_time")).toString().toDouble();
    std::sort(times.begin(), times.end());
    return times;
}

inline QSize videoSize(const QString &path)
{
    const QJsonObject stream = MediaProbe::probe(path, QStringLiteral("v"), QStringLiteral("stream=width,height"))
                                   .value(QStringLiteral("streams")).toArray().first().toObject();
    return QSize(stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt());
}

} // namespace RecordTest
