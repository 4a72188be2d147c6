/*
 * Turns the queues of two decoders into one device period of sound. Each fill() serves a waiting
 * seek, works out how many source frames the period takes, pulls that many from both decoders into
 * zeroed buffers, mixes them in place, then copies the mix out at speed 1 or stretches it to the
 * period's length. The place of a source that has a decoder moves on by the frames asked for, not
 * by those found, so late sound cannot shift what follows.
 */
#include "PreviewAudioFeed.h"

#include "playback/AudioDecoder.h"
#include "playback/AudioStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

PreviewAudioFeed::PreviewAudioFeed(int sampleRate, int channels)
    : m_sampleRate(sampleRate)
    , m_channels(std::max(1, channels))
{
}

PreviewAudioFeed::~PreviewAudioFeed() = default;

uint32_t PreviewAudioFeed::sourceFramesFor(uint32_t frameCount, double speed)
{
    if (speed == 1.0) {
        m_carry = 0.0;
        return frameCount;
    }
    // 441 frames at speed 1.25 need 551.25: three periods take 551 while the carry grows to 0.75,
    // then the fourth takes 552 and the carry is 0 again.
    const double exact = double(frameCount) * speed + m_carry;
    const double whole = std::floor(exact);
    m_carry = exact - whole;
    return uint32_t(std::max(0.0, whole));
}

void PreviewAudioFeed::fill(int16_t *output, uint32_t frameCount, double speed, const Sources &sources)
{
    // The exchange clears the flag before the target is read, so a seek requested from here on
    // raises it again and is served next period.
    if (m_seekRequested.exchange(false)) {
        if (m_stretch)
            m_stretch->clear();
        m_carry = 0.0;
        const int64_t at = int64_t(std::llround(double(m_seekTargetMs.load()) * m_sampleRate / 1000.0));
        m_systemPosition = at;
        m_microphonePosition = at;
    }
    const uint32_t inFrames = sourceFramesFor(frameCount, speed);
    m_requested += inFrames;
    const size_t samples = size_t(inFrames) * size_t(m_channels);
    // The pull writes only where it finds sound, so these zeros are what plays in the gaps.
    m_system.assign(samples, 0);
    m_microphone.assign(samples, 0);
    m_pulledSystem += pullDecodedAudio(m_system.data(), inFrames, m_channels, m_sampleRate, sources.system,
                                       &m_systemPosition);
    m_pulledMicrophone += pullDecodedAudio(m_microphone.data(), inFrames, m_channels, m_sampleRate,
                                           sources.microphone, &m_microphonePosition);

    // Both sources are always pulled, so a muted one keeps its place in time.
    std::vector<int16_t> &mix = m_system;
    // The result must end up in m_system, which mix refers to: a muted system source is swapped
    // for the microphone, and with only the microphone muted nothing needs doing.
    if (sources.muteSystem && sources.muteMicrophone)
        std::fill(mix.begin(), mix.end(), int16_t(0));
    else if (sources.muteSystem)
        mix.swap(m_microphone);
    else if (!sources.muteMicrophone)
        mixSaturating(mix.data(), m_microphone.data(), samples);

    const size_t outSamples = size_t(frameCount) * size_t(m_channels);
    if (speed == 1.0) {
        std::memcpy(output, mix.data(), std::min(samples, outSamples) * sizeof(int16_t));
        m_stretchDelayUs = 0;
        return;
    }
    if (!m_stretch) {
        m_stretch = std::make_unique<AudioStretch>();
        m_stretch->setSampleRate(m_sampleRate);
        m_stretch->setChannels(m_channels);
    }
    m_stretch->setTempo(speed);
    m_stretch->process(int32_t(inFrames), mix.data(), output, int32_t(frameCount));
    m_stretchDelayUs = int64_t(m_stretch->delayFrames()) * 1000000 / m_sampleRate;
}

void PreviewAudioFeed::skip(uint32_t sourceFrames, const Sources &sources)
{
    const size_t samples = size_t(sourceFrames) * size_t(m_channels);
    m_system.assign(samples, 0);
    // The buffer is only scratch here; the second pull may overwrite the first because neither is
    // heard.
    pullDecodedAudio(m_system.data(), sourceFrames, m_channels, m_sampleRate, sources.system, &m_systemPosition);
    pullDecodedAudio(m_system.data(), sourceFrames, m_channels, m_sampleRate, sources.microphone,
                     &m_microphonePosition);
}

uint32_t PreviewAudioFeed::pullDecodedAudio(int16_t *buffer, uint32_t frames, int channels, int sampleRate,
                                            AudioDecoder *decoder, int64_t *position)
{
    if (!decoder || frames == 0)
        return 0;
    const size_t frameBytes = size_t(channels) * sizeof(int16_t);
    // Time stamps in a coarse time base, or a resampler's, are off by a little: only a
    // difference beyond that is sound out of place.
    const int64_t tolerance = std::max(1, sampleRate / 500);
    const AVRational timeBase = decoder->timeBase();
    auto *out = reinterpret_cast<uint8_t *>(buffer);
    int64_t at = *position; // the source place of out[filled]
    uint32_t filled = 0; // output frames done, copied or left silent
    uint32_t copied = 0;
    FrameWrapper current;
    {
        std::lock_guard<std::mutex> guard(decoder->lock);
        current = decoder->frames.front();
    }
    while (filled < frames && !current.isEmpty()) {
        AVFrame *f = current.frame.get();
        // A frame without a time stamp counts as starting at the current place, so it causes
        // neither a drop nor a gap.
        int64_t frameStart = at;
        if (f->pts != AV_NOPTS_VALUE)
            frameStart = av_rescale_q(f->pts, timeBase, AVRational { 1, sampleRate });
        if (at < 0)
            at = frameStart;
        // Before the place (not yet flushed after a seek, or arrived too late): dropped.
        int64_t drop = frameStart < at - tolerance ? std::min<int64_t>(at - frameStart, f->nb_samples) : 0;
        // After it (the decoder not there yet, or a hole in the stream): silence until then.
        if (frameStart > at + tolerance) {
            // With the place at 1000, a frame starting at 1200 and 480 frames wanted, 200 stay
            // silent and 280 are left to copy.
            const uint32_t gap = uint32_t(std::min<int64_t>(frameStart - at, frames - filled));
            filled += gap;
            at += gap;
            if (filled == frames)
                break;
        }
        // At 48000 Hz with the place at 5000, a frame of 1024 samples starting at 4500 drops 500
        // and gives 480 to a 480-frame period. The 44 left then start at 5480, which is also the
        // new place. A frame wholly before the place gives nothing and is released.
        const uint32_t take = uint32_t(std::min<int64_t>(frames - filled, std::max<int64_t>(0, f->nb_samples - drop)));
        if (take > 0)
            std::memcpy(out + size_t(filled) * frameBytes, f->data[0] + size_t(drop) * frameBytes, size_t(take) * frameBytes);
        // What was used leaves the frame itself, so the next period continues there.
        const int64_t used = drop + take;
        f->data[0] += size_t(used) * frameBytes;
        f->nb_samples -= int(used);
        if (f->pts != AV_NOPTS_VALUE)
            f->pts += av_rescale_q(used, AVRational { 1, sampleRate }, timeBase);
        filled += take;
        copied += take;
        at += take;
        // Samples can only be left over when the period is full; the frame then stays at the head
        // of the queue for the next call.
        if (f->nb_samples > 0)
            break;
        decoder->releaseFrame(current);
        std::lock_guard<std::mutex> guard(decoder->lock);
        current = decoder->frames.front();
    }
    // Whatever was not decoded in time stays silent: the place moves on all the same.
    *position = at < 0 ? -1 : at + (frames - filled);
    return copied;
}

void PreviewAudioFeed::mixSaturating(int16_t *into, const int16_t *add, size_t samples)
{
    // The sum is made in 32 bits, so 30000 + 10000 is clamped to 32767 instead of wrapping.
    for (size_t i = 0; i < samples; ++i)
        into[i] = int16_t(std::clamp(int32_t(into[i]) + int32_t(add[i]), -32768, 32767));
}
