// Per-frame composition of VideoComposer: layer placement, the automatic zoom, the cursor and
// subtitles on the GPU, and the reduced CPU composition.
#include "VideoComposer.h"

#include "CpuLayerPainter.h"
#include "DecoderLayerFrameProvider.h"
#include "DecoderManager.h"
#include "GPUCompositorGL.h"
#include "LayerFrameProvider.h"
#include "LayerPlacement.h"
#include "ExternalLayerFrameProvider.h"
#include "LayerOverlaySources.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

// Values of LayerProperties::layerType told apart below; a layer of another type keeps its own
// geometry and gets neither zoom nor shadow.
constexpr int kScreenLayer = 0;
constexpr int kCameraLayer = 1;

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// Submits one frame in a fixed order: background, layers as the provider lists them, then cursor
// and subtitles. Without a compositor the untouched result is returned before anything is decoded.
// Placing a screen layer stores its zoom in m_lastZoomFactors and m_lastZoomCenters, which the
// cursor overlay reads afterwards, so the layers have to come before the cursor.
ComposeResult VideoComposer::composeFrame(const ComposeRequest &request, LayerFrameProvider &provider)
{
    ComposeResult result;
    if (!m_compositor)
        return result;
    const std::shared_ptr<const ComposeSnapshot> snapshot = projectSnapshot();

    QElapsedTimer timer;
    timer.start();
    const QList<LayerFrame> entries = provider.collectLayerFrames(request.sourceTimeMs);
    result.decodeUs = timer.nsecsElapsed() / 1000;
    // Restarted so that composeUs leaves out the time already counted in decodeUs.
    timer.restart();

    const int64_t cursorTime = m_cursorOverlay.trackTime(request.sourceTimeMs);

    // A cameraOnly frame takes no background and clears to alpha 0, so what surrounds the camera
    // stays transparent. In the other case m_decoderManager is dereferenced and has to exist.
    const BackgroundSource *source = request.cameraOnly ? nullptr : m_decoderManager->background.get();
    // An opaque colour drawn over the clear leaves just that colour: clearing to it is the same.
    const bool solid = source && source->color.isValid() && source->color.alpha() == 255;
    if (solid)
        m_compositor->beginFrame(source->color.redF(), source->color.greenF(), source->color.blueF(), 1.0f);
    else
        m_compositor->beginFrame(0.0f, 0.0f, 0.0f, request.cameraOnly ? 0.0f : request.clearAlpha);
    if (source && !solid) {
        if (GPUFrame *background = source->frame.get(); background && background->texture) {
            LayerDrawParams bg;
            bg.frame = background;
            // Layer rectangles are fractions of the canvas, so 1 by 1 covers all of it.
            bg.width = 1.0;
            bg.height = 1.0;
            bg.zIndex = -1000;
            m_compositor->drawLayer(bg);
        }
    }

    for (const LayerFrame &entry : entries) {
        if (!entry.properties.isVisible || !entry.frame)
            continue;
        // A camera is shrunk by the zoom stored so far, so it follows this frame's zoom only for
        // screens that stand before it in the list.
        m_compositor->drawLayer(computeLayerDrawParams(entry.properties, entry.frame, cursorTime,
                                                       request.timelineTimeMs, request.motionBlur, request));
    }

    if (!request.cameraOnly) {
        if (snapshot->renderMouse && m_cursorOverlay.hasTracks()) {
            // The overlay keeps these settings between frames, so they are taken from the snapshot
            // before drawing. A scale of 0.5 is raised to 1, one of 12 lowered to 8.
            m_cursorOverlay.cursorScale = std::clamp(snapshot->cursorScale, 1.0f, 8.0f);
            m_cursorOverlay.clickEffectType = snapshot->clickEffectType;
            m_cursorOverlay.smoothingWindowMs = CursorOverlay::smoothingWindowForStyle(snapshot->cursorAnimationStyle);
            const std::vector<CursorOverlaySource> sources = LayerOverlaySources::fromLayers(provider.layers());
            m_cursorOverlay.drawGpu(request.sourceTimeMs, LayerOverlaySources::pointers(sources), m_lastZoomFactors,
                                    m_lastZoomCenters);
        }
        // Subtitles are looked up by source time, whereas zoom events and camera clips go by
        // timeline time.
        if (m_subtitleRenderer.isReady() && m_subtitleRenderer.list() && snapshot->subtitleEnabled)
            m_subtitleRenderer.renderSubtitleAt(request.sourceTimeMs);
    }

    result.frame = m_compositor->endFrame();
    result.composeUs = timer.nsecsElapsed() / 1000;
    return result;
}

// Composes frames the caller has already decoded. Only raw frame pointers are taken from the
// entries, so the caller has to keep them alive until this returns. Null entries are dropped here;
// an entry with a null frame passes and is skipped in composeFrame.
GPUFrame *VideoComposer::composePreviewFrame(int64_t sourceTimeMs, int64_t timelineTimeMs,
                                             const QList<std::shared_ptr<LayerComposeInfo>> &layers,
                                             bool motionBlur, bool cameraOnly)
{
    QList<LayerFrame> inputs;
    inputs.reserve(layers.size());
    for (const std::shared_ptr<LayerComposeInfo> &info : layers) {
        if (info)
            inputs.append(LayerFrame{info->properties, info->frame.get()});
    }
    // The provider is given the address of the local list and must not outlive this call.
    ExternalLayerFrameProvider provider(&inputs);
    return composeFrame(frameRequest(sourceTimeMs, timelineTimeMs, motionBlur, cameraOnly), provider).frame;
}

ComposeRequest VideoComposer::frameRequest(int64_t sourceTimeMs, int64_t timelineTimeMs, bool motionBlur,
                                           bool cameraOnly) const
{
    const std::shared_ptr<const ComposeSnapshot> snapshot = projectSnapshot();
    ComposeRequest request;
    request.sourceTimeMs = sourceTimeMs;
    request.timelineTimeMs = timelineTimeMs;
    request.motionBlur = motionBlur;
    request.cameraOnly = cameraOnly;
    request.clearAlpha = cameraOnly ? 0.0f : 0.5f;
    if (snapshot->layerShadow > 0.001f && !cameraOnly) {
        request.shadowEnabled = true;
        // The order is offset x, offset y, blur, opacity, as computeLayerDrawParams reads them
        // back by index. A layerShadow of 0.5 gives a blur of 0.05.
        request.shadowParams = {0.0f, 0.0f, snapshot->layerShadow * 0.1f, 0.5f};
    }
    return request;
}

// Motion blur is off for these frames, so the zoom still moves but its blur values are not passed
// on.
GPUFrame *VideoComposer::composeExportFrame(int64_t sourceTimeMs, int64_t timelineTimeMs)
{
    DecoderLayerFrameProvider provider(m_decoderManager.get());
    ComposeRequest request = frameRequest(sourceTimeMs, timelineTimeMs, false, false);
    // A file has no transparency: whatever the background leaves uncovered is black.
    request.clearAlpha = 1.0f;
    return composeFrame(request, provider).frame;
}

// Works out where and how a layer is drawn. For a screen layer this also advances the zoom
// animation, so it is meant to run once per layer and frame: a second call at the same time would
// move a view that is following the cursor one step further.
LayerDrawParams VideoComposer::computeLayerDrawParams(const LayerProperties &entry, GPUFrame *frame,
                                                      int64_t cursorTimeMs, int64_t timelineTimeMs,
                                                      bool motionBlur, const ComposeRequest &request)
{
    const std::shared_ptr<const ComposeSnapshot> snapshot = projectSnapshot();
    LayerDrawParams params;
    params.frame = frame;
    LayerProperties layer = entry;
    const QSize frameSize = frame ? QSize(frame->width, frame->height) : QSize();
    const QSize canvas = canvasSize();

    if (layer.layerType == kCameraLayer) {
        // The clip at this timeline time replaces these four values; where there is none, the
        // layer's own stay in force.
        if (const ComposeSnapshot::CameraSpan *clip = snapshot->cameraClipAt(timelineTimeMs)) {
            layer.geometry = clip->geometry;
            layer.cornerRadius = clip->roundCorner;
            layer.cameraMirror = clip->mirror;
            layer.cameraPosType = clip->posType;
        }
    }
    if (layer.layerType == kScreenLayer)
        applyZoom(params, layer, cursorTimeMs, timelineTimeMs, motionBlur, *snapshot);

    QRectF rect = layer.geometry;
    // With a source region only that part is shown, so its size, not the whole frame's, decides
    // the shape of a screen layer.
    const QSize picture = layer.sourceRegion.isEmpty() ? frameSize : layer.sourceRegion.size();
    if (layer.layerType == kScreenLayer) {
        const int padding = snapshot->hasProject ? snapshot->canvasPadding : 0;
        // When screenRect yields no rectangle, the layer's stored geometry is used instead.
        rect = LayerPlacement::screenRect(QSizeF(picture), canvas, padding).value_or(layer.geometry);
        if (picture.width() > 0 && picture.height() > 0)
            params.cornerRectRatio = float(picture.width()) / float(picture.height());
    } else if (layer.layerType == kCameraLayer) {
        // The strongest zoom of all screens counts, with 1 as the floor: factors of 1.5 and 2 give
        // 2.
        float zoom = 1.0f;
        for (float z : std::as_const(m_lastZoomFactors))
            zoom = std::max(zoom, z);
        rect = LayerPlacement::shrinkCameraForZoom(LayerPlacement::cameraSquare(layer.geometry, layer.cameraPosType,
                                                                                canvas),
                                                   layer.cameraPosType, zoom);
        // A camera's crop depends on the frame size alone; its source region is ignored here and
        // in the crop step below.
        if (const std::optional<QRectF> crop = LayerPlacement::cameraCrop(frameSize)) {
            params.cropX = crop->x();
            params.cropY = crop->y();
            params.cropWidth = crop->width();
            params.cropHeight = crop->height();
        }
        params.mirrorHorizontal = layer.cameraMirror;
    }
    params.x = rect.x();
    params.y = rect.y();
    params.width = rect.width();
    params.height = rect.height();

    params.opacity = float(layer.opacity);
    params.rotation = float(layer.rotation);
    params.zIndex = layer.zIndex;
    params.cornerRadius = layer.cornerRadius;
    params.visible = layer.isVisible;

    // Region pixels become fractions of the frame: a region 960 wide at x 480 in a frame 1920 wide
    // gives cropX 0.25 and cropWidth 0.5. The size test keeps a missing or empty frame from
    // causing a division by zero.
    if (layer.layerType != kCameraLayer && !layer.sourceRegion.isEmpty() && frameSize.width() > 0
        && frameSize.height() > 0) {
        params.cropX = double(layer.sourceRegion.x()) / frameSize.width();
        params.cropY = double(layer.sourceRegion.y()) / frameSize.height();
        params.cropWidth = double(layer.sourceRegion.width()) / frameSize.width();
        params.cropHeight = double(layer.sourceRegion.height()) / frameSize.height();
    }

    if (request.shadowEnabled && (layer.layerType == kScreenLayer || layer.layerType == kCameraLayer)) {
        params.shadowEnabled = true;
        params.shadowOffsetX = request.shadowParams[0];
        params.shadowOffsetY = request.shadowParams[1];
        params.shadowBlur = request.shadowParams[2];
        params.shadowOpacity = request.shadowParams[3];
    }
    return params;
}

// Returns the smoothed cursor position as fractions of the track's width and height, so 480 in a
// width of 1920 gives 0.25, and positions outside are held at the edge. Where no position can be
// had the answer is the middle, which keeps the zoom centred.
QPointF VideoComposer::cursorPositionFor(int screenIndex, int64_t cursorTimeMs) const
{
    const QPointF centre(0.5, 0.5);
    const MouseTrack::Track *track = m_cursorOverlay.track(screenIndex);
    if (!track || track->header.width == 0 || track->header.height == 0)
        return centre;
    const MouseTrack::TrackPoint s =
        CursorOverlay::smoothSampleAt(track, cursorTimeMs, m_cursorOverlay.smoothingWindowMs);
    // A sample whose lowest flag bit is clear is treated as having no position.
    if (!(s.flags & 1))
        return centre;
    const QPointF p(std::clamp(double(s.x) / track->header.width, 0.0, 1.0),
                    std::clamp(double(s.y) / track->header.height, 0.0, 1.0));
    if (!finite(p) || p.x() < -0.1 || p.x() > 1.1 || p.y() < -0.1 || p.y() > 1.1)
        return centre;
    return p;
}

void VideoComposer::applyZoom(LayerDrawParams &params, const LayerProperties &layer, int64_t cursorTimeMs,
                              int64_t timelineTimeMs, bool motionBlur, const ComposeSnapshot &snapshot)
{
    const int key = layer.screenIndex;
    // Each screenIndex has its own state, created on first use and kept between frames, because
    // following the cursor starts from the previous centre.
    ZoomAnimationState &state = m_zoomStates[key];
    // Style 0 follows the cursor twice as fast as the others; without a project the state keeps
    // the speed it has.
    if (snapshot.hasProject)
        state.followSpeed = std::clamp(snapshot.screenAnimationStyle == 0 ? 2.0f : 1.0f, 0.1f, 10.0f);

    const QPointF cursor = cursorPositionFor(key, cursorTimeMs);
    ZoomFrame z = state.evaluate(timelineTimeMs, snapshot.activeZoomEvents, cursor, cursor);
    const QPointF centre(z.zoomCenterX, z.zoomCenterY);
    // An unusable centre must not reach the compositor or carry over into the next frame, so both
    // the result and the state go back to their defaults.
    if (!finite(centre) || std::abs(centre.x()) > 1.0 || std::abs(centre.y()) > 1.0) {
        z = ZoomFrame();
        state.reset();
    }
    params.zoomFactor = z.zoomFactor;
    params.zoomCenterX = z.zoomCenterX;
    params.zoomCenterY = z.zoomCenterY;
    // The zoom applies either way; without motion blur these fields keep their defaults, including
    // the blur of zooming in and out.
    if (motionBlur) {
        params.blurAmount = z.blurAmount;
        params.motionBlurDirX = z.motionBlurDirX;
        params.motionBlurDirY = z.motionBlurDirY;
        params.motionBlurAmount = z.motionBlurAmount;
    }
    // Stored after the fallback above, so the camera and the cursor work with the same zoom the
    // layer is drawn with.
    m_lastZoomFactors[key] = z.zoomFactor;
    m_lastZoomCenters[key] = QPointF(z.zoomCenterX, z.zoomCenterY);
}

// Gives the camera's square before any shrinking for zoom, so it can differ from the one drawn
// while a screen is zoomed. A negative timeline time skips the clip lookup and uses the layer's
// own placement; a layer that is no camera gives an empty rectangle.
QRectF VideoComposer::cameraOutputRect(const LayerProperties &layer, int64_t timelineTimeMs) const
{
    if (layer.layerType != kCameraLayer)
        return QRectF(0, 0, 0, 0);
    QRectF geometry = layer.geometry;
    int posType = layer.cameraPosType;
    if (timelineTimeMs >= 0) {
        const std::shared_ptr<const ComposeSnapshot> snapshot = projectSnapshot();
        if (const ComposeSnapshot::CameraSpan *clip = snapshot->cameraClipAt(timelineTimeMs)) {
            geometry = clip->geometry;
            posType = clip->posType;
        }
    }
    return LayerPlacement::cameraSquare(geometry, posType, canvasSize());
}

// Reads the layers from the decoder manager, which has to exist, and paints without zoom, cursor
// or subtitles.
void VideoComposer::paintLayersCpu(QPaintDevice *device, int64_t timeMs)
{
    QList<CpuLayerPainter::Layer> layers;
    for (LayerVideoSource *source : m_decoderManager->sources) {
        // The order matters: a hidden layer is not read at all, and the image is looked at only
        // after its read succeeded.
        if (!source->properties.isVisible || !readLayerCPUFrame(m_decoderManager.get(), source, timeMs)
            || source->image.isNull())
            continue;
        layers.append({source->properties, source->image});
    }
    const BackgroundSource *background = m_decoderManager->background.get();
    CpuLayerPainter::paint(device, background ? background->image : QImage(), layers);
}
