#pragma once

#include "FuzzSupport.h"

#include "composition/CursorOverlay.h"
#include "mousetrack/TrackFile.h"

#include <limits>

// Samples a track read from a file as the cursor overlay does: synchronised to a screen layer,
// at the extremes of the time range, at and around every point.
inline void samplePointer(std::unique_ptr<MouseTrack::Track> track)
{
    if (!track)
        return;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    QList<int64_t> times = { kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax, track->header.startTime,
                             track->header.duration };
    const qsizetype step = qMax<qsizetype>(1, track->points.size() / 64);
    for (qsizetype i = 0; i < track->points.size(); i += step) {
        const int64_t t = track->points.at(i).t;
        times << t << (t > kMin ? t - 1 : t) << (t < kMax ? t + 1 : t);
    }

    CursorOverlay overlay;
    overlay.setTrack(0, std::move(track));
    LayerProperties screen;
    screen.screenIndex = 0;
    overlay.syncToVideo({}, { screen });
    const MouseTrack::Track *held = overlay.track(0);
    for (const int64_t t : std::as_const(times)) {
        for (const int64_t at : { t, overlay.trackTime(t) }) {
            CursorOverlay::sampleAt(held, at);
            for (int style = 0; style < 4; ++style)
                CursorOverlay::smoothSampleAt(held, at, CursorOverlay::smoothingWindowForStyle(style));
        }
    }
}
