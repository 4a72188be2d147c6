// Collects the blocks of a capture on the capture thread itself, with the wall clock at which
// each one was emitted and, when asked, the run-queue wait of the sound's way to us by then.
#pragma once

#include "RunQueueWait.h"

#include "audio/AudioCapture.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

class BlockCollector
{
public:
    explicit BlockCollector(AudioCapture *capture, bool traceWaits = false)
    {
        QObject::connect(capture, &AudioCapture::audioCaptured, capture, [this, traceWaits](const AudioData &block) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const qint64 waited = traceWaits ? m_chain.nowNs() : 0;
            QMutexLocker lock(&m_mutex);
            m_blocks.append(block);
            m_emittedAt.append(now);
            m_waitNs.append(waited);
        }, Qt::DirectConnection);
    }

    QList<AudioData> blocks() const
    {
        QMutexLocker lock(&m_mutex);
        return m_blocks;
    }
    QList<qint64> emittedAt() const
    {
        QMutexLocker lock(&m_mutex);
        return m_emittedAt;
    }
    // The run-queue wait (ns) counted when each block was emitted; zeros unless traced.
    QList<qint64> waitNs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_waitNs;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_blocks.clear();
        m_emittedAt.clear();
        m_waitNs.clear();
    }
    qint64 frames() const
    {
        QMutexLocker lock(&m_mutex);
        qint64 total = 0;
        for (const AudioData &block : m_blocks)
            total += block.frameCount;
        return total;
    }

private:
    mutable QMutex m_mutex;
    QList<AudioData> m_blocks;
    QList<qint64> m_emittedAt;
    QList<qint64> m_waitNs;
    RunQueueWait::Chain m_chain;  // capture thread only
};
