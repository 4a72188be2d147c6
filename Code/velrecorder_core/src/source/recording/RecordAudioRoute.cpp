/*
 * Passes captured audio to the session's microphone or system encoder, trimmed to the time that is
 * being recorded. During recording route() cuts only what lies before m_acceptFromMs. After
 * beginTail(), routeTail() also cuts at the stop time and marks each track done once its audio has
 * reached that point.
 */
#include "RecordAudioRoute.h"

#include "recording/AudioEncoder.h"
#include "recording/RecordSession.h"

namespace {

AudioEncoder *encoderOf(RecordAudioRoute::Track track, const RecordSession *session)
{
    if (!session)
        return nullptr;
    return track == RecordAudioRoute::Microphone ? session->microphoneEncoder() : session->audioEncoder();
}

} // namespace

AudioData RecordAudioRoute::audioSince(const AudioData &block, qint64 fromMs)
{
    // A block's time stamp is when it was read, so its sound lies just before it. Blocks reach
    // the GUI thread late when it is busy; what was captured before the start or during a pause
    // must not reach the recording.
    const int rate = block.format.sampleRate;
    const int frameBytes = block.format.bytesPerFrame();
    if (rate <= 0 || frameBytes <= 0 || block.frameCount <= 0)
        return block;
    const qint64 soundStartMs = block.timestamp - qint64(block.frameCount) * 1000 / rate;
    if (soundStartMs >= fromMs)
        return block;
    // With 480 frames at 48000 Hz stamped 1000, the sound starts at 990; from 995 on, 5 * 48000 /
    // 1000 = 240 frames go. The cap leaves 0 frames for a block that is wholly too early. The time
    // stamp stays, since the end has not moved.
    const qint64 late = qMin<qint64>(block.frameCount, (fromMs - soundStartMs) * rate / 1000);
    AudioData kept = block;
    kept.frameCount = block.frameCount - int(late);
    kept.data = block.data.mid(qsizetype(late) * frameBytes);
    return kept;
}

AudioData RecordAudioRoute::audioBefore(const AudioData &block, qint64 untilMs)
{
    // A block's time stamp is the end of its sound.
    const int rate = block.format.sampleRate;
    const int frameBytes = block.format.bytesPerFrame();
    if (rate <= 0 || frameBytes <= 0 || block.frameCount <= 0 || block.timestamp <= untilMs)
        return block;
    // The same 480 frames cut at 996 lose 4 * 48000 / 1000 = 192 and keep 288. Here the end moves,
    // so the time stamp becomes 996.
    const qint64 late = qMin<qint64>(block.frameCount, (block.timestamp - untilMs) * rate / 1000);
    AudioData kept = block;
    kept.frameCount = block.frameCount - int(late);
    kept.data = block.data.left(qsizetype(kept.frameCount) * frameBytes);
    kept.timestamp = untilMs;
    return kept;
}

void RecordAudioRoute::route(Track track, RecordSession *session, const AudioData &block) const
{
    AudioEncoder *encoder = encoderOf(track, session);
    if (!encoder)
        return;
    const AudioData kept = audioSince(block, m_acceptFromMs);
    if (kept.frameCount > 0)
        encoder->pushAudio(kept, session->currentTimestamp());
}

void RecordAudioRoute::beginTail(qint64 stopMs, const RecordSession *session)
{
    // A track without an encoder counts as done from the start, so nobody waits for its audio.
    m_tail = Tail{true, stopMs, !encoderOf(SystemAudio, session), !encoderOf(Microphone, session)};
}

void RecordAudioRoute::routeTail(Track track, RecordSession *session, const AudioData &block)
{
    bool &done = track == Microphone ? m_tail.microphoneDone : m_tail.systemDone;
    if (!m_tail.active || done || !session)
        return;
    AudioEncoder *encoder = encoderOf(track, session);
    if (!encoder) {
        done = true;
        return;
    }
    const AudioData kept = audioBefore(audioSince(block, m_acceptFromMs), m_tail.stopMs);
    if (kept.frameCount > 0)
        encoder->pushAudio(kept, session->currentTimestamp());
    // Judged by the block's end even if nothing of it was kept: a block wholly after the stop also
    // shows that the track has no more to give.
    done = block.timestamp >= m_tail.stopMs;
}
