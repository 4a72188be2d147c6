/*
 * Turns recorded pointer samples into a pointer per screen on the frame being composed. Taking
 * over a track also extracts its left-button presses; syncToVideo() then derives the two offsets
 * with which trackTime() converts a frame's time to the tracks' clock, so it must run after
 * loading and before drawing. The draw methods sample each track at that time, turn the position
 * into fractions of the layer and place it in the layer's canvas rectangle. The GPU path also
 * applies zoom and animates clicks, while the CPU path paints its own arrow and a glow for pressed
 * buttons.
 */
#include "CursorOverlay.h"

#include "CursorDrawParams.h"
#include "GPUCompositor.h"
#include "LayerPlacement.h"
#include "mousetrack/TrackFile.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <limits>

using MouseTrack::Track;
using MouseTrack::TrackPoint;

namespace {

// An effect's progress is its age divided by this length, so a click 150 ms old is at 0.25.
constexpr int64_t kClickEffectMs = 600;

TrackPoint emptySample()
{
    TrackPoint p;
    p.t = 0;
    p.x = p.y = 0;
    p.cursor = 0;
    p.event = 0;
    p.button = 0;
    p.wheel = 0;
    p.flags = 1;
    return p;
}

// Index of the last point at or before t; the caller has excluded both ends.
int bracket(const QList<TrackPoint> &points, int64_t t)
{
    // The search needs ascending times. Point lo stays at or before t and point hi after it until
    // they are neighbours: with times 0, 10, 20, 30 and t = 12 the pair goes from (0, 3) to (1, 3)
    // to (1, 2), giving 1.
    int lo = 0;
    int hi = int(points.size()) - 1;
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (points.at(mid).t > t)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// Adds the buttons pressed from index `from` up to the time or index limit, whichever comes first,
// and sets flag 2, which the draw methods read as a click. Releases clear nothing, so a press and
// release between two samples still shows.
void collectPresses(const QList<TrackPoint> &points, int from, int64_t untilT, int toIndex, TrackPoint *sample)
{
    for (int i = from; i < points.size() && i <= toIndex && points.at(i).t <= untilT; ++i) {
        if (points.at(i).event == MouseTrack::Down) {
            sample->button |= points.at(i).button;
            sample->flags |= 2;
        }
    }
}

bool onLayer(double nx, double ny)
{
    return nx >= 0.0 && nx <= 1.0 && ny >= 0.0 && ny <= 1.0;
}

// Converts track pixels to fractions of the recorded picture. With a source region the fractions
// are relative to it: x = 500 in a region starting at 100 and 800 wide gives 0.5. Points outside
// the region fall outside 0..1, which callers reject with onLayer(). Without a region, w and h
// must not be zero.
QPointF normalised(const CursorOverlaySource &source, double px, double py, double w, double h)
{
    const QRect region = source.properties.sourceRegion;
    if (region.isEmpty())
        return {px / w, py / h};
    return {(px - region.x()) / region.width(), (py - region.y()) / region.height()};
}

} // namespace

// Windows in milliseconds for smoothSampleAt(), where 0 turns smoothing off; an unknown style gets
// the same window as style 1.
int CursorOverlay::smoothingWindowForStyle(int style)
{
    switch (style) {
    case 0: return 0;
    case 1: return 100;
    case 2: return 75;
    case 3: return 50;
    default: return 100;
    }
}

CursorImageType CursorOverlay::imageForCursor(uint8_t cursor)
{
    // Indexed by the track's cursor code, whose order is not that of the enumeration: code 11
    // means Help, which is 13 there. The order of the entries must therefore follow the track
    // codes.
    static const CursorImageType table[] = {
        CursorImageType::Arrow, CursorImageType::Pointer, CursorImageType::Text, CursorImageType::Wait,
        CursorImageType::Cross, CursorImageType::SizeNS, CursorImageType::SizeWE, CursorImageType::SizeNWSE,
        CursorImageType::SizeNESW, CursorImageType::SizeAll, CursorImageType::No, CursorImageType::Help,
        CursorImageType::Progress, CursorImageType::Arrow, CursorImageType::OpenHand, CursorImageType::ClosedHand};
    return cursor < std::size(table) ? table[cursor] : CursorImageType::Arrow;
}

TrackPoint CursorOverlay::sampleAt(const Track *track, int64_t t)
{
    if (!track || track->points.isEmpty())
        return emptySample();
    const QList<TrackPoint> &points = track->points;
    // Outside the recorded time the pointer rests at the nearest end point, returned unchanged
    // with its own time. This also guarantees bracket() a time strictly between both ends.
    if (t <= points.first().t)
        return points.first();
    if (t >= points.last().t)
        return points.last();
    const int lo = bracket(points, t);
    const int hi = lo + 1;
    const TrackPoint &a = points.at(lo);
    const TrackPoint &b = points.at(hi);
    if (a.t == b.t)
        return a;
    // In doubles: the times may lie anywhere in the 64-bit range, and their differences may
    // not. The fraction stays within [0, 1], so the position stays between a and b; times too
    // close for a double to tell apart give a span of 0 and the earlier point.
    const double span = double(b.t) - double(a.t);
    const double r = span != 0.0 ? std::clamp((double(t) - double(a.t)) / span, 0.0, 1.0) : 0.0;
    TrackPoint s = a;
    // The cast drops the fraction. Between x = 100 at 1000 ms and x = 140 at 1020 ms, time 1005
    // gives r = 0.25 and x = 110.
    s.x = int16_t(a.x + (b.x - a.x) * r);
    s.y = int16_t(a.y + (b.y - a.y) * r);
    s.wheel = 0;
    s.t = t;
    // Covers both neighbours, so a press recorded at the later point already marks the samples
    // leading up to it.
    collectPresses(points, lo, b.t, hi, &s);
    return s;
}

// Cuts the track into pieces of windowMs, samples the position at both ends of the piece that
// contains t and eases between them. Movement inside a piece is ignored, which removes jitter; the
// cursor code comes from the start of the piece.
TrackPoint CursorOverlay::smoothSampleAt(const Track *track, int64_t t, int windowMs)
{
    if (windowMs <= 0)
        return sampleAt(track, t);
    if (!track || track->points.isEmpty())
        return emptySample();
    const QList<TrackPoint> &points = track->points;
    const int64_t first = points.first().t;
    const int64_t last = points.last().t;
    if (t <= first)
        return points.first();
    if (t >= last)
        return points.last();
    // Offsets from the first point in unsigned arithmetic: last - first may exceed int64_t.
    const uint64_t window = uint64_t(windowMs);
    const uint64_t span = uint64_t(last) - uint64_t(first);
    // Integer division rounds down to the start of the piece: with first = 1000, a window of 100
    // and t = 1234 the offset is 200 and the piece begins at 1200.
    const uint64_t a0Offset = (uint64_t(t) - uint64_t(first)) / window * window;
    const int64_t a0 = int64_t(uint64_t(first) + a0Offset);
    // The last piece may be shorter and then ends at the last point. Comparing the remaining span
    // with the window first keeps the addition from passing that point.
    const int64_t a1 = span - a0Offset <= window ? last : int64_t(uint64_t(first) + a0Offset + window);
    const TrackPoint s0 = sampleAt(track, a0);
    const TrackPoint s1 = sampleAt(track, a1);
    const double g = a1 == a0 ? 0.0 : std::clamp(double(t - a0) / double(a1 - a0), 0.0, 1.0);
    // Cubic ease-in and ease-out, with both halves meeting at 0.5. For t = 1234 in the piece
    // 1200-1300, g = 0.34 and e is about 0.157, so a move from x = 500 to 600 has reached 515.
    const double e = g < 0.5 ? 4.0 * g * g * g : 0.5 * std::pow(2.0 * g - 2.0, 3.0) + 1.0;
    TrackPoint s = s0;
    s.x = int16_t(s0.x + (s1.x - s0.x) * e);
    s.y = int16_t(s0.y + (s1.y - s0.y) * e);
    s.wheel = 0;
    s.t = t;
    const int lo = a0 <= first ? 0 : (a0 >= last ? int(points.size()) - 1 : bracket(points, a0));
    // A press anywhere in the piece marks all samples of that piece, so a click shorter than the
    // window isn't smoothed away.
    collectPresses(points, lo, a1, int(points.size()) - 1, &s);
    return s;
}

const Track *CursorOverlay::track(int screen) const
{
    auto it = m_tracks.find(screen);
    return it == m_tracks.end() ? nullptr : it->second.get();
}

// The track must not be null, since its points are read before it is stored. Left presses are
// gathered here once so that drawGpu() need not search all points for every frame; they keep the
// track's pixels and clock.
void CursorOverlay::setTrack(int screen, std::unique_ptr<Track> track)
{
    QList<CursorClick> &clicks = m_clicks[screen];
    clicks.clear();
    for (const TrackPoint &p : std::as_const(track->points)) {
        if (p.event == MouseTrack::Down && (p.button & MouseTrack::Left))
            clicks.append({p.x, p.y, p.t});
    }
    m_tracks[screen] = std::move(track);
}

bool CursorOverlay::loadTracks(const RecordMetadata *metadata)
{
    if (!metadata)
        return false;
    return takeTracks(readTracks(metadata));
}

CursorOverlay::TrackSet CursorOverlay::readTracks(const RecordMetadata *metadata)
{
    TrackSet tracks;
    if (!metadata)
        return tracks;
    for (auto it = metadata->mouseTrackPaths.cbegin(); it != metadata->mouseTrackPaths.cend(); ++it) {
        QString path = it.value();
        // Relative paths are resolved against the project's asset folder.
        if (QDir::isRelativePath(path))
            path = QDir(metadata->assetPath()).filePath(path);
        QString error;
        std::unique_ptr<Track> track = MouseTrack::detectTrackFormat(path) == MouseTrack::TrackFormat::Json
            ? MouseTrack::readJsonTrack(&error, path)
            : MouseTrack::readBinaryTrack(&error, path);
        // A track that can't be read is left out, and the other screens still get theirs.
        if (!track)
            continue;
        if (!track->points.isEmpty())
            qDebug() << "[MouseTrack] 屏" << it.key() << "点数:" << track->points.size() << "首帧:"
                     << track->points.first().t << "ms 末帧:" << track->points.last().t << "ms";
        tracks[it.key()] = std::move(track);
    }
    return tracks;
}

bool CursorOverlay::takeTracks(TrackSet tracks)
{
    m_clicks.clear();
    for (auto &[screen, track] : tracks)
        setTrack(screen, std::move(track));
    return !m_tracks.empty();
}

void CursorOverlay::syncToVideo(const Sources &sources, const QList<LayerProperties> &layers)
{
    // The screen of the first layer of type 0 supplies the clock for all tracks; without such a
    // layer it is screen 0.
    int reference = 0;
    for (const LayerProperties &layer : layers) {
        if (layer.layerType == 0) {
            reference = layer.screenIndex;
            break;
        }
    }
    const Track *ref = track(reference);
    trackOffsetMs = (ref && !ref->points.isEmpty() && ref->points.first().t > 0) ? ref->points.first().t : 0;
    // Ends up as the earliest positive first-frame time among the screen sources; 0 doubles as
    // "none found yet" in the loop.
    videoFirstFrameMs = 0;
    for (const CursorOverlaySource *s : sources) {
        if (s && s->properties.screenIndex >= 0 && s->firstFramePtsMs > 0
            && (videoFirstFrameMs == 0 || s->firstFramePtsMs < videoFirstFrameMs))
            videoFirstFrameMs = s->firstFramePtsMs;
    }
    if (trackOffsetMs > 0 || videoFirstFrameMs > 0)
        qDebug() << "[MouseTrack] 时间戳同步 轨迹偏移:" << trackOffsetMs << "ms 视频PTS:" << videoFirstFrameMs << "ms";
}

// Counts from the first video frame and adds the start of the reference track. With a first frame
// at 120 and an offset of 5000, time 1000 becomes 880 + 5000 = 5880; times before the first frame
// map to 5000.
int64_t CursorOverlay::trackTime(int64_t t) const
{
    // The offset is a track's first time as a file gives it: the sum saturates, never wraps.
    int64_t base = t;
    if (videoFirstFrameMs > 0 && (__builtin_sub_overflow(t, videoFirstFrameMs, &base) || base < 0))
        base = 0;
    int64_t sum = base;
    if (trackOffsetMs > 0 && __builtin_add_overflow(base, trackOffsetMs, &sum))
        return std::numeric_limits<int64_t>::max();
    return sum;
}

const CursorOverlaySource *CursorOverlay::sourceFor(const Sources &sources, int screen) const
{
    for (const CursorOverlaySource *s : sources) {
        if (s && s->properties.screenIndex == screen)
            return s;
    }
    return nullptr;
}

QRectF CursorOverlay::layerRect(const CursorOverlaySource &source, double w, double h) const
{
    const LayerProperties &layer = source.properties;
    // Layers of other types sit exactly at their own geometry. For type 0 the rectangle is
    // computed from the picture size, canvas and padding, so the pointer must use that one; the
    // layer's geometry serves only when no rectangle results.
    if (layer.layerType != 0)
        return layer.geometry;
    const QRect region = layer.sourceRegion;
    const QSizeF picture = region.isEmpty() ? QSizeF(w, h) : QSizeF(region.size());
    return LayerPlacement::screenRect(picture, QSize(canvasWidth, canvasHeight), padding).value_or(layer.geometry);
}

float CursorOverlay::sizeFactor(const QRectF &rect, double w, double h) const
{
    // The tighter direction decides. A 3840x2160 track filling a 1920x1080 canvas gives 0.5, which
    // a cursorScale of 3 turns into 1.5. The caller must pass nonzero w and h.
    const double m = std::min(canvasWidth * rect.width() / w, canvasHeight * rect.height() / h);
    return float(cursorScale * std::max(std::min(m, 2.0), 0.5));
}

void CursorOverlay::drawGpu(int64_t t, const Sources &sources, const QMap<int, float> &zoomFactors,
                            const QMap<int, QPointF> &zoomCenters)
{
    if (m_tracks.empty() || !compositor)
        return;
    const int64_t tt = trackTime(t);

    // Click effects of all screens are sent before the first pointer. Nothing is remembered
    // between frames: age alone decides which clicks are running, so frames may be drawn in any
    // time order.
    if (clickEffectType != 0) {
        for (auto it = m_clicks.cbegin(); it != m_clicks.cend(); ++it) {
            const Track *tr = track(it.key());
            const CursorOverlaySource *source = sourceFor(sources, it.key());
            if (it.value().isEmpty() || !tr || !source || !source->properties.isVisible)
                continue;
            const double w = tr->header.width;
            const double h = tr->header.height;
            if (w < 1 || h < 1)
                continue;
            const QRectF r = layerRect(*source, w, h);
            const float z = zoomFactors.value(it.key(), 1.0f);
            const QPointF c = zoomCenters.value(it.key(), QPointF(0.5, 0.5));
            for (const CursorClick &click : it.value()) {
                const int64_t age = tt - click.timeMs;
                if (age < 0 || age > kClickEffectMs)
                    continue;
                const QPointF n = normalised(*source, click.x, click.y, w, h);
                if (!onLayer(n.x(), n.y()))
                    continue;
                ClickEffectParams p;
                // Zoom moves its centre to the middle of the layer. With n = 0.6, a centre of 0.5
                // and z = 2 the point lands at 0.7; in a rectangle starting at 0.1 and 0.8 wide
                // that is 0.66 of the canvas. The defaults, 1 and (0.5, 0.5), leave the point
                // where it was.
                p.x = float(((n.x() - c.x()) * z + 0.5) * r.width() + r.x());
                p.y = float(((n.y() - c.y()) * z + 0.5) * r.height() + r.y());
                p.progress = float(age) / float(kClickEffectMs);
                p.effectType = clickEffectType;
                compositor->drawClickEffect(p);
            }
        }
    }

    for (const auto &[screen, tr] : m_tracks) {
        if (!tr)
            continue;
        const TrackPoint s = smoothSampleAt(tr.get(), tt, smoothingWindowMs);
        const CursorOverlaySource *source = sourceFor(sources, screen);
        const double w = tr->header.width;
        const double h = tr->header.height;
        if (!(s.flags & 1) || !source || !source->properties.isVisible || w < 1 || h < 1)
            continue;
        const QRectF r = layerRect(*source, w, h);
        const QPointF n = normalised(*source, s.x, s.y, w, h);
        if (!onLayer(n.x(), n.y()))
            continue;
        const float z = zoomFactors.value(screen, 1.0f);
        const QPointF c = zoomCenters.value(screen, QPointF(0.5, 0.5));
        const double Z = (n.x() - c.x()) * z + 0.5;
        const double V = (n.y() - c.y()) * z + 0.5;
        // Zoom can push a pointer out of view: n = 0.9 at z = 2 around 0.5 gives 1.3, so it is not
        // drawn.
        if (!onLayer(Z, V))
            continue;
        CursorDrawParams p;
        p.x = float(r.width() * Z + r.x());
        p.y = float(r.height() * V + r.y());
        p.size = sizeFactor(r, w, h);
        p.visible = true;
        p.cursorType = z > 1.0f ? imageForCursor(s.cursor) : CursorImageType::Arrow;
        p.isClicking = (s.flags & 2) || (s.button & (MouseTrack::Left | MouseTrack::Right));
        p.isMoving = !(s.button & MouseTrack::Right);
        compositor->drawCursor(p);
    }
}

void CursorOverlay::drawCpu(QPaintDevice *device, int64_t t, const Sources &sources)
{
    if (m_tracks.empty() || !device)
        return;
    const int64_t tt = trackTime(t);
    // Qt allows one active painter per device, so any earlier painter on it must have ended.
    QPainter painter(device);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (const auto &[screen, tr] : m_tracks) {
        if (!tr)
            continue;
        const TrackPoint s = smoothSampleAt(tr.get(), tt, smoothingWindowMs);
        const CursorOverlaySource *source = sourceFor(sources, screen);
        if (!(s.flags & 1) || !source || !source->properties.isVisible)
            continue;
        double w = tr->header.width;
        double h = tr->header.height;
        // A track without a usable size is measured by the source's CPU picture instead.
        if (w < 1 || h < 1) {
            if (source->image.isNull())
                continue;
            w = source->image.width();
            h = source->image.height();
        }
        const QRectF r = layerRect(*source, w, h);
        const QPointF n = normalised(*source, s.x, s.y, w, h);
        if (!onLayer(n.x(), n.y()))
            continue;
        const double left = r.x() * canvasWidth;
        const double top = r.y() * canvasHeight;
        const QPointF tip(left + n.x() * r.width() * canvasWidth, top + n.y() * r.height() * canvasHeight);
        const double S = sizeFactor(r, w, h);
        // Serves both as the glow's radius and as the unit of the arrow's outline.
        const double R = 20.0 * S;

        // Painted before the arrow so that the glow lies beneath it.
        if ((s.flags & 2) || (s.button & (MouseTrack::Left | MouseTrack::Right))) {
            const bool left = s.button & MouseTrack::Left;
            const QColor base = left ? QColor(255, 100, 100) : QColor(100, 100, 255);
            QRadialGradient g(tip, R);
            QColor c0 = base, c1 = base, c2 = base;
            c0.setAlpha(150);
            c1.setAlpha(80);
            c2.setAlpha(0);
            g.setColorAt(0, c0);
            g.setColorAt(0.5, c1);
            g.setColorAt(1, c2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(g);
            painter.drawEllipse(tip, R, R);
        }

        QPainterPath arrow;
        static const double shape[][2] = {{0, 0}, {0, 1}, {0.25, 0.8}, {0.4, 1.2}, {0.55, 1.15}, {0.4, 0.75}, {0.7, 0.75}};
        arrow.moveTo(tip);
        // Entry 0 is the tip, where the path already starts.
        for (size_t i = 1; i < std::size(shape); ++i)
            arrow.lineTo(tip + QPointF(shape[i][0] * R, shape[i][1] * R));
        arrow.closeSubpath();

        painter.save();
        // The shadow is the same outline shifted by S. Restoring the painter afterwards keeps the
        // shift away from the arrow, which is drawn over it at the true tip.
        painter.translate(S, S);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawPath(arrow);
        painter.restore();

        painter.setPen(QPen(QBrush(Qt::black), 1.5 * S, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::white);
        painter.drawPath(arrow);
    }
}

// Besides dropping the tracks and clicks this zeroes both offsets, after which trackTime() returns
// times unchanged until the next syncToVideo().
void CursorOverlay::release()
{
    m_tracks.clear();
    m_clicks.clear();
    trackOffsetMs = 0;
    videoFirstFrameMs = 0;
}
