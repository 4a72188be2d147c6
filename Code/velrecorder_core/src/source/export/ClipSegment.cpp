/*
 * Turns slices into consecutive runs of output frames, then maps a frame of such a run to timeline
 * time, source time and the audio due after it.
 */
#include "export/ClipSegment.h"

#include <cmath>

namespace ClipSegments {

QList<ClipSegment> build(const QList<ClipSlice> &slices, int fps)
{
    QList<ClipSegment> segments;
    if (fps <= 0)
        return segments;
    int64_t n = 0;
    for (const ClipSlice &slice : slices) {
        // Written as a negation so that a NaN speed is left out too.
        if (slice.endMs <= slice.startMs || !(slice.speed > 0.0))
            continue;
        const auto duration = int64_t(double(slice.endMs - slice.startMs) / slice.speed);
        // Rounds up: 1000 ms at speed 1.5 gives 666 ms, which at 30 fps is 19.98 and so 20 frames.
        const auto frames = int64_t(std::ceil(double(int64_t(fps) * duration) / 1000.0));
        if (frames <= 0)
            continue;
        segments.append(ClipSegment{n + 1, n + frames, duration, slice.speed, slice.startMs});
        n += frames;
    }
    return segments;
}

int64_t totalFrames(const QList<ClipSegment> &segments)
{
    return segments.isEmpty() ? 0 : segments.last().lastFrame;
}

int64_t frameTimeMs(int64_t frame, int fps)
{
    return (frame - 1) * 1000 / fps;
}

int64_t sourceTimeMs(const ClipSegment &segment, int64_t frame, int fps)
{
    return segment.sourceStartMs
        + int64_t(double(frame - segment.firstFrame) * 1000.0 / double(fps) * segment.speed);
}

int64_t audioChunkMs(const ClipSegment &segment, int64_t frame, int fps)
{
    const int64_t j = frame - segment.firstFrame + 1;
    // With 45 frames at 30 fps and speed 2, frame 30 yields 2000 ms and frame 45 the remaining
    // 1000 ms.
    if (j % fps == 0)
        return int64_t(segment.speed * 1000.0);
    if (frame == segment.lastFrame)
        return int64_t(double((j % fps) * 1000 / fps) * segment.speed);
    return 0;
}

} // namespace ClipSegments
