#pragma once

#include "velrecorder_core_global.h"

#include <QList>

#include <cstdint>

// One timeline slice of an export, in output frames (numbered from 1 across the export).
struct ClipSegment
{
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;          // inclusive
    int64_t outputDurationMs = 0;   // (endMs - startMs) / speed, truncated
    double speed = 1.0;
    int64_t sourceStartMs = 0;
};

// A slice as the project lists it: source range in ms and its speed.
struct ClipSlice
{
    int64_t startMs = 0;
    int64_t endMs = 0;
    double speed = 1.0;
};

// The frame mapping every export path uses, so cuts, speeds and sound agree.
namespace ClipSegments {

// One segment per slice with a positive length, in order; empty slices and speeds <= 0 are left out.
VELRECORDER_CORE_EXPORT QList<ClipSegment> build(const QList<ClipSlice> &slices, int fps);
VELRECORDER_CORE_EXPORT int64_t totalFrames(const QList<ClipSegment> &segments);
// Output (timeline) time of frame `frame`, ms: frame 1 starts at 0.
VELRECORDER_CORE_EXPORT int64_t frameTimeMs(int64_t frame, int fps);
// Source time shown by frame `frame` of `segment`, ms.
VELRECORDER_CORE_EXPORT int64_t sourceTimeMs(const ClipSegment &segment, int64_t frame, int fps);
// Source audio (ms) to encode after frame `frame` of `segment`: one second of output's worth
// after every fps-th frame of the segment and the rest after its last frame; 0 otherwise.
VELRECORDER_CORE_EXPORT int64_t audioChunkMs(const ClipSegment &segment, int64_t frame, int fps);

} // namespace ClipSegments
