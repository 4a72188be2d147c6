#pragma once

#include "ZoomFrame.h"
#include "ZoomSpan.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QPointF>

#include <cstdint>

// The automatic zoom of one screen: eases in towards the cursor when a zoom event starts,
// follows the cursor with a dead zone while zoomed, and eases back out from wherever the follow
// left the view. It carries state from frame to frame, so frames are evaluated in time order.
struct VELRECORDER_CORE_EXPORT ZoomAnimationState
{
    int64_t zoomInMs = 660;
    int64_t zoomOutMs = 660;
    float blurPeak = 0.5f;
    int64_t followTimeConstantMs = 618;
    float deadZone = 0.1f;
    float panBlurStrength = 0.05f;
    float followSpeed = 0.8f;

    ZoomFrame lastFrame;
    bool moving = false;
    int64_t lastTimeMs = 0;
    QPointF targetCenter { 0.5, 0.5 };
    QPointF currentCenter { 0.5, 0.5 };
    bool zoomOutStarted = false;
    QPointF zoomOutStartCenter { 0.5, 0.5 };
    QPointF zoomOutAnchor { 0.5, 0.5 };

    ZoomFrame evaluate(int64_t timeMs, const QList<ZoomSpan> &activeEvents, const QPointF &cursorPos,
                       const QPointF &anchorPos);
    ZoomFrame followCursor(float zoomFactor, const QPointF &cursorPos, int64_t timeMs);
    // Back to the values at creation; the follow constants and followSpeed stay.
    void reset();
};
