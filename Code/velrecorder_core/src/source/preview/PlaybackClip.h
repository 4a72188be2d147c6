#pragma once

#include "export/ClipSegment.h"
#include "velrecorder_core_global.h"

#include <QList>

#include <cstdint>

// One element of the player's time map: a clip of the timeline, or a gap standing for a removed
// stretch of the recording (it lasts its source length in playback time and has no timeline
// length). All times in ms.
struct PlaybackClip
{
    bool isGap = false;
    double speed = 1.0;
    int64_t timelineStartMs = 0;
    int64_t timelineEndMs = 0;
    int64_t playStartMs = 0;
    int64_t playEndMs = 0;
    int64_t decodeStartMs = 0;
    int64_t decodeEndMs = 0;
};

// The three time axes of the editor (decode, timeline, playback) and the maps between them.
namespace PlaybackClips {

struct TimelinePosition
{
    int64_t decodeMs = 0;
    int64_t playMs = 0;
    bool found = false;
};

VELRECORDER_CORE_EXPORT QList<PlaybackClip> build(const QList<ClipSlice> &clips);
// Decode and playback time of timeline time t; both 0 when no clip holds t.
VELRECORDER_CORE_EXPORT TimelinePosition fromTimeline(const QList<PlaybackClip> &clips, int64_t timelineMs);
VELRECORDER_CORE_EXPORT int64_t playToTimeline(const QList<PlaybackClip> &clips, int64_t playMs);
// Timeline time of decode time d: 0 inside a removed stretch, -1 outside every element.
VELRECORDER_CORE_EXPORT int64_t decodeToTimeline(const QList<PlaybackClip> &clips, int64_t decodeMs);
// The element whose play range holds p (start inclusive), gaps included; -1 when none.
VELRECORDER_CORE_EXPORT int indexAtPlay(const QList<PlaybackClip> &clips, int64_t playMs);
// Decode time of playback time p: inside the element that holds it, else 0.
VELRECORDER_CORE_EXPORT int64_t playToDecode(const QList<PlaybackClip> &clips, int64_t playMs);

} // namespace PlaybackClips
