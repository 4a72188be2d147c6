#pragma once

#include "audio/AudioFormat.h"

#include <QByteArray>
#include <QString>

// Settings of one audio file of a recording; the session passes 48000, 2, 192000, AAC.
struct AudioEncoderConfig
{
    int sampleRate = 48000;
    int channels = 2;
    int bitRate = 192000;
    QString outputPath;  // its extension chooses the container (".m4a")
    bool useAac = true;  // AAC, else MP3
};

// One queued block: interleaved PCM in one of the sample formats the encoder reads.
struct AudioFrameData
{
    QByteArray data;
    qint64 captureTimestamp = 0;  // of the AudioData it came from, passed on by frameEncoded
    qint64 pushTimestamp = 0;     // given to pushAudio; kept, not used for encoding
    int sampleCount = 0;          // samples per channel
    AudioFormat format;           // never non-interleaved
};
