/*
 * Copies the project settings and clip lists into a shared object that is handed out as const, so
 * later edits to the project don't reach it. Inactive zoom events are dropped during the copy,
 * while inactive camera clips are kept with their flag, which the lookup by time then tests.
 */
#include "ComposeSnapshot.h"

#include "project/CameraClip.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEvent.h"
#include "project/ZoomEventListModel.h"

std::shared_ptr<const ComposeSnapshot> ComposeSnapshot::fromMetadata(const RecordMetadata *m)
{
    auto s = std::make_shared<ComposeSnapshot>();
    if (!m)
        return s;
    s->hasProject = true;
    s->canvasSize = m->canvasSize;
    s->canvasPadding = m->canvasPadding;
    s->renderMouse = m->renderMouse;
    s->cursorScale = m->cursorScale;
    s->screenAnimationStyle = m->screenAnimationStyle;
    s->cursorAnimationStyle = m->cursorAnimationStyle;
    s->clickEffectType = m->clickEffectType;
    s->layerShadow = m->layerShadow;
    s->subtitleEnabled = m->subtitle.enabled;
    if (const auto zooms = m->zoomEventListModel()) {
        for (const ZoomEvent &e : zooms->records()) {
            if (e.isActive())
                s->activeZoomEvents.append(ZoomSpan{e.startMs(), e.endMs(), e.zooms()});
        }
    }
    if (const auto clips = m->cameraClipListModel()) {
        for (const CameraClip &c : clips->records()) {
            s->cameraClips.append(CameraSpan{c.startMs(), c.endMs(), c.isActive(), c.geometry(),
                                             c.roundCornerFraction(), c.mirror(), int(c.posType())});
        }
    }
    return s;
}

const ComposeSnapshot::CameraSpan *ComposeSnapshot::cameraClipAt(int64_t t) const
{
    for (const CameraSpan &c : cameraClips) {
        // The end is exclusive: with clips 0-1000 and 1000-2000, time 1000 belongs to the second.
        // Where active clips overlap, the earlier one in the list wins.
        if (c.isActive && c.startMs <= t && t < c.endMs)
            return &c;
    }
    return nullptr;
}
