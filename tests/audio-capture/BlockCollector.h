// Collects the blocks of a capture on the capture thread itself, with the wall clock at which
// each one was emitted.
#pragma once

#include "audio/AudioCapture.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

class BlockCollector
{
public:
    explicit BlockCollector(AudioCapture *capture)
    {
        QObject::connect(capture, &AudioCapture::audioCaptured, capture, [this](const AudioData &block) {
            QMutexLocker lock(&m_mutex);
            m_blocks.append(block);
            m_emittedAt.append(QDateTime::currentMSecsSinceEpoch());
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
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_blocks.clear();
        m_emittedAt.clear();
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
};
