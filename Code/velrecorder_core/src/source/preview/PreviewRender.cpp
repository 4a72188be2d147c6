// The picture side of Preview: the video render thread paced by the audio clock, the peek
// thread, crop frames, stills and look changes.
#include "Preview.h"

#include "gpu/GLContextLease.h"
#include "PlaybackFramePicker.h"
#include "PreviewUploader.h"
#include "composition/ComposeCanvas.h"
#include "composition/GPUCompositorGL.h"
#include "composition/VideoComposer.h"
#include "playback/PeekVideoDecoder.h"
#include "playback/PlaybackVideoDecoder.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstdlib>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int kCameraLayer = 1;

int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The composer lock, with the compositor's context lent to this thread and current.
class ComposerAccess
{
public:
    ComposerAccess(std::mutex &lock, VideoComposer *composer)
        : m_guard(lock)
        , m_compositor(composer ? composer->compositor() : nullptr)
        , m_lease(m_compositor ? m_compositor->context() : nullptr)
    {
        if (m_compositor && (!m_lease.isHeld() || !m_compositor->makeCurrent()))
            m_compositor = nullptr;
    }
    GPUCompositorGL *compositor() const { return m_compositor; }

private:
    std::lock_guard<std::mutex> m_guard;
    GPUCompositorGL *m_compositor;
    GLContextLease m_lease;
};

} // namespace

int64_t Preview::steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t Preview::frameSlot(int64_t playMs, int64_t fps)
{
    // Frame k starts at k / fps seconds, which the decoders round to the nearest millisecond
    // (halves away from zero) before comparing: the slot counts frames the same way, or a time
    // just before an exact boundary would name the previous frame while the decoders already
    // hand out the next one.
    return std::max<int64_t>(0, ((playMs * 1000 + 500) * fps - 1) / 1000000);
}

int64_t Preview::audiblePlayMs() const
{
    std::lock_guard<std::mutex> clock(m_clockLock);
    if (m_postedPlayMs < 0)
        return -1;
    const int64_t sinceUs = steadyUs() - m_postedAtUs;
    return std::max<int64_t>(0, m_postedPlayMs + (sinceUs - m_outputLatencyUs.load()) / 1000);
}

void Preview::videoRenderThread()
{
    qDebug() << "[Preview] 视频渲染线程启动";
    const int64_t fps = std::max(1, m_frameRate);
    const int64_t periodUs = 1000000 / fps;
    int64_t dueUs = -1; // when this wake-up was meant to happen
    int64_t lastSlot = -1; // the frame period composed last
    // A picture reaches the screen after its composition and the window's next frame: it is
    // composed that much ahead of the sound, so both arrive together. The composition time is
    // averaged; the wait for the middle of the period counts half a period and the window's
    // frame one. Erring long only makes the sound a little late, which viewers notice far less
    // than sound ahead of the picture.
    int64_t composeUs = 0;
    std::unique_lock<std::mutex> state(m_stateLock);
    while (!m_videoStop.load()) {
        m_videoWake.wait(state, [this] {
            if (m_videoStop.load())
                return true;
            if (m_paused)
                return false;
            std::lock_guard<std::mutex> clock(m_clockLock);
            return m_postedPlayMs >= 0;
        });
        if (m_videoStop.load())
            break;
        state.unlock();

        const int64_t startUs = steadyUs();
        // Woken more than half a period late: this period's frame is lost like an overrun's.
        if (dueUs >= 0 && startUs - dueUs > periodUs / 2) {
            ++m_lateWakeups;
            qDebug() << "[Preview] 渲染线程唤醒延迟" << (startUs - dueUs) / 1000.0 << "ms";
        }
        const int64_t leadMs = (composeUs + periodUs * 3 / 2) / 1000;
        const int64_t audibleMs = audiblePlayMs();
        const int64_t playMs = audibleMs >= 0 ? audibleMs + leadMs : -1;
        const int64_t slot = playMs >= 0 ? frameSlot(playMs, fps) : -1;
        // A wake-up that jitter brought back into the period just composed would show its frame
        // twice.
        const bool compose = playMs >= 0 && slot != lastSlot;
        if (compose) {
            const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
            renderVideoFrame(PlaybackClips::playToDecode(snap->clips, playMs),
                             PlaybackClips::playToTimeline(snap->clips, playMs));
            lastSlot = slot;
        }
        const int64_t spentUs = steadyUs() - startUs;
        if (compose)
            composeUs += std::clamp<int64_t>((std::min(spentUs, periodUs) - composeUs) / 8, -1000, 1000);
        if (spentUs > periodUs) {
            ++m_overrunFrames;
            qDebug() << "[Preview] 合成耗时" << spentUs / 1000.0 << "ms，超过帧周期" << periodUs / 1000.0 << "ms";
        }
        // Compose once per frame period, in the middle of the next period of playback time, so
        // each composition falls on a frame of its own even when wake-ups jitter a little.
        int64_t waitUs = periodUs;
        if (playMs >= 0) {
            const int64_t nowPlayUs = (int64_t(audiblePlayMs()) + leadMs) * 1000;
            const int64_t nextMiddleUs = ((slot + 1) * 2 + 1) * 1000000 / (2 * fps);
            waitUs = std::clamp<int64_t>(nextMiddleUs - nowPlayUs, 1000, 2 * periodUs);
        }
        dueUs = steadyUs() + waitUs;
        state.lock();
        m_videoWake.wait_for(state, std::chrono::microseconds(waitUs), [this] { return m_videoStop.load(); });
        if (m_paused) {
            dueUs = -1;
            lastSlot = -1;
        }
    }
    qDebug() << "[Preview] 视频渲染线程停止";
}

void Preview::refreshProperties(LayerList &layers) const
{
    const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
    for (const std::shared_ptr<LayerComposeInfo> &info : layers) {
        if (const LayerProperties *current = snap->layer(info->properties.layerId))
            info->properties = *current;
    }
}

void Preview::renderVideoFrame(int64_t decodeMs, int64_t timelineMs)
{
    const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
    QList<PlaybackVideoDecoder *> decoders;
    for (const DecoderEntry &entry : std::as_const(m_layers))
        decoders.append(entry.playback.get());
    const PlaybackFramePicker::Pick pick = PlaybackFramePicker::pick(decoders, decodeMs);
    if (!pick.complete) {
        ++m_missingFrames;
        return;
    }
    struct Due
    {
        const DecoderEntry *entry;
        FrameWrapper frame;
        int64_t ms;
    };
    QList<Due> due;
    for (int i = 0; i < pick.frames.size(); ++i)
        due.append({ &m_layers.at(i), pick.frames.at(i).frame, pick.frames.at(i).ms });
    const bool behind = pick.behind;
    // A decoder is behind and every layer would show the frame composed last: composing it again
    // would show the same picture twice and take processor time from the decoding.
    bool unchanged = behind && due.size() == m_lastPlaybackFrameMs.size();
    for (int i = 0; unchanged && i < due.size(); ++i)
        unchanged = due.at(i).ms == m_lastPlaybackFrameMs.at(i);
    if (unchanged) {
        ++m_missingFrames;
        return;
    }

    ComposerAccess access(m_composerLock, m_composer.get());
    GPUCompositorGL *compositor = access.compositor();
    LayerList layers;
    for (const Due &d : std::as_const(due)) {
        LayerProperties properties = d.entry->properties;
        if (const LayerProperties *current = snap->layer(d.entry->layerId))
            properties = *current;
        // A picture of the last composition that nobody else holds is refilled in place, or kept
        // as it is when the same frame is still due.
        std::shared_ptr<LayerComposeInfo> info;
        for (const std::shared_ptr<LayerComposeInfo> &last : std::as_const(m_lastLayers)) {
            if (last.use_count() == 1 && last->properties.layerId == d.entry->layerId && last->frame) {
                info = last;
                break;
            }
        }
        bool ok = false;
        if (compositor && !m_simulateLoss.load()) {
            if (info && info->frame->timestampMs == d.ms)
                ok = true;
            else if (info && m_uploader->reupload(compositor, info->frame.get(), d.frame.frame.get()))
                ok = true;
            else if (GPUFramePtr frame = m_uploader->upload(compositor, d.frame.frame.get())) {
                info = std::make_shared<LayerComposeInfo>();
                info->frame = std::move(frame);
                ok = true;
            }
        }
        if (!ok)
            continue;
        info->frame->timestampMs = d.ms;
        info->properties = properties;
        layers.append(info);
    }
    if (!due.isEmpty() && layers.isEmpty()) {
        const bool lost = m_simulateLoss.load() || (compositor && compositor->isDeviceLost());
        bool expected = false;
        if (lost && m_deviceLossPending.compare_exchange_strong(expected, true)) {
            qWarning() << "[Preview] 检测到 GPU 设备丢失，正在调度恢复...";
            QMetaObject::invokeMethod(this, "recoverFromDeviceLoss", Qt::QueuedConnection);
        }
        return;
    }
    if (layers.isEmpty())
        return;
    m_lastDecodeMs = decodeMs;
    m_lastTimelineMs = timelineMs;
    m_lastLayers = layers;
    m_lastPlaybackFrameMs.clear();
    for (const Due &d : std::as_const(due))
        m_lastPlaybackFrameMs.append(d.ms);
    const QSize shown = compositor ? ComposeCanvas::shownSize(compositor->canvasSize(), playbackViewSize()) : QSize();
    // Played pictures only reach the items, which convert YUV as they draw; stills, peeks and
    // crops keep composed RGBA pictures.
    if (compositor)
        compositor->setYuvResultAllowed(true);
    const PreviewFrame frame = composeLocked(decodeMs, timelineMs, layers, true, false, shown);
    if (compositor)
        compositor->setYuvResultAllowed(false);
    if (!frame.isNull())
        emit previewFrameReady(frame);
}

PreviewFrame Preview::composeLocked(int64_t decodeMs, int64_t timelineMs, const LayerList &layers, bool motionBlur,
                                    bool cameraOnly, const QSize &outputSize)
{
    PreviewFrame out;
    GPUCompositorGL *compositor = m_composer ? m_composer->compositor() : nullptr;
    if (!compositor
        || !m_composer->composePreviewFrame(decodeMs, timelineMs, layers, motionBlur, cameraOnly, outputSize))
        return out;
    out.texture = compositor->presentedTexture();
    out.size = compositor->canvasSize();
    out.timelineMs = timelineMs;
    out.decodeMs = decodeMs;
    ++m_composedFrames;
    return out;
}

void Preview::requestPeekFrame(int64_t timelineMs, bool exact)
{
    if (!m_initialized.load())
        return;
    m_postedPeekMs.store(std::max<int64_t>(0, timelineMs) * 2 + (exact ? 1 : 0));
    const int64_t now = steadyNs();
    if (now - m_lastPeekWakeNs.load() >= int64_t(peekIntervalMs) * 1000000) {
        m_lastPeekWakeNs.store(now);
        ++m_peekWakeups;
        m_peekWake.notify_one();
    }
}

void Preview::previewRenderThread()
{
    qDebug() << "[Preview] 预览渲染线程启动";
    const auto interval = std::chrono::milliseconds(peekIntervalMs);
    auto lastServed = std::chrono::steady_clock::now() - interval;
    std::unique_lock<std::mutex> lock(m_peekLock);
    while (!m_peekStop.load()) {
        m_peekWake.wait_for(lock, interval, [this] { return m_peekStop.load() || m_postedPeekMs.load() >= 0; });
        // At most one decode per interval while scrubbing: requests made meanwhile wait, and
        // only the newest of them is served.
        m_peekWake.wait_until(lock, lastServed + interval, [this] { return m_peekStop.load(); });
        if (m_peekStop.load())
            break;
        const int64_t posted = m_postedPeekMs.exchange(-1);
        if (posted < 0)
            continue;
        lastServed = std::chrono::steady_clock::now();
        lock.unlock();
        doPeekFrame(posted / 2, posted % 2 == 1);
        lock.lock();
    }
    qDebug() << "[Preview] 预览渲染线程停止";
}

void Preview::doPeekFrame(int64_t timelineMs, bool exact)
{
    const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
    if (snap->clips.isEmpty())
        qWarning() << "doPeekFrame, playbackClips is empty";
    const int64_t d = PlaybackClips::fromTimeline(snap->clips, timelineMs).decodeMs;
    PreviewFrame frame;
    bool served = false;
    {
        ComposerAccess access(m_composerLock, m_composer.get());
        // Scrubbing may show a frame up to 100 ms off; a paused seek shows its own frame.
        const int64_t tolerance = exact ? 0 : peekCacheThresholdMs;
        if (m_peekCacheDecodeMs >= 0 && !m_peekCache.isEmpty() && std::llabs(d - m_peekCacheDecodeMs) <= tolerance) {
            refreshProperties(m_peekCache);
            m_lastDecodeMs = d;
            m_lastTimelineMs = timelineMs;
            m_lastLayers = m_peekCache;
            frame = composeLocked(d, timelineMs, m_peekCache, false, false);
            served = true;
        }
    }
    if (!served) {
        // Decoding happens outside every lock of the preview.
        QList<QPair<LayerProperties, FrameWrapper>> decoded;
        // The pictures decoded while the project opened serve the first request at 0 once.
        std::vector<FrameWrapper> opening;
        opening.swap(m_openingPictures);
        for (qsizetype i = 0; i < m_layers.size(); ++i) {
            const DecoderEntry &entry = m_layers.at(i);
            LayerProperties properties = entry.properties;
            if (const LayerProperties *current = snap->layer(entry.layerId))
                properties = *current;
            const bool opened = d == 0 && size_t(i) < opening.size() && !opening[size_t(i)].isEmpty();
            const FrameWrapper f = opened ? opening[size_t(i)] : entry.peek->peek(d);
            if (!f.isEmpty())
                decoded.append({ properties, f });
        }
        ++m_peekDecodes;
        ComposerAccess access(m_composerLock, m_composer.get());
        LayerList layers;
        for (const auto &entry : std::as_const(decoded)) {
            GPUFramePtr gpu = m_uploader ? m_uploader->upload(access.compositor(), entry.second.frame.get()) : nullptr;
            if (!gpu)
                continue;
            auto info = std::make_shared<LayerComposeInfo>();
            info->properties = entry.first;
            info->frame = std::move(gpu);
            layers.append(info);
        }
        m_lastDecodeMs = d;
        m_lastTimelineMs = timelineMs;
        m_lastLayers = layers;
        m_peekCache = layers;
        m_peekCacheDecodeMs = d;
        frame = composeLocked(d, timelineMs, layers, false, false);
    }
    emit previewFrameReady(frame);
}

void Preview::selectCropFrame(int64_t timelineMs)
{
    if (!m_initialized.load())
        return;
    const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
    if (snap->clips.isEmpty())
        qWarning() << "selectCropFrame, playbackClips is empty";
    const int64_t d = PlaybackClips::fromTimeline(snap->clips, timelineMs).decodeMs;
    PeekVideoDecoder *crop = cropDecoder();
    const FrameWrapper decoded = crop ? crop->peek(d) : FrameWrapper();
    PreviewFrame frame;
    {
        ComposerAccess access(m_composerLock, m_composer.get());
        GPUCompositorGL *compositor = access.compositor();
        GPUFramePtr uploaded = compositor && !decoded.isEmpty() && m_uploader
            ? m_uploader->upload(compositor, decoded.frame.get())
            : nullptr;
        if (uploaded) {
            QSize videoSize = m_cropLayer.videoSize;
            if (videoSize.isEmpty())
                videoSize = QSize(uploaded->width, uploaded->height);
            QRect region = m_cropLayer.orginSourceRegion;
            if (region.isEmpty())
                region = QRect(QPoint(0, 0), videoSize);
            m_cropCopies.erase(std::remove_if(m_cropCopies.begin(), m_cropCopies.end(),
                                              [](const auto &copy) { return copy.use_count() == 1; }),
                               m_cropCopies.end());
            if (GPUFrame *cropped = compositor->cropFrame(uploaded.get(), videoSize, region)) {
                frame.texture = PreviewUploader::presentCopy(compositor, cropped);
                if (frame.texture)
                    m_cropCopies.append(frame.texture);
                frame.size = region.size();
                frame.timelineMs = timelineMs;
                frame.decodeMs = d;
            }
        }
    }
    emit cropFrameReady(frame);
}

void Preview::refreshLayerProperties()
{
    publishSnapshot();
    if (!m_initialized.load())
        return;
    // Padding, shadow and cursor settings reach the composing threads through its snapshot.
    if (m_composer)
        m_composer->refreshProjectSnapshot();
    std::unique_lock<std::mutex> state(m_stateLock);
    if (!m_paused)
        return;
    PreviewFrame frame;
    {
        ComposerAccess access(m_composerLock, m_composer.get());
        refreshProperties(m_lastLayers);
        if (m_lastLayers.isEmpty()) {
            // Nothing composed yet (the first picture may still be decoding): the redraw is asked
            // of the peek thread, which composes with the look as it is by then.
            const int64_t timelineMs = PlaybackClips::playToTimeline(snapshot()->clips, m_playPositionMs);
            state.unlock();
            requestPeekFrame(timelineMs, true);
            return;
        }
        frame = composeLocked(m_lastDecodeMs, m_lastTimelineMs, m_lastLayers, true, false);
    }
    emit previewFrameReady(frame);
}

void Preview::updateCursor()
{
    if (!m_initialized.load() || !m_composer)
        return;
    ComposerAccess access(m_composerLock, m_composer.get());
    m_composer->updateCursor();
}

void Preview::updateSubtitle()
{
    if (!m_initialized.load() || !m_composer || !m_metadata)
        return;
    ComposerAccess access(m_composerLock, m_composer.get());
    m_composer->subtitleRenderer().reloadSubtitleConfig(m_metadata->subtitle, m_composer->previewSize());
    m_composer->refreshProjectSnapshot();
}

void Preview::updateBackground()
{
    if (!m_initialized.load() || !m_composer)
        return;
    ComposerAccess access(m_composerLock, m_composer.get());
    m_composer->updateBackground();
}

void Preview::updateCanvasSize()
{
    if (!m_initialized.load() || !m_composer)
        return;
    {
        // A peek still posted is served after the resize, at the new size.
        ComposerAccess access(m_composerLock, m_composer.get());
        m_composer->updateCanvasSize();
        noteComposeSize();
        m_peekCache.clear();
        m_peekCacheDecodeMs = -1;
    }
    refreshLayerProperties();
}

void Preview::setSubtitleList(SubtitleListModel *list)
{
    if (!m_composer)
        return;
    std::lock_guard<std::mutex> composer(m_composerLock);
    m_composer->setSubtitleList(list);
}

QImage Preview::currentFrameImage(bool includeCamera)
{
    if (!m_initialized.load())
        return {};
    std::lock_guard<std::mutex> state(m_stateLock);
    if (!m_paused)
        return {};
    ComposerAccess access(m_composerLock, m_composer.get());
    if (m_lastLayers.isEmpty() || !access.compositor())
        return {};
    LayerList layers;
    for (const std::shared_ptr<LayerComposeInfo> &info : std::as_const(m_lastLayers)) {
        if (includeCamera || info->properties.layerType != kCameraLayer)
            layers.append(info);
    }
    GPUFrame *out = m_composer->composePreviewFrame(m_lastDecodeMs, m_lastTimelineMs, layers, false, false);
    QImage image;
    if (!out || !access.compositor()->frameToImage(out, &image))
        return {};
    return image;
}

QImage Preview::currentCameraImage()
{
    if (!m_initialized.load())
        return {};
    std::lock_guard<std::mutex> state(m_stateLock);
    if (!m_paused)
        return {};
    LayerList cameras;
    QImage image;
    QRectF rect;
    {
        ComposerAccess access(m_composerLock, m_composer.get());
        for (const std::shared_ptr<LayerComposeInfo> &info : std::as_const(m_lastLayers)) {
            if (info->properties.layerType == kCameraLayer)
                cameras.append(info);
        }
        if (cameras.isEmpty() || !access.compositor())
            return {};
        GPUFrame *out = m_composer->composePreviewFrame(m_lastDecodeMs, m_lastTimelineMs, cameras, false, true);
        if (!out || !access.compositor()->frameToImage(out, &image) || image.isNull())
            return {};
        // Already in fractions of the canvas.
        rect = m_composer->cameraOutputRect(cameras.first()->properties, m_lastTimelineMs);
    }
    if (rect.width() <= 0 || rect.height() <= 0)
        return image;
    const int w = image.width();
    const int h = image.height();
    int left = std::min(int(rect.x() * w), w - 1);
    if (left < 1)
        left = 0;
    int top = std::min(int(rect.y() * h), h - 1);
    if (top < 1)
        top = 0;
    const int width = std::max(1, std::min(w - left, int(rect.width() * w + 0.5)));
    const int height = std::max(1, std::min(h - top, int(rect.height() * h + 0.5)));
    return image.copy(left, top, width, height);
}

QRectF Preview::currentCameraOutputRect()
{
    if (!m_initialized.load() || !m_composer)
        return QRectF(0, 0, 0, 0);
    std::lock_guard<std::mutex> state(m_stateLock);
    std::lock_guard<std::mutex> composer(m_composerLock);
    for (const std::shared_ptr<LayerComposeInfo> &info : std::as_const(m_lastLayers)) {
        if (info->properties.layerType != kCameraLayer)
            continue;
        // The composer gives the square in fractions of the canvas already.
        return m_composer->cameraOutputRect(info->properties, m_lastTimelineMs);
    }
    return QRectF(0, 0, 0, 0);
}

bool Preview::previewResolutionReduced() const
{
    std::lock_guard<std::mutex> composer(m_composerLock);
    return m_composer && m_composer->previewComposeSize() != m_composer->canvasSize();
}

namespace {

uint64_t packSize(const QSize &size)
{
    return size.isEmpty() ? 0 : (uint64_t(size.width()) << 32) | uint64_t(size.height());
}

QSize unpackSize(uint64_t packed)
{
    return packed ? QSize(int(packed >> 32), int(packed & 0xffffffffu)) : QSize();
}

} // namespace

QSize Preview::composeSize() const
{
    return unpackSize(m_composeSize.load());
}

void Preview::setPlaybackViewSize(const QSize &pixels)
{
    m_playbackViewSize.store(packSize(pixels));
}

QSize Preview::playbackViewSize() const
{
    return unpackSize(m_playbackViewSize.load());
}

void Preview::noteComposeSize()
{
    GPUCompositorGL *compositor = m_composer ? m_composer->compositor() : nullptr;
    const QSize size = compositor ? compositor->canvasSize() : QSize();
    m_composeSize.store(packSize(size));
}

void Preview::recoverFromDeviceLoss()
{
    qWarning() << "[Preview] GPU 设备丢失恢复开始...";
    bool wasPaused = true;
    int64_t timelineMs = 0;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        wasPaused = m_paused;
        timelineMs = PlaybackClips::playToTimeline(snapshot()->clips, m_playPositionMs);
    }
    const std::shared_ptr<RecordMetadata> metadata = m_metadata;
    release();
    m_simulateLoss.store(false);
    m_deviceLossPending.store(false);
    if (!init(metadata)) {
        qCritical() << "[Preview] GPU 设备丢失后重新初始化失败";
        return;
    }
    seekToFrameByMs(timelineMs);
    if (!wasPaused)
        togglePause();
    else
        requestPeekFrame(timelineMs, true);
    qWarning() << "[Preview] GPU 设备丢失恢复完成，已恢复到" << timelineMs << "ms";
}
