/*
 * Lays slices of a recording out on three clocks and converts between them: decode time is the
 * position in the source, timeline time closes up the removed stretches, and play time keeps them
 * as gaps. build makes the list in slice order, and the other functions search it from the front.
 * Ranges are half-open, so a shared boundary belongs to the later clip.
 */
#include "PlaybackClip.h"

#include <QDebug>

namespace PlaybackClips {

QList<PlaybackClip> build(const QList<ClipSlice> &clips)
{
    QList<PlaybackClip> out;
    if (clips.isEmpty()) {
        qWarning() << "[Preview] 播放片段为空";
        return out;
    }
    int64_t prevEnd = 0;
    int64_t timeline = 0;
    int64_t play = 0;
    for (const ClipSlice &clip : clips) {
        // Slices 0-1000 and 3000-4000 at normal speed give play ranges 0-1000, a gap 1000-3000 and
        // 3000-4000, while the timeline runs 0-2000. A first slice that starts after 0 also gets a
        // gap before it.
        if (clip.startMs > prevEnd) {
            PlaybackClip gap;
            gap.isGap = true;
            gap.playStartMs = play;
            gap.playEndMs = play + (clip.startMs - prevEnd);
            gap.decodeEndMs = clip.startMs;
            out.append(gap);
            play = gap.playEndMs;
        }
        // A speed of 0 or less would make the clip endless; such a clip plays at normal speed.
        const double speed = clip.speed > 0.0 ? clip.speed : 1.0;
        // At speed 2, 1000 ms of source take 500 ms on both other clocks.
        const double duration = double(clip.endMs - clip.startMs) / speed;
        PlaybackClip c;
        c.speed = speed;
        c.timelineStartMs = timeline;
        c.timelineEndMs = int64_t(double(timeline) + duration);
        c.playStartMs = play;
        c.playEndMs = int64_t(double(play) + duration);
        c.decodeStartMs = clip.startMs;
        c.decodeEndMs = clip.endMs;
        out.append(c);
        timeline = c.timelineEndMs;
        play = c.playEndMs;
        prevEnd = clip.endMs;
    }
    return out;
}

TimelinePosition fromTimeline(const QList<PlaybackClip> &clips, int64_t timelineMs)
{
    for (const PlaybackClip &c : clips) {
        if (c.isGap || timelineMs < c.timelineStartMs || timelineMs >= c.timelineEndMs)
            continue;
        TimelinePosition p;
        // In the example above, timeline 1500 gives decode 3500 and play 3500.
        p.decodeMs = int64_t(double(timelineMs - c.timelineStartMs) * c.speed + double(c.decodeStartMs));
        p.playMs = timelineMs - c.timelineStartMs + c.playStartMs;
        p.found = true;
        return p;
    }
    return {};
}

int64_t playToTimeline(const QList<PlaybackClip> &clips, int64_t playMs)
{
    // Subtracts the gaps passed so far: play 3500 becomes 1500, and play 2000, inside the gap,
    // becomes 1000. The last entry needs no look, as build follows each gap with a clip.
    int64_t timeline = playMs;
    for (int i = 0; i + 1 < clips.size(); ++i) {
        const PlaybackClip &c = clips.at(i);
        if (c.isGap && clips.at(i + 1).playStartMs <= playMs)
            timeline -= c.playEndMs - c.playStartMs;
        // Inside a removed stretch the timeline stands at its start until the jump.
        else if (c.isGap && playMs >= c.playStartMs)
            timeline -= playMs - c.playStartMs;
    }
    return timeline;
}

int64_t decodeToTimeline(const QList<PlaybackClip> &clips, int64_t decodeMs)
{
    for (const PlaybackClip &c : clips) {
        if (decodeMs < c.decodeStartMs || decodeMs >= c.decodeEndMs)
            continue;
        if (c.isGap)
            return c.timelineEndMs;
        return int64_t(double(decodeMs - c.decodeStartMs) / c.speed + double(c.timelineStartMs));
    }
    return -1;
}

int indexAtPlay(const QList<PlaybackClip> &clips, int64_t playMs)
{
    for (int i = 0; i < clips.size(); ++i) {
        if (playMs >= clips.at(i).playStartMs && playMs < clips.at(i).playEndMs)
            return i;
    }
    return -1;
}

int64_t playToDecode(const QList<PlaybackClip> &clips, int64_t playMs)
{
    const int i = indexAtPlay(clips, playMs);
    // Outside the list the answer is 0, which a real position can give too; indexAtPlay tells them
    // apart.
    if (i < 0)
        return 0;
    const PlaybackClip &c = clips.at(i);
    return int64_t(double(playMs - c.playStartMs) * c.speed) + c.decodeStartMs;
}

} // namespace PlaybackClips
