/*
 * Stretches 16-bit interleaved audio in time by passing it through SoundTouch as floats and
 * collecting the result in m_output. feed() converts and pushes samples in, receiveAll() at once
 * moves whatever is finished into m_output, and take() copies frames out from m_readPosition on.
 * process() joins both ends for a caller that needs a fixed number of frames per call, while
 * feed(), flush() and take() serve one that reads at its own pace. Input and output share
 * m_scratch, so its content lasts only within a step.
 */
#include "playback/AudioStretch.h"

#include <QDebug>

#include <SoundTouch.h>

#include <algorithm>
#include <type_traits>
#include <cmath>
#include <cstring>

namespace {
constexpr int kReceiveBlockFrames = 8192;
// Debian builds SoundTouch for float samples; the conversions below rely on it.
static_assert(std::is_same_v<soundtouch::SAMPLETYPE, float>, "SoundTouch float build expected");
}

AudioStretch::AudioStretch()
    : m_soundTouch(std::make_unique<soundtouch::SoundTouch>())
{
    qDebug() << "AudioStretch: SoundTouch SAMPLETYPE size =" << int(sizeof(soundtouch::SAMPLETYPE))
             << ", mode =" << (sizeof(soundtouch::SAMPLETYPE) == 2 ? "INTEGER (16-bit)" : "FLOAT (converted from 16-bit)");
    m_soundTouch->setSampleRate(uint(m_sampleRate));
    m_soundTouch->setChannels(uint(m_channels));
    m_soundTouch->setTempo(1.0);
    m_soundTouch->setPitch(1.0);
    m_soundTouch->setRate(1.0);
    m_soundTouch->setSetting(SETTING_USE_AA_FILTER, 1);
    m_soundTouch->setSetting(SETTING_USE_QUICKSEEK, 0);
    m_soundTouch->setSetting(SETTING_SEQUENCE_MS, 40);
    m_soundTouch->setSetting(SETTING_SEEKWINDOW_MS, 15);
    m_soundTouch->setSetting(SETTING_OVERLAP_MS, 8);
    m_ready = true;
}

AudioStretch::~AudioStretch() = default;

void AudioStretch::setSampleRate(int sampleRate)
{
    if (sampleRate == m_sampleRate || sampleRate <= 0)
        return;
    // The rate is stored even when SoundTouch is not ready. Unlike a channel change, it leaves
    // buffered samples in place, as their interleave stays valid.
    m_sampleRate = sampleRate;
    if (m_ready)
        m_soundTouch->setSampleRate(uint(sampleRate));
}

void AudioStretch::setChannels(int channels)
{
    if (channels == m_channels || channels <= 0)
        return;
    // Samples buffered for the old layout would be read with the wrong interleave.
    clear();
    m_channels = channels;
    if (m_ready)
        m_soundTouch->setChannels(uint(channels));
}

void AudioStretch::setTempo(double tempo)
{
    // The reference is the last tempo applied, so small steps add up until they pass the
    // threshold: from 1.0, 1.0005 is ignored and 1.002 is taken.
    if (std::abs(tempo - m_tempo) < 0.001 || tempo <= 0.0)
        return;
    m_tempo = tempo;
    if (m_ready)
        m_soundTouch->setTempo(tempo);
}

void AudioStretch::clear()
{
    if (m_soundTouch)
        m_soundTouch->clear();
    m_output.clear();
    m_readPosition = 0;
}

void AudioStretch::feed(int32_t inputFrames, const int16_t *input)
{
    if (!m_soundTouch || !m_ready || inputFrames <= 0 || !input)
        return;
    const size_t samples = size_t(inputFrames) * size_t(m_channels);
    // At least one receive block in size, because receiveAll() reuses this buffer for the output
    // right after.
    m_scratch.resize(std::max(samples, size_t(kReceiveBlockFrames) * size_t(m_channels)));
    // Maps the 16-bit range to -1.0 up to just under 1.0: -32768 becomes -1.0 and 16384 becomes
    // 0.5.
    for (size_t i = 0; i < samples; ++i)
        m_scratch[i] = float(input[i]) * (1.0f / 32768.0f);
    // SoundTouch counts frames here, not single samples; the channel count was set beforehand.
    m_soundTouch->putSamples(m_scratch.data(), uint(inputFrames));
    receiveAll();
}

void AudioStretch::receiveAll()
{
    m_scratch.resize(std::max(m_scratch.size(), size_t(kReceiveBlockFrames) * size_t(m_channels)));
    // One feed can finish more than a block, so blocks are fetched until SoundTouch returns none.
    for (;;) {
        const uint got = m_soundTouch->receiveSamples(m_scratch.data(), kReceiveBlockFrames);
        if (got == 0)
            break;
        const size_t samples = size_t(got) * size_t(m_channels);
        const size_t at = m_output.size();
        m_output.resize(at + samples);
        for (size_t i = 0; i < samples; ++i) {
            // Filtering can push a value past full scale. 1.0 would become 32768, which does not
            // fit int16_t, so it is clamped to 32767.
            const float v = std::round(m_scratch[i] * 32768.0f);
            m_output[at + i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
        }
    }
}

void AudioStretch::flush()
{
    if (!m_soundTouch || !m_ready)
        return;
    m_soundTouch->flush();
    receiveAll();
}

int32_t AudioStretch::bufferedFrames() const
{
    // Both figures are in samples: 2000 stored and 400 read in stereo leave 800 frames.
    return int32_t((m_output.size() - m_readPosition) / size_t(m_channels));
}

int32_t AudioStretch::delayFrames() const
{
    // process() bypasses SoundTouch at this tempo, so its sound has no lag.
    if (!m_soundTouch || !m_ready || std::abs(m_tempo - 1.0) < 0.001)
        return 0;
    // Unprocessed input is counted in input frames; dividing by the tempo gives output frames. At
    // tempo 2, 4800 waiting frames will become 2400.
    const double unprocessed = double(m_soundTouch->numUnprocessedSamples()) / m_tempo;
    return int32_t(unprocessed) + int32_t(m_soundTouch->numSamples()) + bufferedFrames();
}

int32_t AudioStretch::take(int16_t *output, int32_t maxFrames)
{
    // A negative maxFrames counts as 0, so nothing is copied.
    const int32_t n = std::min(bufferedFrames(), std::max(0, maxFrames));
    if (n > 0) {
        std::memcpy(output, m_output.data() + m_readPosition, size_t(n) * size_t(m_channels) * sizeof(int16_t));
        m_readPosition += uint64_t(n) * uint64_t(m_channels);
    }
    compact();
    return n;
}

void AudioStretch::compact()
{
    // Erasing moves the unread rest to the front, so it waits until more than half is read and
    // that part is worth the move. Of 3000 samples, 1400 read stay in place; at 1600 they are
    // erased and 1400 remain.
    if (m_readPosition > m_output.size() / 2 && m_readPosition > 1024) {
        m_output.erase(m_output.begin(), m_output.begin() + std::ptrdiff_t(m_readPosition));
        m_readPosition = 0;
    }
}

int32_t AudioStretch::process(int32_t inputFrames, const int16_t *input, int16_t *output, int32_t outputFrames)
{
    if (!m_soundTouch || !m_ready)
        return 0;
    if (std::abs(m_tempo - 1.0) < 0.001) {
        const int32_t n = std::max(0, std::min(inputFrames, outputFrames));
        if (n > 0)
            std::memcpy(output, input, size_t(n) * size_t(m_channels) * sizeof(int16_t));
        return n;
    }
    feed(inputFrames, input);
    const int32_t n = take(output, outputFrames);
    // The stretcher needs some input before it yields anything, so early calls can come up short;
    // the rest of the buffer is filled with zeros.
    if (outputFrames > n)
        std::memset(output + size_t(n) * size_t(m_channels), 0,
                    size_t(outputFrames - n) * size_t(m_channels) * sizeof(int16_t));
    return outputFrames;
}
