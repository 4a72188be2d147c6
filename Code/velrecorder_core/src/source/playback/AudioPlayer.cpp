/*
 * Plays audio through miniaudio, on PulseAudio or on its null backend, pulling samples from a
 * callback supplied in the configuration. `init` builds a context and then a device on it, `start`
 * and `stop` control that device, and `uninit` takes both down in reverse. `m_deviceReady` records
 * that the device was initialised and guards the calls that touch it. While playing, miniaudio
 * calls `dataCallback`, which forwards to the configured callback.
 */
#include "playback/AudioPlayer.h"

#include <QDebug>

#include <miniaudio.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    uninit();
    m_callback = nullptr;
}

// Can be repeated, and copes with a partly finished `init`. The device goes first: that ends the
// callbacks, and it runs on the context, which must outlive it.
void AudioPlayer::uninit()
{
    if (m_deviceReady) {
        ma_device_uninit(m_device.get());  // stops it first
        m_deviceReady = false;
    }
    if (m_timingRequest) {
        pa_operation_unref(static_cast<pa_operation *>(m_timingRequest));
        m_timingRequest = nullptr;
    }
    if (m_context) {
        ma_context_uninit(m_context.get());
        m_context.reset();
    }
    m_device.reset();
}

bool AudioPlayer::init(const AudioPlayerConfig &config)
{
    // An earlier device is stopped before the callback and format fields it may be using are
    // replaced.
    uninit();
    m_sampleFormat = config.sampleFormat;
    m_channels = config.channels;
    m_sampleRate = config.sampleRate;
    m_callback = config.callback;

    ma_device_config deviceConfig = ma_device_config_init(ma_device_type_playback);
    switch (config.sampleFormat) {
    case AV_SAMPLE_FMT_U8: deviceConfig.playback.format = ma_format_u8; break;
    case AV_SAMPLE_FMT_S16: deviceConfig.playback.format = ma_format_s16; break;
    case AV_SAMPLE_FMT_S32: deviceConfig.playback.format = ma_format_s32; break;
    case AV_SAMPLE_FMT_FLT: deviceConfig.playback.format = ma_format_f32; break;
    case AV_SAMPLE_FMT_FLTP:
        qWarning() << "[Audio] FLTP(planar) 不完全支持，可能失真，建议用 FLT/S16";
        deviceConfig.playback.format = ma_format_f32;
        break;
    default: {
        const char *name = av_get_sample_fmt_name(AVSampleFormat(config.sampleFormat));
        qCritical() << "[Audio] 不支持的采样格式:" << (name ? name : "unknown");
        deviceConfig.playback.format = ma_format_unknown;
        break;
    }
    }
    // A negative value cast to unsigned would become huge; clamped to 0, it asks miniaudio for the
    // device's own setting.
    deviceConfig.playback.channels = ma_uint32(qMax(0, config.channels));
    deviceConfig.sampleRate = ma_uint32(qMax(0, config.sampleRate));
    deviceConfig.dataCallback = &AudioPlayer::dataCallback;
    deviceConfig.pUserData = this;

    // With a single backend listed, miniaudio has nothing to fall back on, so initialisation fails
    // if that one is unavailable.
    const ma_backend backends[] = {config.backend == AudioPlayerBackend::Null ? ma_backend_null
                                                                                : ma_backend_pulseaudio};
    m_context = std::make_unique<ma_context>();
    if (ma_context_init(backends, 1, nullptr, m_context.get()) != MA_SUCCESS) {
        m_context.reset();
        qCritical() << "ma_device_init fail";
        return false;
    }
    m_device = std::make_unique<ma_device>();
    if (ma_device_init(m_context.get(), &deviceConfig, m_device.get()) != MA_SUCCESS) {
        // The device never came up, so it is dropped here and `uninit` has only the context left
        // to release.
        m_device.reset();
        qCritical() << "ma_device_init fail";
        uninit();
        return false;
    }
    m_deviceReady = true;
    return true;
}

bool AudioPlayer::start()
{
    if (!m_deviceReady)
        return false;
    if (ma_device_start(m_device.get()) != MA_SUCCESS) {
        qWarning() << "ma_device_start fail";
        return false;
    }
    return true;
}

void AudioPlayer::stop()
{
    if (m_deviceReady)
        ma_device_stop(m_device.get());
}

// Counted at the device's internal rate, which may differ from the configured one; 0 without a
// device.
uint32_t AudioPlayer::periodFrames() const
{
    return m_deviceReady ? m_device->playback.internalPeriodSizeInFrames : 0;
}

// The result is a miniaudio format value, not an FFmpeg sample format.
int AudioPlayer::deviceFormat() const
{
    return m_deviceReady ? int(m_device->playback.format) : int(ma_format_unknown);
}

// Returns microseconds, or -1 when no figure is available. Each call reads the latest timing
// already received and does not wait for the request it may send, so early calls can return -1.
int64_t AudioPlayer::serverLatencyUs()
{
    if (!m_deviceReady || m_context->backend != ma_backend_pulseaudio)
        return -1;
    // The stream belongs to miniaudio's main loop, which runs this callback: calls on it from
    // here need no lock.
    auto *stream = static_cast<pa_stream *>(m_device->pulse.pStreamPlayback);
    if (!stream)
        return -1;
    auto *pending = static_cast<pa_operation *>(m_timingRequest);
    // A finished request is released before a new one is sent, keeping at most one outstanding.
    if (pending && pa_operation_get_state(pending) != PA_OPERATION_RUNNING) {
        pa_operation_unref(pending);
        pending = nullptr;
    }
    if (!pending)
        pending = pa_stream_update_timing_info(stream, nullptr, nullptr);
    m_timingRequest = pending;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0)
        return -1;
    // PulseAudio reports the size and the sign separately; a negative latency is given as 0.
    return negative ? 0 : int64_t(latency);
}

void AudioPlayer::dataCallback(ma_device *device, void *output, const void *, uint32_t frameCount)
{
    auto *player = static_cast<AudioPlayer *>(device->pUserData);
    if (player && player->m_callback)
        player->m_callback(output, frameCount);
}
