#pragma once

#include "velrecorder_core_global.h"

#include "audio/AudioFormat.h"

#include <QByteArray>
#include <QtGlobal>

// Keeps a captured stream's sample count on the system clock. A device (or a sound server's
// virtual sink) produces its samples on a clock of its own, a few hundred parts per million off
// the system's; counted from the start, the sound then drifts away from the pictures, by a
// fifth of a second in ten minutes. At every read the capture gives where its count puts the
// data and where the server's timing dates it; the follower smooths that difference, which
// jitters from read to read, and answers how many frames to drop (or repeat) in the data just
// read, never more than kMaxRatio of it, so that the count follows the dated time slowly and
// inaudibly: the block read is stretched or squeezed by that many frames, not cut, since a
// single frame dropped from or repeated in a loud tone clicks. Lives on the capture thread.
class VELRECORDER_CORE_EXPORT SampleClockFollower
{
public:
    // At most one frame in 500 is dropped or repeated (0.2 %), a pitch change far below what
    // can be heard; real devices drift far less.
    static constexpr double kMaxRatio = 0.002;
    // The difference is smoothed over this long; one reading can move it by at most kMaxStepUs.
    static constexpr qint64 kSmoothingUs = 2000000;
    static constexpr qint64 kMaxStepUs = 20000;
    // The correction asked for an offset: offset / kHorizonUs of the frames read.
    static constexpr qint64 kHorizonUs = 5000000;
    // The device's steady drift is learnt over about this long.
    static constexpr qint64 kLearnUs = 30000000;

    // The count was dated anew (after a stall); the device's learnt drift is kept.
    void reset();

    // Frames to add to the `frames` just read (negative: to drop), given where the count puts
    // their first sample and where the server's timing dates it, both in microseconds of the
    // capture's clock.
    int correction(qint64 countedStartUs, qint64 datedStartUs, int frames, int sampleRate);

    // The smoothed offset of the count against the dated time (positive: the count runs ahead).
    qint64 offsetUs() const { return qint64(m_offsetUs); }
    qint64 framesDropped() const { return m_dropped; }
    qint64 framesRepeated() const { return m_repeated; }

    // The interleaved `pcm` resampled to `delta` frames more (or fewer), its first and last
    // frames kept so that it joins the blocks around it; linear interpolation is enough for
    // a change this small.
    static QByteArray adjusted(const QByteArray &pcm, const AudioFormat &format, int delta);

private:
    bool m_started = false;
    double m_offsetUs = 0;
    double m_rate = 0;  // the learnt drift, as a share of the frames read
    double m_owed = 0;  // fraction of a frame carried to the next read
    qint64 m_dropped = 0;
    qint64 m_repeated = 0;
};
