/*
 * Computes the zoom factor, view centre and blur of a screen at a given time. An event passes
 * through three phases: easing in towards the cursor, following it at full zoom, and easing out to
 * the whole picture. The phases hand over through currentCenter and lastTimeMs, so results depend
 * on the frames evaluated before, not on the time alone.
 */
#include "ZoomAnimationState.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the view centre sits on one axis while zooming in: the cursor point slides linearly
// in e from where it is to where it will sit at full zoom, so the window stays on the texture.
double zoomInCentre(float x, float Z, float h, float e, float zoom)
{
    // T is the final centre, kept h from the edges, and F the place in the view where the cursor
    // then sits. For x 0.9, Z 2 and h 0.25, T is 0.75 and F 0.8; the result runs from 0.5 at e 0
    // to 0.75 at e 1.
    const float T = std::clamp(x, h, 1.0f - h);
    const float F = (x - T) * Z + 0.5f;
    return x - ((F - x) * e + x - 0.5f) / std::max(zoom, 0.001f);
}

double zoomOutCentre(float a, float c0, float Z, float e, float zoom)
{
    // P is where the anchor sits in the view when zooming out begins. At e 0 the result is c0, so
    // nothing jumps, and at e 1 with zoom 1 it is 0.5.
    const float P = (a - c0) * Z + 0.5f;
    return a - ((a - P) * e + P - 0.5f) / std::max(zoom, 0.001f);
}

} // namespace

ZoomFrame ZoomAnimationState::evaluate(int64_t t, const QList<ZoomSpan> &events, const QPointF &cursor,
                                       const QPointF &anchor)
{
    ZoomFrame result;
    const ZoomSpan *event = nullptr;
    for (const ZoomSpan &e : events) {
        // The first match in list order wins. The range reaches zoomOutMs past the end so that
        // easing out is still found; a negative end means the event never ends.
        if (e.startMs >= 0 && e.startMs <= t && (e.endMs < 0 || t <= e.endMs + zoomOutMs)) {
            event = &e;
            break;
        }
    }
    if (!event) {
        lastFrame = result;
        return result;
    }

    // Z of at least 1 keeps h at 0.5 or less, which the clamps to h and 1 - h rely on.
    const float Z = std::max(float(event->zooms), 1.0f);
    const float h = 0.5f / Z;
    const int64_t sinceStart = t - event->startMs;
    if (sinceStart < zoomInMs) {
        const float p = std::clamp(float(sinceStart) / float(zoomInMs), 0.0f, 1.0f);
        // Fast at first, then slowing: p 0.5 already gives e 0.875, so with Z 2 the zoom is 1.875.
        const float e = 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
        const float zoom = (Z - 1.0f) * e + 1.0f;
        result.zoomFactor = zoom;
        result.zoomCenterX = zoomInCentre(float(cursor.x()), Z, h, e, zoom);
        result.zoomCenterY = zoomInCentre(float(cursor.y()), Z, h, e, zoom);
        // Climbs to blurPeak at e 0.2 and fades to 0 by e 1.
        result.blurAmount = blurPeak * (e < 0.2f ? e / 0.2f : 1.0f - (e - 0.2f) / 0.8f);
        // Leaves followCursor the time and centre to carry on from.
        lastTimeMs = t;
        currentCenter = QPointF(result.zoomCenterX, result.zoomCenterY);
        moving = false;
        zoomOutStarted = false;
    } else if (event->endMs >= 0 && t >= event->endMs) {
        const int64_t u = t - event->endMs;
        if (u < zoomOutMs) {
            // Start centre and anchor are captured once, on the first frame of easing out; taking
            // them anew while the cursor moves would make the path waver.
            if (!zoomOutStarted) {
                zoomOutStartCenter = currentCenter;
                zoomOutAnchor = anchor;
                zoomOutStarted = true;
            }
            const float q = float(u) / float(zoomOutMs);
            // Slow at both ends: q 0.25 gives 0.125, q 0.75 gives 0.875.
            const float e = q < 0.5f ? 2.0f * q * q : 1.0f - (2.0f - 2.0f * q) * (2.0f - 2.0f * q) / 2.0f;
            const float zoom = (1.0f - Z) * e + Z;
            result.zoomFactor = zoom;
            result.zoomCenterX = zoomOutCentre(float(zoomOutAnchor.x()), float(zoomOutStartCenter.x()), Z, e, zoom);
            result.zoomCenterY = zoomOutCentre(float(zoomOutAnchor.y()), float(zoomOutStartCenter.y()), Z, e, zoom);
            result.blurAmount = std::sin(q * float(M_PI)) * blurPeak;
            moving = false;
        }
    } else {
        zoomOutStarted = false;
        result = followCursor(Z, cursor, t);
    }
    lastFrame = result;
    return result;
}

ZoomFrame ZoomAnimationState::followCursor(float Z, const QPointF &cursor, int64_t t)
{
    ZoomFrame result;
    result.zoomFactor = Z;

    int64_t dt = t - lastTimeMs;
    lastTimeMs = t;
    // A seek or a stall must not make the view jump: treat it as one ordinary frame.
    if (dt < 1 || dt > 100)
        dt = 16;

    const float h = 0.5f / Z;
    // The margin is a deadZone share of the view's width. With Z 2 and a deadZone of 0.2 it is
    // 0.1, so the cursor can stray 0.15 from the centre before the view moves.
    const float m = 2.0f * h * deadZone;
    const float x = float(cursor.x());
    const float y = float(cursor.y());
    const float cx = float(currentCenter.x());
    const float cy = float(currentCenter.y());
    const bool inside = x >= cx - h + m && x <= cx + h - m && y >= cy - h + m && y <= cy + h - m;
    if (!inside) {
        targetCenter = QPointF(std::clamp(x, h, 1.0f - h), std::clamp(y, h, 1.0f - h));
        moving = true;
    }

    // Once started, the move goes on even if the cursor is back inside, until the centre is within
    // 0.001 of the target.
    if (moving) {
        const float dx = float(targetCenter.x()) - cx;
        const float dy = float(targetCenter.y()) - cy;
        const float dist = std::sqrt(dx * dx + dy * dy);
        if (dist < 0.001f) {
            currentCenter = targetCenter;
            moving = false;
        } else {
            const float speed = std::clamp(followSpeed, 0.1f, 10.0f);
            // Exponential approach, so the pace does not depend on the frame rate: at speed 1,
            // about 95 percent of the way is covered after followTimeConstantMs.
            const float k = std::exp(-(3.0f / float(followTimeConstantMs)) * speed * float(dt));
            currentCenter = QPointF(cx + (1.0f - k) * dx, cy + (1.0f - k) * dy);
            result.motionBlurDirX = dx / dist;
            result.motionBlurDirY = dy / dist;
            // Grows with the distance left and is full from 0.1 on; 0.05 gives half of
            // panBlurStrength.
            result.motionBlurAmount = std::min(10.0f * dist, 1.0f) * panBlurStrength;
        }
    }
    result.zoomCenterX = currentCenter.x();
    result.zoomCenterY = currentCenter.y();
    return result;
}

// Clears only the progress of the animation; followSpeed and the durations stay as set.
void ZoomAnimationState::reset()
{
    lastFrame = ZoomFrame();
    moving = false;
    lastTimeMs = 0;
    targetCenter = QPointF(0.5, 0.5);
    currentCenter = QPointF(0.5, 0.5);
    zoomOutStarted = false;
    zoomOutStartCenter = QPointF(0.5, 0.5);
    zoomOutAnchor = QPointF(0.5, 0.5);
}
