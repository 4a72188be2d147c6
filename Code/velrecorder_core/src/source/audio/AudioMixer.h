#pragma once

#include "audio/AudioFormat.h"
#include "velrecorder_core_global.h"

#include <QByteArray>
#include <QList>

// Sums several PCM sources of one format into one stream. Each source has a buffer of bytes not
// yet mixed and an active flag (set by its first block). A round takes n bytes, the smallest
// non-empty active buffer capped at one chunk, from every active buffer that holds them, so a
// source that has nothing right now never holds back the others. Sums saturate.
class VELRECORDER_CORE_EXPORT AudioMixer
{
public:
    static constexpr int kChunkMs = 20;
    // A source may lag this far behind before its oldest bytes are dropped.
    static constexpr int kMaxBufferMs = 2000;

    explicit AudioMixer(const AudioFormat &format = AudioFormat());

    AudioFormat format() const { return m_format; }
    void setFormat(const AudioFormat &format);

    // `count` empty, inactive sources.
    void reset(int count);
    void clear() { reset(0); }
    // One more empty, inactive source; returns its index.
    int addSource();
    int sourceCount() const { return int(m_buffers.size()); }

    // Ignored for an unknown source index. Keeps at most kMaxBufferMs per source.
    void append(int source, const QByteArray &bytes);

    qsizetype chunkBytes() const;
    bool hasFullChunk() const;
    // One round; empty when there is nothing to mix.
    QByteArray mixOnce();
    // Every round while some source holds a full chunk.
    QList<QByteArray> mixAvailable();
    // Every round until no source holds anything.
    QList<QByteArray> flush();

    bool isActive(int source) const;
    qsizetype bufferedBytes(int source) const;
    // The largest buffer: how far the mix lags behind its fullest source.
    qsizetype backlogBytes() const;
    qint64 droppedBytes() const { return m_droppedBytes; }

private:
    struct Source
    {
        QByteArray pending;
        bool active = false;
    };

    AudioFormat m_format;
    QList<Source> m_buffers;
    qint64 m_droppedBytes = 0;
};
