#pragma once

#include "velrecorder_core_global.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

// Changes the tempo of interleaved 16-bit audio without changing its pitch. At a tempo of 1 the
// samples are copied through untouched. The SoundTouch build of the system works on float
// samples, so the 16-bit samples are converted on the way in and out.
//
// No lock of its own: the owner keeps it to one thread at a time.
class VELRECORDER_CORE_EXPORT AudioStretch
{
public:
    AudioStretch();
    ~AudioStretch();
    AudioStretch(const AudioStretch &) = delete;
    AudioStretch &operator=(const AudioStretch &) = delete;

    void setSampleRate(int sampleRate);
    void setChannels(int channels);
    // Ignored when within 0.001 of the current tempo.
    void setTempo(double tempo);
    // Drops everything buffered, in SoundTouch and here (seeks).
    void clear();
    // Always writes exactly `outputFrames` frames (silence where nothing is ready yet) unless
    // the tempo is 1, where min(inputFrames, outputFrames) are copied and returned.
    int32_t process(int32_t inputFrames, const int16_t *input, int16_t *output, int32_t outputFrames);
    // Pushes out what SoundTouch still holds (end of a clip); read it with take().
    void flush();
    // Hands out up to `maxFrames` buffered frames; returns the number written.
    int32_t take(int16_t *output, int32_t maxFrames);
    // Puts frames in without taking any out (the export reads them with take()).
    void feed(int32_t inputFrames, const int16_t *input);
    // Stretched frames waiting in the output buffer.
    int32_t bufferedFrames() const;
    // How far the sound coming out lags the sound that went in, in output frames: what
    // SoundTouch holds unprocessed (at the tempo) and what waits to be taken.
    int32_t delayFrames() const;

    double tempo() const { return m_tempo; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    int sampleFormat = 1;  // FFmpeg code, kept for the owner; processing is always 16-bit

private:
    void receiveAll();
    void compact();

    std::unique_ptr<soundtouch::SoundTouch> m_soundTouch;
    double m_tempo = 1.0;
    int m_channels = 2;
    int m_sampleRate = 44100;
    bool m_ready = false;
    std::vector<int16_t> m_output;
    uint64_t m_readPosition = 0;  // in samples, not frames
    std::vector<float> m_scratch;
};
