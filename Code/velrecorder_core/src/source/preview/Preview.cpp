/*
 * Opens a project's media, keeps the playback clock and takes everything down again. init lets the
 * files open on async tasks beside the composer's set-up, gathers the results, starts the audio
 * device and then the two render threads. From there the audio callback moves the position under
 * the state lock and posts it under the clock lock for the video thread, while seekLocked sends
 * decoders, sound and clock to a new place together. Callers give timeline times, decoders take
 * decode times and the clock counts playback time, so each crossing goes through PlaybackClips.
 */
#include "Preview.h"

#include "gpu/GLContextLease.h"
#include "PreviewAudioFeed.h"
#include "PreviewUploader.h"
#include "composition/ComposeConfig.h"
#include "composition/GPUCompositorGL.h"
#include "composition/VideoComposer.h"
#include "playback/AudioDecoder.h"
#include "playback/PeekVideoDecoder.h"
#include "playback/PlaybackVideoDecoder.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>

#include <miniaudio.h>

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

constexpr int kScreenLayer = 0;
constexpr int kCameraLayer = 1;
constexpr int kImageLayer = 2;

int64_t wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// The snapshot is built from no metadata at first, because seeks and time conversions read its
// clips even before init. PreviewFrame is registered so that the signals carrying it can be queued
// from the render threads to the GUI thread.
Preview::Preview(QObject *parent)
    : QObject(parent)
    , m_snapshot(PreviewSnapshot::fromMetadata(nullptr))
{
    qRegisterMetaType<PreviewFrame>();
}

Preview::~Preview()
{
    // Does nothing when init never finished, which is why the composer is looked at again below.
    release();
    // A composer left by a failed init still holds GL objects; free them on this thread.
    if (m_composer) {
        GPUCompositorGL *compositor = m_composer->compositor();
        GLContextLease lease(compositor ? compositor->context() : nullptr);
        m_composer.reset();
    }
}

void Preview::publishSnapshot()
{
    // Pairs with the atomic load in snapshot(). A thread that already holds the old snapshot keeps
    // it alive and unchanged until it lets go, so an edit never alters data in the middle of a
    // frame or an audio period.
    std::atomic_store(&m_snapshot, PreviewSnapshot::fromMetadata(m_metadata.get()));
}

// Returns true at once when already initialized, ignoring the new metadata; release has to come
// first to change projects. On failure m_initialized stays false, and the composer may remain for
// the next init or the destructor to free.
bool Preview::init(const std::shared_ptr<RecordMetadata> &metadata)
{
    if (m_initialized.load())
        return true;
    m_metadata = metadata;
    if (!m_metadata) {
        qCritical() << "[Preview] 合成器初始化失败";
        return false;
    }
    m_frameRate = m_metadata->frameRate > 0 ? m_metadata->frameRate : 30;
    publishSnapshot();
    watchClipList();
    // The files open beside the compositor's set-up: opening them needs nothing of it.
    MediaOpens opens = startMediaOpens();
    const bool composerReady = initComposer(opens);
    // Runs even when the composer failed: it waits for the opening tasks, some of which write into
    // m_openingPictures. Only then are the two results judged, the composer's first.
    const bool decodersReady = initDecoders(opens);
    if (!composerReady) {
        qCritical() << "[Preview] 合成器初始化失败";
        return false;
    }
    if (!decodersReady) {
        qCritical() << "[Preview] 解码器初始化失败";
        return false;
    }
    if (!initAudioPlayer()) {
        qCritical() << "[Preview] 音频播放器初始化失败";
        return false;
    }
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_paused = true;
    }
    m_videoStop.store(false);
    {
        std::lock_guard<std::mutex> clock(m_clockLock);
        m_postedPlayMs = -1;
    }
    // The render threads start after the composer, decoders and audio player are in place, since
    // they use them without checking for a half-built state.
    m_videoThread = std::thread(&Preview::videoRenderThread, this);
    m_peekStop.store(false);
    m_postedPeekMs.store(-1);
    m_peekThread = std::thread(&Preview::previewRenderThread, this);
    m_initialized.store(true);
    return true;
}

// Edits of the timeline reach the threads as a new snapshot.
void Preview::watchClipList()
{
    // Connections of an earlier init are dropped first, or one edit would publish several times
    // and a previous project's model could still trigger it.
    for (const QMetaObject::Connection &c : std::as_const(m_clipConnections))
        disconnect(c);
    m_clipConnections.clear();
    const std::shared_ptr<VideoClipListModel> clips = m_metadata->videoClipListModel();
    if (!clips)
        return;
    const auto republish = [this] { publishSnapshot(); };
    // Passing this as the context object makes the republishing run in the Preview's own thread,
    // whichever thread emits the signal.
    m_clipConnections << connect(clips.get(), &QAbstractItemModel::dataChanged, this, republish)
                      << connect(clips.get(), &QAbstractItemModel::rowsInserted, this, republish)
                      << connect(clips.get(), &QAbstractItemModel::rowsRemoved, this, republish)
                      << connect(clips.get(), &QAbstractItemModel::modelReset, this, republish)
                      << connect(clips.get(), &VideoClipListModel::clipSpeedChanged, this, republish);
}

bool Preview::initComposer(MediaOpens &opens)
{
    // A composer left by a failed init goes before the new one is made, with its context leased
    // for the destruction.
    if (m_composer) {
        GPUCompositorGL *old = m_composer->compositor();
        GLContextLease lease(old ? old->context() : nullptr);
        m_composer.reset();
    }
    m_composer = std::make_shared<VideoComposer>();
    m_composer->setTracksReadAhead(std::move(opens.cursorTracks));
    ComposeConfig config;
    config.metadata = m_metadata;
    config.useGpu = 1;
    // The result is kept and judged after the context has been parked, because a pipeline that
    // failed may already have made one. The failed composer stays in m_composer for later
    // clean-up.
    const bool ok = m_composer->initPipeline(config);
    // The compositor's context was made here; the render threads borrow it from now on.
    if (GPUCompositorGL *compositor = m_composer->compositor())
        GLContextLease::park(compositor->context());
    if (!ok) {
        qWarning() << "[Preview] GPU 合成器初始化失败，将尝试 CPU 模式";
        return false;
    }
    m_uploader = std::make_unique<PreviewUploader>();
    noteComposeSize();
    return true;
}

// Works in two passes: the first settles m_layers, the second starts the tasks. Image layers get
// no decoder, and a screen or camera layer without a video path is skipped with a warning, so
// indices here follow m_layers and not initialLayers.
Preview::MediaOpens Preview::startMediaOpens()
{
    const RecordMetadata &m = *m_metadata;
    MediaOpens opens;
    m_layers.clear();
    m_openingPictures.clear();
    for (const LayerProperties &layer : m.initialLayers) {
        if (layer.layerType == kImageLayer)
            continue;
        const bool needsVideo = layer.layerType == kScreenLayer || layer.layerType == kCameraLayer;
        if (needsVideo && !m.layerVideoPaths.contains(layer.layerId)) {
            qWarning() << "[Preview] 找不到图层视频:" << layer.layerId;
            continue;
        }
        DecoderEntry entry;
        entry.layerId = layer.layerId;
        entry.properties = layer;
        entry.path = m.resolveAssetFile(m.layerVideoPaths.value(layer.layerId));
        entry.playback = std::make_shared<PlaybackVideoDecoder>();
        entry.peek = std::make_shared<PeekVideoDecoder>();
        m_layers.append(entry);
    }
    // Sized once before any task starts, because each picture task keeps a raw pointer to its
    // slot; growing the vector later would move the slots under running tasks.
    m_openingPictures.resize(size_t(m_layers.size()));
    for (qsizetype i = 0; i < m_layers.size(); ++i) {
        const DecoderEntry &entry = m_layers.at(i);
        FrameWrapper *picture = &m_openingPictures[size_t(i)];
        const bool video = entry.properties.layerType == kScreenLayer || entry.properties.layerType == kCameraLayer;
        VideoDecoderOptions options;
        options.hardware = true;
        options.path = entry.path;
        // The compositor is handed to no decoder: they keep no use of it.
        opens.peeks.push_back(
            std::async(std::launch::async, [peek = entry.peek, options] { return peek->init(options); }));
        // Each task holds its own reference to the decoder and its own copy of the options, so it
        // does not depend on the list entry while the file opens.
        opens.playbacks.push_back(std::async(std::launch::async, [playback = entry.playback, options] {
            return playback->init(options);
        }));
        // Other layer types get no picture task, so opens.pictures can be shorter than m_layers.
        // Their slots in m_openingPictures stay empty and keep the indices matched.
        if (!video)
            continue;
        // The first picture comes from a decoder of its own on one thread, sooner than the peek
        // decoder's frame threads would give it.
        opens.pictures.push_back(std::async(std::launch::async, [options, picture] {
            VideoDecoderOptions single = options;
            single.singleThread = true;
            PeekVideoDecoder first;
            // A file that fails to open just leaves the slot empty here; the failure is reported
            // through the peek decoder's own result.
            if (first.init(single))
                *picture = first.peek(0);
        }));
    }
    opens.cursorTracks = std::async(std::launch::async, [metadata = m_metadata] {
        return CursorOverlay::readTracks(metadata.get());
    });
    // The member is set before the task starts, so a non-null sound decoder means the project
    // names such a file, not that it opened. The outcome is in the returned future.
    const auto openSound = [&m](std::shared_ptr<AudioDecoder> &decoder, const QString &file) {
        decoder = std::make_shared<AudioDecoder>();
        return std::async(std::launch::async,
                          [decoder, path = m.resolveAssetFile(file)] { return decoder->open(path); });
    };
    if (!m.audioPath.isEmpty())
        opens.systemAudio = openSound(m_systemAudio, m.audioPath);
    if (!m.microphonePath.isEmpty())
        opens.microphone = openSound(m_microphone, m.microphonePath);
    return opens;
}

// Waits for every decoder, picture and sound task before the first early return, then checks in a
// fixed order: peek, playback, system sound, microphone. With several failures the log therefore
// names the first in that order, not the first to happen.
bool Preview::initDecoders(MediaOpens &opens)
{
    const auto results = [](std::vector<std::future<bool>> &opens) {
        std::vector<bool> opened;
        for (std::future<bool> &open : opens)
            opened.push_back(open.get());
        return opened;
    };
    for (std::future<void> &picture : opens.pictures)
        picture.get();
    const std::vector<bool> peeksOpened = results(opens.peeks);
    const std::vector<bool> playbacksOpened = results(opens.playbacks);
    // A project without this sound has no valid future, and get() on one is undefined, so valid()
    // is asked first.
    const bool systemAudioOpened = opens.systemAudio.valid() && opens.systemAudio.get();
    const bool microphoneOpened = opens.microphone.valid() && opens.microphone.get();

    const RecordMetadata &m = *m_metadata;
    if (m.initialLayers.isEmpty()) {
        qCritical() << "[Preview] 元数据无图层";
        return false;
    }
    for (qsizetype i = 0; i < m_layers.size(); ++i) {
        if (!peeksOpened[size_t(i)]) {
            qCritical().noquote() << "[Preview] 视频解码器(peek)初始化失败:" << m_layers.at(i).path;
            return false;
        }
    }
    // Looks for the earliest first picture above 0 ms among the screen layers; -1 means none.
    // First pictures at 40 and 25 ms give 25, and the cursor overlay is told that offset. A
    // picture at 0 does not count and leaves the overlay's value as it was.
    int64_t firstFrameMs = -1;
    for (qsizetype i = 0; i < m_layers.size(); ++i) {
        const DecoderEntry &entry = m_layers.at(i);
        if (entry.properties.layerType != kScreenLayer)
            continue;
        const FrameWrapper &first = m_openingPictures[size_t(i)];
        if (first.isEmpty())
            continue;
        // Without a stream there is no time base to convert with, so the pts is taken as
        // milliseconds as it stands.
        const int64_t ms = entry.peek->stream() ? entry.peek->ptsToMs(first.frame->pts) : first.frame->pts;
        if (ms > 0 && (firstFrameMs < 0 || ms < firstFrameMs))
            firstFrameMs = ms;
    }
    if (firstFrameMs > 0 && m_composer) {
        m_composer->cursorOverlay().videoFirstFrameMs = firstFrameMs;
        qDebug() << "[Compositor] 首帧 PTS 偏移" << firstFrameMs << "ms";
    }
    for (qsizetype i = 0; i < m_layers.size(); ++i) {
        if (!playbacksOpened[size_t(i)]) {
            qCritical().noquote() << "[Preview] 视频解码器(playback)初始化失败:" << m_layers.at(i).path;
            return false;
        }
    }
    // No break: with several screen layers the last one that has a video becomes the crop source.
    // Just its path is kept here; cropDecoder opens it on demand.
    for (const LayerProperties &layer : m.initialLayers) {
        if (layer.layerType != kScreenLayer || !m.layerVideoPaths.contains(layer.layerId))
            continue;
        m_cropPath = m.resolveAssetFile(m.layerVideoPaths.value(layer.layerId));
        m_cropLayer = layer;
    }
    if (!m.audioPath.isEmpty() && !systemAudioOpened) {
        qCritical().noquote() << "[Preview] 音频解码器初始化失败:" << m.audioPath;
        return false;
    }
    if (!m.microphonePath.isEmpty() && !microphoneOpened) {
        qCritical().noquote() << "[Preview] 麦克风解码器初始化失败:" << m.microphonePath;
        return false;
    }
    return true;
}

bool Preview::initAudioPlayer()
{
    // The device follows the system sound's format, or the microphone's when there is no system
    // sound. With neither it still runs, at 48000 Hz stereo S16, because its callback drives the
    // clock even for a silent project.
    AudioDecoder *reference = m_systemAudio ? m_systemAudio.get() : m_microphone.get();
    AudioPlayerConfig config;
    config.sampleFormat = reference ? int(reference->targetFormat()) : int(AV_SAMPLE_FMT_S16);
    config.channels = reference ? reference->targetLayout().nb_channels : 2;
    config.sampleRate = reference ? reference->targetRate() : 48000;
    config.backend = m_audioBackend;
    config.callback = [this](void *output, uint32_t frameCount) { onRequeseAudioData(output, frameCount); };
    // Made before the device starts, since the callback may ask for sound at once, and with the
    // device's own rate and channel count.
    m_audioFeed = std::make_unique<PreviewAudioFeed>(config.sampleRate, config.channels);
    m_audioPlayer = std::make_unique<AudioPlayer>();
    if (!m_audioPlayer->init(config)) {
        qCritical() << "[Preview] 音频播放器初始化失败";
        m_audioPlayer.reset();
        return false;
    }
    // Until the sound server says how late it plays, the device's whole buffer is the guess.
    if (ma_device *device = m_audioPlayer->device()) {
        const uint32_t frames = device->playback.internalPeriodSizeInFrames * device->playback.internalPeriods;
        // Three periods of 480 frames at 48000 Hz make 1440 frames, so 30000 µs. The widening to
        // 64 bits comes before the multiplication, which could overflow 32 bits.
        m_outputLatencyUs = config.sampleRate > 0 ? int64_t(frames) * 1000000 / config.sampleRate : 0;
    }
    if (!m_audioPlayer->start()) {
        qCritical() << "ma_device_start fail";
        m_audioPlayer.reset();
        qCritical() << "[Preview] 音频播放器启动失败";
        return false;
    }
    return true;
}

void Preview::release()
{
    if (!m_initialized.load())
        return;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // Set under the lock the video thread waits with. Otherwise the thread could read the old
        // flag, miss the notification and then sleep, leaving the join below to hang.
        m_videoStop.store(true);
    }
    m_videoWake.notify_all();
    if (m_videoThread.joinable())
        m_videoThread.join();
    // Belongs to the video thread, so it is cleared after the join.
    m_lastPlaybackFrameMs.clear();
    {
        std::lock_guard<std::mutex> peek(m_peekLock);
        m_peekStop.store(true);
    }
    m_peekWake.notify_all();
    if (m_peekThread.joinable())
        m_peekThread.join();
    // The device stops before anything its callback reads goes away.
    m_audioPlayer.reset();
    m_audioFeed.reset();
    // Both the render threads and the audio callback read the decoders, so these go once all of
    // them have stopped.
    releaseDecoders();
    m_playbackDecoding.store(false);
    {
        std::lock_guard<std::mutex> composer(m_composerLock);
        GPUCompositorGL *compositor = m_composer ? m_composer->compositor() : nullptr;
        GLContextLease lease(compositor ? compositor->context() : nullptr);
        if (compositor)
            compositor->makeCurrent();
        // The layers, caches, crop copies and uploader can hold textures of the compositor's
        // context, so they are dropped while it is current and before the composer that owns it.
        m_lastLayers.clear();
        m_peekCache.clear();
        m_peekCacheDecodeMs = -1;
        m_cropCopies.clear();
        m_composeSize.store(0);
        if (m_uploader)
            m_uploader->clear();
        m_uploader.reset();
        m_composer.reset();
    }
    m_initialized.store(false);
}

// Opens on first use and tries once: the path is cleared after success and failure alike. A call
// made while there is no composer leaves the path for a later one. Unlike the decoders opened
// during init, this one is given the compositor.
PeekVideoDecoder *Preview::cropDecoder()
{
    if (!m_cropDecoder && !m_cropPath.isEmpty() && m_composer) {
        VideoDecoderOptions options;
        options.hardware = true;
        options.compositor = m_composer->compositor();
        options.path = m_cropPath;
        auto crop = std::make_shared<PeekVideoDecoder>();
        if (crop->init(options))
            m_cropDecoder = crop;
        else
            qCritical().noquote() << "[Preview] 视频解码器(crop)初始化失败:" << m_cropPath;
        // One try: a file that does not open now will not open on the next request either.
        m_cropPath.clear();
    }
    return m_cropDecoder.get();
}

void Preview::releaseDecoders()
{
    m_cropDecoder.reset();
    // Without this a later cropDecoder call could reopen the file of a released project.
    m_cropPath.clear();
    m_layers.clear();
    m_openingPictures.clear();
    m_systemAudio.reset();
    m_microphone.reset();
}

bool Preview::isPaused() const
{
    if (!m_initialized.load())
        return true;
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_paused;
}

void Preview::startPlaybackDecoding()
{
    // The exchange lets one call through per init, as release lowers the flag again. Before init
    // the first test stops the evaluation, so the flag stays down and a later call still starts
    // the decoders.
    if (!m_initialized.load() || m_playbackDecoding.exchange(true))
        return;
    // A seek made before this waits in each decoder and is served first.
    for (const DecoderEntry &entry : std::as_const(m_layers))
        entry.playback->start(5);
    if (m_systemAudio)
        m_systemAudio->start();
    if (m_microphone)
        m_microphone->start();
}

void Preview::togglePause()
{
    if (!m_initialized.load())
        return;
    startPlaybackDecoding();
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_paused = !m_paused;
        if (!m_paused) {
            // After the end, play begins again at timeline 0. The flag is cleared here because
            // seekLocked does so just while paused, and m_paused is already false.
            if (m_reachedEnd) {
                m_reachedEnd = false;
                seekLocked(0);
            } else {
                // Resuming seeks to where the clock stands, so that decoders and sound start from
                // that very place. The position is in playback time and has to become timeline
                // time for seekLocked.
                seekLocked(PlaybackClips::playToTimeline(snapshot()->clips, m_playPositionMs));
            }
            // Taken again after the seek, so the time spent seeking does not count as playback.
            m_lastTickMs = wallMs();
        }
    }
    m_videoWake.notify_all();
}

void Preview::seekToFrameByMs(int64_t timelineMs)
{
    std::lock_guard<std::mutex> state(m_stateLock);
    seekLocked(timelineMs);
}

void Preview::seekLocked(int64_t timelineMs)
{
    const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
    if (snap->clips.isEmpty())
        qWarning() << "seekToFrameByMs, playbackClips is empty";
    // A time that no clip holds gives 0 for both values, so such a seek goes to the start.
    const PlaybackClips::TimelinePosition p = PlaybackClips::fromTimeline(snap->clips, timelineMs);
    if (!m_initialized.load())
        return;
    if (m_systemAudio)
        m_systemAudio->seek(p.decodeMs);
    if (m_microphone)
        m_microphone->seek(p.decodeMs);
    for (const DecoderEntry &entry : std::as_const(m_layers))
        entry.playback->seek(p.decodeMs);
    // The stretcher belongs to the audio thread; it clears itself before its next period.
    if (m_audioFeed)
        m_audioFeed->requestSeek(p.decodeMs);
    // A seek made while stopped at the end must be honoured by the next play, which would
    // otherwise go back to 0.
    if (m_paused && m_reachedEnd)
        m_reachedEnd = false;
    m_playPositionMs = p.playMs;
    // Set to the same value as the position, so the callback's gap search does not take the
    // distance jumped for ground that was played.
    m_previousPlayPositionMs = p.playMs;
    // The next period adds the time since this tick; a ten second pause left in it would push the
    // position on by 10000 ms.
    m_lastTickMs = wallMs();
    m_audioSync.restart();
    std::lock_guard<std::mutex> clock(m_clockLock);
    // -1 withdraws the position posted before the seek; the next audio period that plays posts a
    // valid one.
    m_postedPlayMs = -1;
}

int64_t Preview::convertDecodeMsToRealMs(int64_t decodeMs) const
{
    const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
    if (snap->clips.isEmpty())
        qWarning() << "convertDecodeMsToRealMs, playbackClips is empty";
    return PlaybackClips::decodeToTimeline(snap->clips, decodeMs);
}

// Gives the position of the sound being handed to the device, which is ahead of the sound heard by
// the output latency.
int64_t Preview::currentTimelineMs() const
{
    std::lock_guard<std::mutex> state(m_stateLock);
    return PlaybackClips::playToTimeline(snapshot()->clips, m_playPositionMs);
}

void Preview::reloadPlaybackClips()
{
    // Comes first, so that the conversion and the seek below both read the new clips. While paused
    // nothing more is needed, as the next togglePause seeks anyway.
    publishSnapshot();
    if (!m_initialized.load())
        return;
    std::lock_guard<std::mutex> state(m_stateLock);
    if (m_paused)
        return;
    seekLocked(PlaybackClips::playToTimeline(snapshot()->clips, m_playPositionMs));
}

// Settles the clock under the state lock, then mixes without it, so a seek or isPaused on the GUI
// thread does not wait for the mixing. When paused, at the end or without clips it returns with
// the output untouched and posts no position.
void Preview::onRequeseAudioData(void *output, uint32_t frameCount)
{
    // One snapshot serves the whole period, so an edit in between cannot mix two time maps.
    const std::shared_ptr<const PreviewSnapshot> snap = snapshot();
    double speed = 1.0;
    int64_t timelineMs = 0;
    int64_t playMs = 0;
    int64_t skipUs = 0;
    uint32_t skipFrames = 0;
    int64_t tickUs = 0;
    {
        std::unique_lock<std::mutex> state(m_stateLock);
        if (m_paused)
            return;
        const QList<PlaybackClip> &clips = snap->clips;
        if (clips.isEmpty()) {
            // Nothing to play: stop once, as at the end.
            qWarning() << "onRequeseAudioData, playbackClips is empty";
            m_paused = true;
            m_reachedEnd = true;
            state.unlock();
            emit reachEndPause();
            return;
        }
        // Tested before the position advances: the period that runs past the end still plays, and
        // the following one stops. This relies on the last clip having the latest play end.
        if (m_playPositionMs >= clips.last().playEndMs) {
            m_paused = true;
            qInfo() << "preview play to the end, pause playback";
            m_reachedEnd = true;
            // Unlocked before the signal, because a slot called directly may use isPaused or
            // currentTimelineMs, which take the same lock.
            state.unlock();
            emit reachEndPause();
            return;
        }
        for (const PlaybackClip &gap : clips) {
            // Picks a gap that the last advance has just entered. With a gap from 1000 to 3000, a
            // previous position of 990 and a current one of 1011, all sources seek to the gap's
            // decode end and the position becomes 3000. A gap starting exactly at the position
            // waits for the next period.
            if (!gap.isGap || gap.playStartMs < m_previousPlayPositionMs || gap.playStartMs >= m_playPositionMs
                || m_playPositionMs >= gap.playEndMs)
                continue;
            if (m_systemAudio)
                m_systemAudio->seek(gap.decodeEndMs);
            if (m_microphone)
                m_microphone->seek(gap.decodeEndMs);
            for (const DecoderEntry &entry : std::as_const(m_layers))
                entry.playback->seek(gap.decodeEndMs);
            if (m_audioFeed)
                m_audioFeed->requestSeek(gap.decodeEndMs);
            m_playPositionMs = gap.playEndMs;
            qInfo() << "jump gap clip from " << gap.playStartMs << "ms to " << gap.playEndMs << "ms";
        }
        const int index = PlaybackClips::indexAtPlay(clips, m_playPositionMs);
        speed = index >= 0 ? clips.at(index).speed : 1.0;
        // Stored before the advance, so the next period sees the exact stretch this one covers.
        m_previousPlayPositionMs = m_playPositionMs;
        const int64_t now = wallMs();
        tickUs = steadyUs();
        // Moves by elapsed time and not by frameCount, so a late callback does not slow the clock.
        // The sound it then owes is measured by lagToSkipUs.
        m_playPositionMs += now - m_lastTickMs;
        m_lastTickMs = now;
        playMs = m_playPositionMs;
        timelineMs = PlaybackClips::playToTimeline(clips, playMs);
        emit realTimeChanged(timelineMs);
        const int rate = m_audioPlayer ? m_audioPlayer->sampleRate() : 0;
        if (rate > 0) {
            const int64_t periodUs = int64_t(frameCount) * 1000000 / rate;
            // Asked before handed() counts this period, so the lag is measured against the sound
            // delivered up to now.
            skipUs = m_audioSync.lagToSkipUs(tickUs, periodUs);
            // Heard after the server's latency, and at another speed after the stretcher's
            // delay too. Both move a little every period; the picture follows their average, by
            // at most a millisecond a period, so its clock never jumps back by a frame.
            const int64_t serverUs = m_audioPlayer->serverLatencyUs();
            if (serverUs >= 0) {
                const int64_t targetUs = serverUs + (m_audioFeed ? m_audioFeed->stretchDelayUs() : 0);
                const int64_t currentUs = m_outputLatencyUs.load();
                // A sixteenth of the difference per period: from 40000 towards 48000 µs the step
                // is 500, while towards 72000 it would be 2000 and is held to 1000. A negative
                // server latency means none is known and keeps the earlier value.
                m_outputLatencyUs = currentUs + std::clamp<int64_t>((targetUs - currentUs) / 16, -1000, 1000);
            }
            m_audioSync.handed(periodUs);
            if (skipUs > 0)
                skipFrames = uint32_t(double(skipUs) * rate / 1000000.0 * speed);
        }
    }
    if (m_audioFeed) {
        PreviewAudioFeed::Sources sources;
        sources.system = m_systemAudio.get();
        sources.microphone = m_microphone.get();
        sources.muteSystem = snap->muteSystemAudio;
        sources.muteMicrophone = snap->muteMicrophone;
        if (skipFrames > 0) {
            // Skipping precedes the fill, so this period's sound already starts at the caught-up
            // place.
            m_audioFeed->skip(skipFrames, sources);
            m_skippedAudioUs += skipUs;
            qDebug() << "[Preview] sound fell behind the clock; skipped" << skipUs / 1000 << "ms";
        }
        m_audioFeed->fill(static_cast<int16_t *>(output), frameCount, speed, sources);
    }
    {
        // The position is that of the moment it was taken, not of the end of the mixing, which
        // takes longer on a busy machine: the picture's clock would fall back by that much.
        std::lock_guard<std::mutex> clock(m_clockLock);
        // Position and time are written under one lock, since the video thread can work out the
        // present position just from a pair that belongs together.
        m_postedPlayMs = playMs;
        m_postedAtUs = tickUs;
    }
    // Every period: a render thread that has just looked and not yet slept must not miss it.
    m_videoWake.notify_one();
}
