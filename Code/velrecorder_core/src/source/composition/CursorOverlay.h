#pragma once

#include "CursorImageType.h"
#include "CursorOverlaySource.h"
#include "mousetrack/MouseTrackTypes.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>

#include <map>
#include <memory>

class GPUCompositor;
class QPaintDevice;
class RecordMetadata;

struct CursorClick
{
    int16_t x = 0;
    int16_t y = 0;
    int64_t timeMs = 0;
};

// Draws the recorded pointer and its click effects onto composed frames from the project's
// mouse tracks, one per screen: through the GPU compositor, or painted as an arrow for CPU
// composition. Owned and used by the composing thread of one composer.
class VELRECORDER_CORE_EXPORT CursorOverlay
{
public:
    using Sources = QList<const CursorOverlaySource *>;

    GPUCompositor *compositor = nullptr;
    int canvasWidth = 1920;
    int canvasHeight = 1080;
    int padding = 0;
    int smoothingWindowMs = 0;
    float cursorScale = 3.0f;
    int clickEffectType = 0;
    int64_t trackOffsetMs = 0;
    int64_t videoFirstFrameMs = 0;

    using TrackSet = std::map<int, std::unique_ptr<MouseTrack::Track>>;

    bool loadTracks(const RecordMetadata *metadata);
    // loadTracks in two steps: reading the files (any thread) and taking the tracks over.
    static TrackSet readTracks(const RecordMetadata *metadata);
    bool takeTracks(TrackSet tracks);
    void syncToVideo(const Sources &sources, const QList<LayerProperties> &layers);
    int64_t trackTime(int64_t t) const;
    void drawGpu(int64_t t, const Sources &sources, const QMap<int, float> &zoomFactors,
                 const QMap<int, QPointF> &zoomCenters);
    void drawCpu(QPaintDevice *device, int64_t t, const Sources &sources);
    void release();

    bool hasTracks() const { return !m_tracks.empty(); }
    const MouseTrack::Track *track(int screen) const;
    const QList<CursorClick> clicks(int screen) const { return m_clicks.value(screen); }
    // Takes over a track for a screen (what loadTracks does per file).
    void setTrack(int screen, std::unique_ptr<MouseTrack::Track> track);

    static MouseTrack::TrackPoint sampleAt(const MouseTrack::Track *track, int64_t t);
    static MouseTrack::TrackPoint smoothSampleAt(const MouseTrack::Track *track, int64_t t, int windowMs);
    static CursorImageType imageForCursor(uint8_t cursor);
    static int smoothingWindowForStyle(int cursorAnimationStyle);

    // The canvas rectangle (fractions) a screen's pointer is placed in, for a track of size w x h.
    QRectF layerRect(const CursorOverlaySource &source, double w, double h) const;
    // Canvas pixels per track pixel (0.5..2) times the scale.
    float sizeFactor(const QRectF &rect, double w, double h) const;

private:
    const CursorOverlaySource *sourceFor(const Sources &sources, int screen) const;

    std::map<int, std::unique_ptr<MouseTrack::Track>> m_tracks;
    QMap<int, QList<CursorClick>> m_clicks;
};
