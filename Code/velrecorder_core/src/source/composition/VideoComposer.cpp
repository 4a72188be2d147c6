/*
 * Composes one output frame from a background, screen and camera layers, the mouse cursor and
 * subtitles, for the preview and for export. A pipeline must be initialised first: that creates
 * the compositor, to which the decoders, cursor overlay and subtitle renderer hold plain pointers.
 * Project settings are published as a shared snapshot, which composing code reads instead of the
 * editable metadata. Both frame calls build a request and a frame provider and end in
 * composeFrame, where drawing the screens records the zoom that camera placement and the cursor
 * then use. CPU painting is a separate, simpler path.
 */
#include "VideoComposer.h"

#include "common/BuiltinBackgrounds.h"
#include "ComposeCanvas.h"
#include "CpuLayerPainter.h"
#include "CursorImagePaths.h"
#include "DecoderLayerFrameProvider.h"
#include "DecoderManager.h"
#include "ExternalLayerFrameProvider.h"
#include "GPUCompositorGL.h"
#include "LayerFrameProvider.h"
#include "LayerOverlaySources.h"
#include "LayerPlacement.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEventListModel.h"
#include "subtitles/SubtitleLayoutManager.h"
#include "subtitles/SubtitleListModel.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Compared with LayerProperties::layerType, so both values must stay in step with the ones stored
// there. Layers of another type are still drawn, but without zoom, camera placement or shadow.
constexpr int kScreenLayer = 0;
constexpr int kCameraLayer = 1;

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

VideoComposer::VideoComposer(QObject *parent)
    : QObject(parent)
    , m_decoderManager(std::make_unique<DecoderManager>())
    , m_snapshot(ComposeSnapshot::fromMetadata(nullptr))
{
    // Together with the snapshot built from nullptr above, this lets the object be used before a
    // project is set: later code dereferences both without a null check.
    m_config.metadata = std::make_shared<RecordMetadata>();
}

VideoComposer::~VideoComposer()
{
    releaseComposeResources();
}

void VideoComposer::setConfig(const ComposeConfig &config)
{
    m_config = config;
    // A config without metadata gets an empty project, because initPipeline, attachOverlays and
    // setBackground dereference the pointer unchecked.
    if (!m_config.metadata)
        m_config.metadata = std::make_shared<RecordMetadata>();
    watchProjectLists();
    refreshProjectSnapshot();
}

std::shared_ptr<const ComposeSnapshot> VideoComposer::projectSnapshot() const
{
    // The returned pointer keeps its snapshot alive, so a caller goes on reading one consistent
    // set of values even when a refresh replaces the published one meanwhile. The atomic load
    // pairs with the atomic store in refreshProjectSnapshot.
    return std::atomic_load(&m_snapshot);
}

void VideoComposer::refreshProjectSnapshot()
{
    // Builds a whole new snapshot and swaps the pointer; the old one is left unchanged for whoever
    // still holds it. Metadata fields edited directly take effect in composing after a call to
    // this.
    std::atomic_store(&m_snapshot, ComposeSnapshot::fromMetadata(m_config.metadata.get()));
}

// Timeline edits of zoom events and camera clips reach a running preview without the editor
// having to remember to republish.
void VideoComposer::watchProjectLists()
{
    // Connections to the previous project's models go first. Without this, setting the same
    // project twice would connect its models twice and rebuild the snapshot twice for each edit.
    for (const QMetaObject::Connection &c : std::as_const(m_listConnections))
        disconnect(c);
    m_listConnections.clear();
    RecordMetadata *m = m_config.metadata.get();
    if (!m)
        return;
    const auto watch = [this](QAbstractItemModel *model) {
        if (!model)
            return;
        const auto refresh = [this] { refreshProjectSnapshot(); };
        m_listConnections << connect(model, &QAbstractItemModel::dataChanged, this, refresh)
                          << connect(model, &QAbstractItemModel::rowsInserted, this, refresh)
                          << connect(model, &QAbstractItemModel::rowsRemoved, this, refresh)
                          << connect(model, &QAbstractItemModel::modelReset, this, refresh);
    };
    watch(m->zoomEventListModel().get());
    watch(m->cameraClipListModel().get());
}

bool VideoComposer::loadMetadata(const QString &path)
{
    // Loading into a fresh object leaves the current project in place when the file can't be read;
    // then just m_lastError changes.
    auto metadata = std::make_shared<RecordMetadata>();
    if (!metadata->load(path)) {
        m_lastError = QStringLiteral("无法加载元数据文件: %1").arg(path);
        qWarning() << "[Compositor] 错误:" << m_lastError;
        return false;
    }
    setMetadata(std::move(metadata));
    return true;
}

void VideoComposer::setMetadata(std::shared_ptr<RecordMetadata> metadata)
{
    // Metadata must not be null here, as it is dereferenced on the next line; setConfig is the
    // entry that accepts a missing one.
    m_config.metadata = metadata;
    const QSize canvas = ComposeCanvas::evenSize(metadata->canvasSize);
    if (canvas != metadata->canvasSize) {
        qDebug() << "[Compositor] 画布对齐偶数" << metadata->canvasSize.width() << "x"
                 << metadata->canvasSize.height() << "->" << canvas.width() << "x" << canvas.height();
    }
    // The config holds the even size while the metadata keeps the size as stored, so code that
    // needs the composed size must ask canvasSize() and not the metadata.
    m_config.width = canvas.width();
    m_config.height = canvas.height();
    m_config.frameRate = metadata->frameRate;
    m_config.subtitle = metadata->subtitle;
    applySubtitleSettings();

    const BackgroundSettings &bg = metadata->background;
    if (bg.type == BackgroundSettings::BuiltInImage || bg.type == BackgroundSettings::CustomImage)
        qDebug() << "[Compositor] 背景图:" << bg.backgroundImagePath;
    else if (bg.type == BackgroundSettings::Color)
        qDebug() << "[Compositor] 背景色:" << bg.backgroundColor;

    watchProjectLists();
    refreshProjectSnapshot();
    qDebug() << "[Compositor] 元数据已加载 会话:" << metadata->sessionId << "画布:" << canvasSize()
             << "帧率:" << m_config.frameRate << "时长:" << metadata->duration << "ms 图层:"
             << metadata->initialLayers.size();
}

void VideoComposer::applySubtitleSettings()
{
    m_subtitleRenderer.config() = m_config.subtitle;
    if (m_config.subtitle.enabled && !m_config.subtitle.srtPath.isEmpty())
        qDebug() << "[Compositor] 字幕配置:" << m_config.subtitle.srtPath;
}

bool VideoComposer::initPipeline(const ComposeConfig &config)
{
    setConfig(config);
    RecordMetadata *m = m_config.metadata.get();
    if (m->canvasSize.width() > 0 && m->canvasSize.height() > 0) {
        const QSize canvas = ComposeCanvas::evenSize(m->canvasSize);
        qDebug() << "[Compositor] 画布尺寸" << m->canvasSize.width() << "x" << m->canvasSize.height() << "->"
                 << canvas.width() << "x" << canvas.height();
        // Must come before createGpuCompositor, which initialises the compositor with
        // canvasSize(). A project without a valid canvas size keeps the width and height given in
        // the config.
        m_config.width = canvas.width();
        m_config.height = canvas.height();
    }
    m_config.subtitle = m->subtitle;
    applySubtitleSettings();

    if (!createGpuCompositor()) {
        qCritical() << "[Compositor] GPU 流水线初始化失败";
        return false;
    }

    m_previewWidth = m_config.width;
    m_previewHeight = m_config.height;
    // The compositor starts at full canvas size because previewComposeSize needs an existing one
    // to ask whether the GPU is low-end. If the resize below fails, the preview stays at full size
    // and initialisation still succeeds.
    const QSize reduced = previewComposeSize();
    if (reduced != canvasSize()) {
        if (m_compositor->resize(reduced)) {
            m_previewWidth = reduced.width();
            m_previewHeight = reduced.height();
            qInfo() << "VideoComposer: 低端 GPU + 高分辨率，预览合成分辨率降至" << reduced.width() << "x"
                    << reduced.height() << "(画布" << m_config.width << "x" << m_config.height << ")";
            if (m_subtitleRenderer.isReady())
                m_subtitleRenderer.initSubtitleRenderer();
        }
    }

    m_decoderManager->mode = m_config.useGpu;
    m_decoderManager->compositor = m_compositor.get();
    // The overlays get the size really composed at, which can be smaller than the canvas.
    attachOverlays(previewSize());
    return true;
}

void VideoComposer::setTracksReadAhead(std::future<CursorOverlay::TrackSet> tracks)
{
    // The future is consumed by the next attachOverlays call, so it has to be set before the
    // pipeline is initialised.
    m_tracksReadAhead = std::move(tracks);
}

bool VideoComposer::initExportPipeline(const QSize &size, int fps, bool useGpu)
{
    RecordMetadata *m = m_config.metadata.get();
    m_lastError.clear();
    m_config.width = size.width();
    m_config.height = size.height();
    m_config.frameRate = fps;
    m_config.useGpu = useGpu ? 1 : 0;
    refreshProjectSnapshot();
    // Decoders and zoom state of an earlier export start over.
    if (m_compositor)
        m_compositor->makeCurrent();
    // Closing has to happen before createGpuCompositor below, which destroys the old compositor
    // and with it the context made current here.
    m_decoderManager->close();
    // Zoom state carries over from frame to frame. Left in place, the first frames of this export
    // would continue from where the last composed frame stopped.
    m_zoomStates.clear();
    m_lastZoomFactors.clear();
    m_lastZoomCenters.clear();

    // With useGpu false the compositor isn't created at all. A failed creation is no error here:
    // the decoders run in mode 0 and the export goes on with CPU composing.
    const bool gpu = useGpu && createGpuCompositor();
    if (useGpu && !gpu)
        qWarning() << "[Compositor] GPU 合成器不可用，使用 CPU 合成";
    m_previewWidth = size.width();
    m_previewHeight = size.height();
    m_decoderManager->mode = gpu ? 1 : 0;
    m_decoderManager->compositor = m_compositor.get();
    // The sources have to be open before attachOverlays, since syncCursorToVideo reads them from
    // the decoder manager.
    if (!openVideoSources(m_decoderManager.get(), m)) {
        m_lastError = QStringLiteral("无法打开图层视频");
        qWarning() << "[Compositor] 错误:" << m_lastError;
        return false;
    }
    // Only the GPU path draws subtitles; paintLayersCpu hands none to its painter, so the file
    // isn't read for it.
    if (gpu)
        loadSubtitleList();
    attachOverlays(size);
    return true;
}

// The project's SRT file for burning in, unless the editor handed its own list over. Relative
// paths belong to the asset folder.
void VideoComposer::loadSubtitleList()
{
    // A list that is already attached wins over the file, including one loaded here by an earlier
    // export.
    if (m_subtitleRenderer.list() || !m_config.subtitle.enabled || m_config.subtitle.srtPath.isEmpty())
        return;
    const QString path = m_config.metadata->resolveAssetFile(m_config.subtitle.srtPath);
    auto list = std::make_unique<SubtitleListModel>();
    if (!list->loadFromFile(path)) {
        qWarning().noquote() << "[Compositor] 无法加载字幕文件:" << path;
        return;
    }
    // The renderer is given a plain pointer, so this object has to own the list for as long as it
    // stays attached. If loading failed above, composing continues without subtitles.
    m_ownedSubtitleList = std::move(list);
    m_subtitleRenderer.attachList(m_ownedSubtitleList.get());
}

void VideoComposer::attachOverlays(const QSize &size)
{
    RecordMetadata *m = m_config.metadata.get();
    m_cursorOverlay.compositor = m_compositor.get();
    m_cursorOverlay.canvasWidth = size.width();
    m_cursorOverlay.canvasHeight = size.height();
    m_cursorOverlay.padding = m->canvasPadding;
    // Calling get() waits until the tracks read ahead are ready and leaves the future invalid, so
    // a second attachOverlays call loads the tracks itself from the metadata.
    const bool tracks = m_tracksReadAhead.valid() ? m_cursorOverlay.takeTracks(m_tracksReadAhead.get())
                                                  : m_cursorOverlay.loadTracks(m);
    if (tracks)
        syncCursorToVideo();

    if (SubtitleLayoutManager *layout = m_subtitleRenderer.layoutManager())
        layout->setCanvasSize(size);

    // The result is ignored on purpose of control flow: a background that can't be loaded doesn't
    // stop the pipeline from starting.
    setBackground(size);
}

QSize VideoComposer::previewComposeSize() const
{
    const QSize canvas = canvasSize();
    // Without a compositor the kind of GPU is unknown, so the full canvas is used.
    if (canvas.width() <= 0 || canvas.height() <= 0 || !m_compositor || !m_compositor->isLowEndGpu())
        return canvas;
    return ComposeCanvas::lowEndPreviewSize(canvas);
}

bool VideoComposer::setBackground(const QSize &size)
{
    const BackgroundSettings &bg = m_config.metadata->background;
    if (bg.type == BackgroundSettings::BuiltInImage || bg.type == BackgroundSettings::CustomImage) {
        const QString path = bg.type == BackgroundSettings::BuiltInImage ? builtinBackgroundPath(bg.builtInImageId)
                                                                          : bg.backgroundImagePath;
        // An unknown built-in id gives an empty path, which ends here with false before the
        // decoder manager is asked to load it.
        return !path.isEmpty() && m_decoderManager->loadBackgroundImage(path);
    }
    if (bg.type == BackgroundSettings::Color)
        return !bg.backgroundColor.isEmpty()
            && m_decoderManager->createBackgroundColor(bg.backgroundColor, size.width(), size.height());
    return false;
}

bool VideoComposer::updateCanvasSize()
{
    RecordMetadata *m = m_config.metadata.get();
    if (!m || !m_compositor) {
        qWarning() << "[Compositor] updateCanvasSize: 未初始化";
        return false;
    }
    if (m->canvasSize.width() <= 0 || m->canvasSize.height() <= 0) {
        qWarning() << "[Compositor] 无效画布尺寸:" << m->canvasSize.width() << "x" << m->canvasSize.height();
        return false;
    }
    // Published before the size comparison, so that other changed settings, such as the padding,
    // reach composing even when the canvas size is the same and the method returns early.
    refreshProjectSnapshot();
    const QSize canvas = ComposeCanvas::evenSize(m->canvasSize);
    if (canvas == canvasSize())
        return true;

    qDebug() << "[Compositor] 画布尺寸" << canvasSize() << "->" << canvas;
    const QSize old = canvasSize();
    // Set before the resize because previewComposeSize works from canvasSize(). The old values are
    // kept in `old` for the case that the resize fails.
    m_config.width = canvas.width();
    m_config.height = canvas.height();
    const QSize preview = previewComposeSize();
    if (!m_compositor->resize(preview)) {
        qWarning() << "[Compositor] GPU resize 失败，已回滚";
        // Restoring the old size keeps the config in line with the compositor, and the next call
        // sees a difference again and retries instead of returning early.
        m_config.width = old.width();
        m_config.height = old.height();
        return false;
    }
    m_previewWidth = preview.width();
    m_previewHeight = preview.height();

    // From here on, the parts that depend on the size follow the resized compositor: cursor
    // overlay, background and subtitle layout take the preview size, not the canvas size.
    m_cursorOverlay.canvasWidth = m_previewWidth;
    m_cursorOverlay.canvasHeight = m_previewHeight;
    m_cursorOverlay.padding = m->canvasPadding;
    updateBackground();
    if (SubtitleLayoutManager *layout = m_subtitleRenderer.layoutManager())
        layout->setCanvasSize(preview);
    if (m_subtitleRenderer.isReady())
        m_subtitleRenderer.initSubtitleRenderer();
    qDebug() << "[Compositor] 画布更新完成 预览" << m_previewWidth << "x" << m_previewHeight;
    return true;
}

bool VideoComposer::updateBackground()
{
    if (!m_config.metadata || !m_decoderManager) {
        qWarning() << "[Compositor] updateBackground: 未初始化";
        return false;
    }
    // Prefers the compositor's own size, which may be the reduced preview size, and falls back to
    // the configured canvas when there is no compositor or it reports an empty size.
    QSize size = m_compositor ? m_compositor->canvasSize() : QSize();
    if (size.width() <= 0 || size.height() <= 0)
        size = canvasSize();
    return setBackground(size);
}

bool VideoComposer::updateCursor()
{
    RecordMetadata *m = m_config.metadata.get();
    if (!m || !m_compositor) {
        qWarning() << "[Compositor] updateCursor: 未初始化";
        return false;
    }
    refreshProjectSnapshot();
    const CursorImagePaths paths = cursorImagePaths(m->cursorStyleId);
    // The arrow is the one image a style must have. Other images may be missing, in which case
    // their paths are passed on empty.
    if (paths.arrowPath.isEmpty()) {
        qWarning() << "[Compositor] 光标样式路径无效:" << m->cursorStyleId;
        return false;
    }
    return m_compositor->loadCursors(paths);
}

void VideoComposer::syncCursorToVideo()
{
    const std::vector<CursorOverlaySource> sources = LayerOverlaySources::fromLayers(m_decoderManager->sources);
    m_cursorOverlay.syncToVideo(LayerOverlaySources::pointers(sources), m_config.metadata->initialLayers);
}

bool VideoComposer::createGpuCompositor()
{
    // Nothing may keep pointing at the compositor being replaced, also when no new one comes.
    m_decoderManager->compositor = nullptr;
    m_cursorOverlay.compositor = nullptr;
    m_subtitleRenderer.setCompositor(nullptr);
    m_compositor.reset();
    std::unique_ptr<GPUCompositorGL> compositor =
        m_compositorFactory ? m_compositorFactory() : std::make_unique<GPUCompositorGL>();
    if (!compositor) {
        qWarning() << "[Compositor] 无法创建 GPU 合成器";
        return false;
    }
    // The new compositor stays local until it is initialised. On failure m_compositor is therefore
    // null, and composeFrame returns an empty result instead of drawing with a half-built one.
    if (!compositor->initialize(canvasSize())) {
        qWarning() << "[Compositor] GPU 合成器初始化失败";
        return false;
    }
    m_compositor = std::move(compositor);
    m_compositor->setCursorScale(m_config.cursorScale);
    qDebug() << "[Compositor] 光标缩放:" << m_config.cursorScale;
    // Needs m_compositor to be set already. Its result is ignored, so a cursor style without
    // images doesn't make the compositor fail.
    updateCursor();
    m_subtitleRenderer.setCompositor(m_compositor.get());
    if (m_config.subtitle.enabled)
        m_subtitleRenderer.reloadSubtitleConfig(m_config.subtitle, canvasSize());
    qDebug() << "[Compositor] GPU 合成器就绪";
    return true;
}

CursorImagePaths VideoComposer::cursorImagePaths(const QString &styleId)
{
    const QString folder = QStringLiteral(":/velrecorder_core/src/resources/mouse/%1/").arg(styleId);
    const auto image = [&folder](const char *name) {
        // Checks the embedded resource and returns an empty string for a missing image, so a style
        // may supply only some of the shapes.
        const QString path = folder + QLatin1String(name);
        return QFileInfo::exists(path) ? path : QString();
    };
    CursorImagePaths paths;
    paths.styleId = styleId;
    paths.arrowPath = image("Arrow.png");
    paths.pointerPath = image("Pointer.png");
    paths.textPath = image("Text.png");
    paths.waitPath = image("Wait.png");
    paths.crossPath = image("Cross.png");
    paths.sizeNSPath = image("SizeNS.png");
    paths.sizeWEPath = image("SizeWE.png");
    paths.sizeNWSEPath = image("SizeNWSE.png");
    paths.sizeNESWPath = image("SizeNESW.png");
    paths.sizeAllPath = image("SizeAll.png");
    paths.noPath = image("No.png");
    paths.helpPath = image("Help.png");
    paths.progressPath = image("Progress.png");
    paths.openHandPath = image("OpenHand.png");
    paths.closedHandPath = image("ClosedHand.png");
    return paths;
}

QString VideoComposer::builtinBackgroundPath(const QString &id)
{
    if (id.isEmpty())
        return {};
    const QString path = BuiltinBackgrounds::pathForId(id);
    if (path.isEmpty())
        qWarning() << "[Compositor] 未找到内置背景图 ID:" << id;
    return path;
}

// Edits on the list's thread republish the copy the composing threads draw from.
void VideoComposer::setSubtitleList(SubtitleListModel *list)
{
    // The old list's signals are cut before the new one is attached; otherwise edits to a list no
    // longer shown would still trigger publishing. Passing null just detaches.
    for (const QMetaObject::Connection &c : std::as_const(m_subtitleConnections))
        disconnect(c);
    m_subtitleConnections.clear();
    m_subtitleRenderer.attachList(list);
    if (!list)
        return;
    const auto republish = [this] { m_subtitleRenderer.publishList(); };
    m_subtitleConnections << connect(list, &QAbstractItemModel::dataChanged, this, republish)
                          << connect(list, &QAbstractItemModel::rowsInserted, this, republish)
                          << connect(list, &QAbstractItemModel::rowsRemoved, this, republish)
                          << connect(list, &QAbstractItemModel::modelReset, this, republish)
                          << connect(list, &SubtitleListModel::subtitleDataChanged, this, republish);
}

void VideoComposer::cancel()
{
    // The request is dropped when nothing is composing, so it can't linger and stop a later run.
    if (m_composing.load())
        m_cancelRequested.store(true);
}

void VideoComposer::releaseComposeResources()
{
    // Detaches the list from the renderer before m_ownedSubtitleList is reset below, so the
    // renderer isn't left with a pointer to a deleted list.
    setSubtitleList(nullptr);
    m_subtitleRenderer.release();
    m_ownedSubtitleList.reset();
    m_zoomStates.clear();
    m_lastZoomFactors.clear();
    m_lastZoomCenters.clear();
    m_cursorOverlay.release();
    // The export's encoder, audio and muxer are closed here, before the decoders and the
    // compositor they may share.
    // GPU frames of the decoders are freed with the compositor's context current.
    if (m_compositor)
        m_compositor->makeCurrent();
    if (m_decoderManager) {
        m_decoderManager->close();
        m_decoderManager->compositor = nullptr;
    }
    // Dependents let go of the compositor before it is destroyed. The method can run again
    // afterwards, as the compositor and decoder manager are checked before use.
    m_subtitleRenderer.setCompositor(nullptr);
    m_cursorOverlay.compositor = nullptr;
    m_compositor.reset();
}

ComposeResult VideoComposer::composeFrame(const ComposeRequest &request, LayerFrameProvider &provider)
{
    ComposeResult result;
    // Returns a result without a frame when no GPU pipeline is ready.
    if (!m_compositor)
        return result;
    const std::shared_ptr<const ComposeSnapshot> snapshot = projectSnapshot();

    QElapsedTimer timer;
    timer.start();
    // For an export, this is where the decoder-backed provider is asked for its frames, so the
    // time is counted as decoding; the timer then restarts for composing. Nanoseconds divided by
    // 1000 give microseconds.
    const QList<LayerFrame> entries = provider.collectLayerFrames(request.sourceTimeMs);
    result.decodeUs = timer.nsecsElapsed() / 1000;
    timer.restart();

    const int64_t cursorTime = m_cursorOverlay.trackTime(request.sourceTimeMs);

    // A camera-only frame has no background, cursor or subtitles and is cleared to full
    // transparency. The layers themselves are not filtered here, so the provider decides which
    // ones appear.
    const BackgroundSource *source = request.cameraOnly ? nullptr : m_decoderManager->background.get();
    // An opaque colour drawn over the clear leaves just that colour: clearing to it is the same.
    const bool solid = source && source->color.isValid() && source->color.alpha() == 255;
    if (solid)
        m_compositor->beginFrame(source->color.redF(), source->color.greenF(), source->color.blueF(), 1.0f,
                                 request.outputSize);
    else
        m_compositor->beginFrame(0.0f, 0.0f, 0.0f, request.cameraOnly ? 0.0f : request.clearAlpha, request.outputSize);
    if (source && !solid) {
        if (GPUFrame *background = source->frame.get(); background && background->texture) {
            LayerDrawParams bg;
            bg.frame = background;
            bg.width = 1.0;
            bg.height = 1.0;
            bg.zIndex = -1000;
            m_compositor->drawLayer(bg);
        }
    }

    // Order matters: drawing a screen records its zoom, and a camera is sized from the recorded
    // zooms. A camera listed ahead of its screen would use the factor of the previous frame.
    for (const LayerFrame &entry : entries) {
        if (!entry.properties.isVisible || !entry.frame)
            continue;
        m_compositor->drawLayer(computeLayerDrawParams(entry.properties, entry.frame, cursorTime,
                                                       request.timelineTimeMs, request.motionBlur, request));
    }

    if (!request.cameraOnly) {
        // The cursor comes after the layers because it needs the zoom factors and centres they
        // have just recorded.
        if (snapshot->renderMouse && m_cursorOverlay.hasTracks()) {
            // A scale outside 1 to 8 is pulled to the nearest limit: 0.5 draws at 1.0 and 10 at
            // 8.0.
            m_cursorOverlay.cursorScale = std::clamp(snapshot->cursorScale, 1.0f, 8.0f);
            m_cursorOverlay.clickEffectType = snapshot->clickEffectType;
            m_cursorOverlay.smoothingWindowMs = CursorOverlay::smoothingWindowForStyle(snapshot->cursorAnimationStyle);
            const std::vector<CursorOverlaySource> sources = LayerOverlaySources::fromLayers(provider.layers());
            m_cursorOverlay.drawGpu(request.sourceTimeMs, LayerOverlaySources::pointers(sources), m_lastZoomFactors,
                                    m_lastZoomCenters);
        }
        if (m_subtitleRenderer.isReady() && snapshot->subtitleEnabled)
            m_subtitleRenderer.renderSubtitleAt(request.sourceTimeMs);
    }

    result.frame = m_compositor->endFrame();
    result.composeUs = timer.nsecsElapsed() / 1000;
    return result;
}

GPUFrame *VideoComposer::composePreviewFrame(int64_t sourceTimeMs, int64_t timelineTimeMs,
                                             const QList<std::shared_ptr<LayerComposeInfo>> &layers,
                                             bool motionBlur, bool cameraOnly, const QSize &outputSize)
{
    QList<LayerFrame> inputs;
    inputs.reserve(layers.size());
    for (const std::shared_ptr<LayerComposeInfo> &info : layers) {
        // Missing entries are dropped, but an entry with a null frame is kept and skipped later by
        // composeFrame. The raw frame pointers rely on `layers` holding the entries until
        // composing returns.
        if (info)
            inputs.append(LayerFrame{info->properties, info->frame.get()});
    }
    ExternalLayerFrameProvider provider(&inputs);
    ComposeRequest request = frameRequest(sourceTimeMs, timelineTimeMs, motionBlur, cameraOnly);
    request.outputSize = outputSize;
    return composeFrame(request, provider).frame;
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
    // In a preview, areas not covered by a background or layer stay half transparent;
    // composeExportFrame overrides this value.
    request.clearAlpha = cameraOnly ? 0.0f : 0.5f;
    if (snapshot->layerShadow > 0.001f && !cameraOnly) {
        request.shadowEnabled = true;
        // The order is offset x, offset y, blur, opacity, read back by index in
        // computeLayerDrawParams. A layerShadow of 0.5 gives a blur of 0.05; the opacity stays 0.5
        // for each strength.
        request.shadowParams = {0.0f, 0.0f, snapshot->layerShadow * 0.1f, 0.5f};
    }
    return request;
}

GPUFrame *VideoComposer::composeExportFrame(int64_t sourceTimeMs, int64_t timelineTimeMs)
{
    DecoderLayerFrameProvider provider(m_decoderManager.get());
    ComposeRequest request = frameRequest(sourceTimeMs, timelineTimeMs, false, false);
    // A file has no transparency: whatever the background leaves uncovered is black.
    request.clearAlpha = 1.0f;
    return composeFrame(request, provider).frame;
}

LayerDrawParams VideoComposer::computeLayerDrawParams(const LayerProperties &entry, GPUFrame *frame,
                                                      int64_t cursorTimeMs, int64_t timelineTimeMs,
                                                      bool motionBlur, const ComposeRequest &request)
{
    const std::shared_ptr<const ComposeSnapshot> snapshot = projectSnapshot();
    LayerDrawParams params;
    params.frame = frame;
    // Works on a copy, so the clip values filled in below never reach the caller's layer.
    LayerProperties layer = entry;
    const QSize frameSize = frame ? QSize(frame->width, frame->height) : QSize();
    const QSize canvas = canvasSize();

    if (layer.layerType == kCameraLayer) {
        // A clip covering this timeline moment replaces the camera's geometry, corners, mirroring
        // and position type. Between clips the layer's own values apply.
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
    // When just a region of the recording is shown, the placement follows the region's shape
    // rather than that of the whole frame.
    const QSize picture = layer.sourceRegion.isEmpty() ? frameSize : layer.sourceRegion.size();
    if (layer.layerType == kScreenLayer) {
        const int padding = snapshot->hasProject ? snapshot->canvasPadding : 0;
        rect = LayerPlacement::screenRect(QSizeF(picture), canvas, padding).value_or(layer.geometry);
        // Stays at its default for an empty picture, which avoids dividing by zero. A 1920x1080
        // picture gives about 1.78.
        if (picture.width() > 0 && picture.height() > 0)
            params.cornerRectRatio = float(picture.width()) / float(picture.height());
    } else if (layer.layerType == kCameraLayer) {
        float zoom = 1.0f;
        // The strongest zoom among the screens decides how the camera is adjusted. Factors of 1.5
        // and 2.0 give 2.0, and starting from 1.0 means a camera without zoomed screens is passed
        // a neutral factor.
        for (float z : std::as_const(m_lastZoomFactors))
            zoom = std::max(zoom, z);
        rect = LayerPlacement::shrinkCameraForZoom(LayerPlacement::cameraSquare(layer.geometry, layer.cameraPosType,
                                                                                canvas),
                                                   layer.cameraPosType, zoom);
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

    if (layer.layerType != kCameraLayer && !layer.sourceRegion.isEmpty() && frameSize.width() > 0
        && frameSize.height() > 0) {
        // Turns the region from pixels into fractions of the frame: x = 480 and width = 960 in a
        // 1920 wide frame become 0.25 and 0.5. Cameras are left out because their crop was set
        // above.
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

QPointF VideoComposer::cursorPositionFor(int screenIndex, int64_t cursorTimeMs) const
{
    const QPointF centre(0.5, 0.5);
    // Falls back to the centre of the screen when there is no track or its size is zero, so the
    // zoom still has a target and the division below is defined.
    const MouseTrack::Track *track = m_cursorOverlay.track(screenIndex);
    if (!track || track->header.width == 0 || track->header.height == 0)
        return centre;
    const MouseTrack::TrackPoint s =
        CursorOverlay::smoothSampleAt(track, cursorTimeMs, m_cursorOverlay.smoothingWindowMs);
    if (!(s.flags & 1))
        return centre;
    // Converts to fractions of the recorded area and limits them to it: x = 480 of 1920 gives
    // 0.25, and x = 2000 gives 1.0.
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
    // Creates the state the first time a screen is seen. Keeping one per screen index stops the
    // zoom of one screen from disturbing another's.
    ZoomAnimationState &state = m_zoomStates[key];
    if (snapshot.hasProject)
        state.followSpeed = std::clamp(snapshot.screenAnimationStyle == 0 ? 2.0f : 1.0f, 0.1f, 10.0f);

    const QPointF cursor = cursorPositionFor(key, cursorTimeMs);
    ZoomFrame z = state.evaluate(timelineTimeMs, snapshot.activeZoomEvents, cursor, cursor);
    const QPointF centre(z.zoomCenterX, z.zoomCenterY);
    // An unusable centre drops this frame to the default zoom and resets the state, so the bad
    // value isn't carried into the next frame.
    if (!finite(centre) || std::abs(centre.x()) > 1.0 || std::abs(centre.y()) > 1.0) {
        z = ZoomFrame();
        state.reset();
    }
    params.zoomFactor = z.zoomFactor;
    params.zoomCenterX = z.zoomCenterX;
    params.zoomCenterY = z.zoomCenterY;
    // Without motion blur the zoom itself still applies; only the blur fields keep their defaults.
    if (motionBlur) {
        params.blurAmount = z.blurAmount;
        params.motionBlurDirX = z.motionBlurDirX;
        params.motionBlurDirY = z.motionBlurDirY;
        params.motionBlurAmount = z.motionBlurAmount;
    }
    // Recorded after the fallback above, so the cursor and the camera follow the zoom that is
    // really drawn.
    m_lastZoomFactors[key] = z.zoomFactor;
    m_lastZoomCenters[key] = QPointF(z.zoomCenterX, z.zoomCenterY);
}

QRectF VideoComposer::cameraOutputRect(const LayerProperties &layer, int64_t timelineTimeMs) const
{
    if (layer.layerType != kCameraLayer)
        return QRectF(0, 0, 0, 0);
    QRectF geometry = layer.geometry;
    int posType = layer.cameraPosType;
    // A negative time means no clip lookup, and the layer's own geometry is used. The result is
    // the unzoomed square: the shrinking done in computeLayerDrawParams is not applied here.
    if (timelineTimeMs >= 0) {
        const std::shared_ptr<const ComposeSnapshot> snapshot = projectSnapshot();
        if (const ComposeSnapshot::CameraSpan *clip = snapshot->cameraClipAt(timelineTimeMs)) {
            geometry = clip->geometry;
            posType = clip->posType;
        }
    }
    return LayerPlacement::cameraSquare(geometry, posType, canvasSize());
}

void VideoComposer::paintLayersCpu(QPaintDevice *device, int64_t timeMs)
{
    QList<CpuLayerPainter::Layer> layers;
    for (LayerVideoSource *source : m_decoderManager->sources) {
        // The visibility test comes first so that hidden layers aren't decoded. The image is
        // checked only after the read, and a layer that fails either step is left out while the
        // others are still painted.
        if (!source->properties.isVisible || !readLayerCPUFrame(m_decoderManager.get(), source, timeMs)
            || source->image.isNull())
            continue;
        layers.append({source->properties, source->image});
    }
    const BackgroundSource *background = m_decoderManager->background.get();
    // The painter gets just the background, layer properties and images, so zoom, cursor and
    // subtitles play no part in this path. Without a background it receives a null image.
    CpuLayerPainter::paint(device, background ? background->image : QImage(), layers);
}
