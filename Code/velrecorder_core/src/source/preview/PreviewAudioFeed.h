#pragma once

#include "velrecorder_core_global.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AudioDecoder;
class AudioStretch;

// Fills the preview's output periods (16-bit interleaved) from the system-audio and microphone
// decoders: pulls the source frames a period needs at the clip's speed, mixes the unmuted
// sources with saturation and changes the tempo through an AudioStretch.
//
// Each source is read at its own place in time, kept from the frames' time stamps: sound not
// decoded yet when its period comes is played as silence and dropped when it arrives, and
// frames from before a seek that the decoder has not flushed yet are not played twice. Either
// would otherwise leave the sound behind the picture for good.
//
// Runs on the audio device's thread only. The one thing other threads may do is tell it of a
// seek; the request is served at the start of the next period, so the stretcher and the places
// are never touched by two threads.
class VELRECORDER_CORE_EXPORT PreviewAudioFeed
{
public:
    PreviewAudioFeed(int sampleRate, int channels);
    ~PreviewAudioFeed();
    PreviewAudioFeed(const PreviewAudioFeed &) = delete;
    PreviewAudioFeed &operator=(const PreviewAudioFeed &) = delete;

    struct Sources
    {
        AudioDecoder *system = nullptr;
        AudioDecoder *microphone = nullptr;
        bool muteSystem = false;
        bool muteMicrophone = false;
    };

    void fill(int16_t *output, uint32_t frameCount, double speed, const Sources &sources);
    // Drops the next `sourceFrames` of both sources, decoded or not yet, keeping them in step.
    void skip(uint32_t sourceFrames, const Sources &sources);
    // Any thread: the sources were sought to `sourceMs`. Before the next period the stretcher's
    // queued sound and the carried fraction are dropped, and both sources are read from there.
    void requestSeek(int64_t sourceMs)
    {
        m_seekTargetMs.store(sourceMs);
        m_seekRequested.store(true);
    }

    // Source frames a period of `frameCount` output frames takes at `speed`; the fraction left
    // over is carried to the next period, so the count over many periods is exact.
    uint32_t sourceFramesFor(uint32_t frameCount, double speed);

    // Fills `frames` sample frames with the decoder's sound from `*position` (sample frames at
    // `sampleRate`; -1: wherever its queue starts) on, and moves `*position` on by `frames`.
    // Decoded sound from before the place is dropped; what is not decoded yet stays silence
    // (the buffer's content). Returns the frames copied.
    static uint32_t pullDecodedAudio(int16_t *buffer, uint32_t frames, int channels, int sampleRate,
                                     AudioDecoder *decoder, int64_t *position);
    static void mixSaturating(int16_t *into, const int16_t *add, size_t samples);

    // Source sample frames taken from each decoder so far (tests and statistics).
    int64_t pulledSystemFrames() const { return m_pulledSystem.load(); }
    int64_t pulledMicrophoneFrames() const { return m_pulledMicrophone.load(); }
    // Source sample frames the periods so far asked for (whether decoded yet or not).
    int64_t requestedSourceFrames() const { return m_requested.load(); }
    bool hasStretch() const { return m_stretch != nullptr; }
    // How much later than the sources the stretcher's sound comes out (0 at speed 1).
    int64_t stretchDelayUs() const { return m_stretchDelayUs.load(); }

private:
    int m_sampleRate;
    int m_channels;
    double m_carry = 0.0;
    std::unique_ptr<AudioStretch> m_stretch;
    std::vector<int16_t> m_system;
    std::vector<int16_t> m_microphone;
    int64_t m_systemPosition = -1;
    int64_t m_microphonePosition = -1;
    std::atomic<bool> m_seekRequested { false };
    std::atomic<int64_t> m_seekTargetMs { 0 };
    std::atomic<int64_t> m_pulledSystem { 0 };
    std::atomic<int64_t> m_pulledMicrophone { 0 };
    std::atomic<int64_t> m_requested { 0 };
    std::atomic<int64_t> m_stretchDelayUs { 0 };
};
