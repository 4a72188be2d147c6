#pragma once

#include <QString>

#include <atomic>
#include <vector>

// Decodes the first audio stream of any file FFmpeg can open into 16 kHz mono float samples,
// the input whisper.cpp expects.
class AudioFileDecoder
{
public:
    enum class Outcome { Decoded, Failed, Cancelled };

    static constexpr int SampleRate = 16000;
    // A damaged container can claim any duration; beyond this the buffer grows as samples arrive.
    static constexpr qint64 MaxReservedSamples = qint64(10) * 60 * SampleRate;

    // cancelRequested, when given, is polled after every packet read.
    explicit AudioFileDecoder(const std::atomic<bool> *cancelRequested = nullptr);

    // Appends the decoded samples to samples. On failure or cancellation errorText() says why.
    Outcome decode(const QString &path, std::vector<float> &samples);
    QString errorText() const { return m_errorText; }

    // Samples to reserve up front for a container duration in microseconds.
    static qint64 reservedSampleCount(qint64 durationUs);

private:
    const std::atomic<bool> *m_cancelRequested;
    QString m_errorText;
};
