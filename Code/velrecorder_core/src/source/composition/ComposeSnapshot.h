#pragma once

#include "ZoomSpan.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QRectF>
#include <QSize>

#include <memory>

class RecordMetadata;

// The project values a composer reads per frame, copied on the thread that owns the project.
// Composing threads only ever see a whole, unchanging copy; an edit publishes a new one.
struct VELRECORDER_CORE_EXPORT ComposeSnapshot
{
    struct CameraSpan
    {
        int64_t startMs = 0;
        int64_t endMs = 0;
        bool isActive = true;
        QRectF geometry; // canvas fractions
        double roundCorner = 0.0;
        bool mirror = false;
        int posType = 8;
    };

    bool hasProject = false;
    QSize canvasSize;
    int canvasPadding = 0;
    bool renderMouse = true;
    float cursorScale = 1.0f;
    int screenAnimationStyle = 0;
    int cursorAnimationStyle = 1;
    int clickEffectType = 0;
    float layerShadow = 0.0f;
    bool subtitleEnabled = false;
    QList<ZoomSpan> activeZoomEvents; // list order
    QList<CameraSpan> cameraClips;    // list order

    // A null project gives an empty snapshot (hasProject false).
    static std::shared_ptr<const ComposeSnapshot> fromMetadata(const RecordMetadata *metadata);
    // The first active camera clip covering the timeline time, or null.
    const CameraSpan *cameraClipAt(int64_t timelineTimeMs) const;
};
