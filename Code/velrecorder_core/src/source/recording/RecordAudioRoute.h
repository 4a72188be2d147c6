#pragma once

#include "audio/AudioData.h"

class RecordSession;

// Which sound of the captures goes into a session's audio encoders: what was captured since the
// latest start or resume while recording, and after a stop the sound up to the stop that the
// server delivers late (the tail), until a block of each track has reached the stop. Block time
// stamps are the wall clock (ms since the epoch) at the end of their sound. GUI thread.
class RecordAudioRoute
{
public:
    enum Track { SystemAudio, Microphone };

    // The part of an audio block captured at or after `fromMs`.
    static AudioData audioSince(const AudioData &block, qint64 fromMs);
    // The part of an audio block captured before `untilMs`.
    static AudioData audioBefore(const AudioData &block, qint64 untilMs);

    // Sound captured before this moment (a start or resume) stays out.
    void acceptFrom(qint64 ms) { m_acceptFromMs = ms; }
    // While recording: hands the block's part since the latest start or resume to the track's
    // encoder, if the session has one.
    void route(Track track, RecordSession *session, const AudioData &block) const;

    // A stop at `stopMs`: the tracks whose session has an encoder wait for their sound up to it.
    void beginTail(qint64 stopMs, const RecordSession *session);
    bool tailActive() const { return m_tail.active; }
    void endTail() { m_tail = Tail(); }
    // After a stop: hands on the block's sound before the stop while the track still waits.
    void routeTail(Track track, RecordSession *session, const AudioData &block);
    // Every track has had its sound up to the stop.
    bool tailComplete() const { return m_tail.active && m_tail.systemDone && m_tail.microphoneDone; }

private:
    struct Tail
    {
        bool active = false;
        qint64 stopMs = 0;
        bool systemDone = true;
        bool microphoneDone = true;
    };
    qint64 m_acceptFromMs = 0;
    Tail m_tail;
};
