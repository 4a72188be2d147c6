#pragma once

#include "velrecorder_core_global.h"

#include <cstdint>
#include <functional>
#include <memory>

struct ma_device;
struct ma_context;

// Fills `frameCount` frames of the device format at `output`; runs on the audio device's thread.
using AudioDataCallback = std::function<void(void *output, uint32_t frameCount)>;

enum class AudioPlayerBackend {
    PulseAudio,  // the desktop's sound server (also PipeWire's pulse server)
    Null,        // no device: the callback is still pulled at the device's pace
};

struct AudioPlayerConfig
{
    int sampleFormat = 1;  // FFmpeg sample-format code
    int channels = 2;
    int sampleRate = 48000;
    AudioDataCallback callback;
    AudioPlayerBackend backend = AudioPlayerBackend::PulseAudio;
};

// One playback device on the default output that pulls every buffer from a callback. init()
// sets the device up without starting it; start() runs it. Destruction stops the device first,
// so no callback runs afterwards.
class VELRECORDER_CORE_EXPORT AudioPlayer
{
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer &) = delete;
    AudioPlayer &operator=(const AudioPlayer &) = delete;

    bool init(const AudioPlayerConfig &config);
    bool start();
    void stop();

    int sampleFormat() const { return m_sampleFormat; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    // The device's period in frames, as the back-end granted it (0 before init).
    uint32_t periodFrames() const;
    // miniaudio's format of the device (ma_format), as opened.
    int deviceFormat() const;
    // How long sound handed to the device now takes to be heard (µs), as the sound server last
    // said; -1 while it has not said (or for the null back-end). Device thread only, inside the
    // callback: it also asks the server for the next figure.
    int64_t serverLatencyUs();
    ma_device *device() const { return m_device.get(); }

    static void dataCallback(ma_device *device, void *output, const void *input, uint32_t frameCount);

private:
    void uninit();

    int m_sampleFormat = -1;
    int m_channels = 0;
    int m_sampleRate = 0;
    AudioDataCallback m_callback;
    std::unique_ptr<ma_context> m_context;
    std::unique_ptr<ma_device> m_device;
    bool m_deviceReady = false;
    void *m_timingRequest = nullptr; // pa_operation of the server figure on its way
};
