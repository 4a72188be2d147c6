#pragma once

#include "AudioClockSync.h"
#include "PreviewFrame.h"
#include "PreviewSnapshot.h"
#include "composition/CursorOverlay.h"
#include "composition/LayerComposeInfo.h"
#include "playback/AudioPlayer.h"
#include "playback/FrameWrapper.h"
#include "velrecorder_core_global.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioDecoder;
class GPUCompositorGL;
class PeekVideoDecoder;
class PlaybackVideoDecoder;
class PreviewAudioFeed;
class PreviewUploader;
class RecordMetadata;
class SubtitleListModel;
class VideoComposer;
struct AVFrame;

// The editor's playback engine for one open project. The audio device is the clock: its
// callback advances the playback position by wall time, jumps over removed stretches, mixes the
// sound and posts the position. The video render thread composes once per frame period of the
// project at the position the listener hears; a second render thread serves the single frames
// asked for while scrubbing. Seeks, crop frames, stills and look changes run on the GUI thread.
//
// Threads read the project only through PreviewSnapshot (published on the GUI thread). Locks:
// the state lock before the composer lock; a decoder's lock may be taken under either.
class VELRECORDER_CORE_EXPORT Preview : public QObject
{
    Q_OBJECT

public:
    explicit Preview(QObject *parent = nullptr);
    ~Preview() override;

    // Before init: where the sound goes (tests without a sound server use Null).
    void setAudioBackend(AudioPlayerBackend backend) { m_audioBackend = backend; }

    bool init(const std::shared_ptr<RecordMetadata> &metadata);
    void release();
    bool isInitialized() const { return m_initialized.load(); }

    // Starts the decoders that read ahead for playing (the first play does it too). They stay
    // idle after init so the first picture does not share the processor with them; the editor
    // calls this once that picture is on screen.
    void startPlaybackDecoding();
    bool isPlaybackDecoding() const { return m_playbackDecoding.load(); }

    void togglePause();
    bool isPaused() const;
    void seekToFrameByMs(int64_t timelineMs);
    int64_t convertDecodeMsToRealMs(int64_t decodeMs) const;
    void reloadPlaybackClips();
    // The current timeline position of the clock.
    int64_t currentTimelineMs() const;

    // `exact`: the picture must be the frame at that time (a paused seek), never a nearby one
    // from the peek cache (scrubbing).
    void requestPeekFrame(int64_t timelineMs, bool exact = false);
    void selectCropFrame(int64_t timelineMs);
    void refreshLayerProperties();
    void updateCursor();
    void updateSubtitle();
    void updateCanvasSize();
    void updateBackground();
    // Makes the composer draw this subtitle list (not owned); null draws none.
    void setSubtitleList(SubtitleListModel *list);
    QImage currentFrameImage(bool includeCamera);
    QImage currentCameraImage();
    // The first camera layer's square at the last composed position, in canvas fractions.
    QRectF currentCameraOutputRect();
    bool previewResolutionReduced() const;
    // The canvas the preview composes, or an invalid size.
    QSize composeSize() const;
    // The largest view (physical pixels) that shows playback; empty when none tells. Playback is
    // composed at the size the canvas fills there when that is less than the canvas: the same
    // picture, drawn 1:1 by the item. Stills, peeks, crop frames and exports keep the canvas.
    void setPlaybackViewSize(const QSize &pixels);
    QSize playbackViewSize() const;

    // GUI thread: copies what the threads read of the project (clips, mutes, layer records).
    void publishSnapshot();
    std::shared_ptr<const PreviewSnapshot> snapshot() const { return std::atomic_load(&m_snapshot); }

    // The frame period of a `fps` project that playback time `playMs` falls in, counted as the
    // decoders count frames due.
    static int64_t frameSlot(int64_t playMs, int64_t fps);

    // Counters for tests and statistics.
    int64_t peekDecodes() const { return m_peekDecodes.load(); }
    int64_t peekWakeups() const { return m_peekWakeups.load(); }
    int64_t composedFrames() const { return m_composedFrames.load(); }
    int64_t overrunFrames() const { return m_overrunFrames.load(); }
    // Periods whose wake-up came more than half a period late (the system was busy).
    int64_t lateWakeups() const { return m_lateWakeups.load(); }
    // Playback ticks without a decoded frame due, or with nothing newer than the last picture
    // while a decoder is behind.
    int64_t missingFrames() const { return m_missingFrames.load(); }
    const PreviewAudioFeed *audioFeed() const { return m_audioFeed.get(); }
    // Output time the sound was moved on by to meet the clock again (see AudioClockSync).
    int64_t skippedAudioUs() const { return m_skippedAudioUs.load(); }
    int64_t outputLatencyMs() const { return m_outputLatencyUs.load() / 1000; }
    int64_t audioQueuedUs() const
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        return m_audioSync.queuedUs();
    }
    VideoComposer *composer() const { return m_composer.get(); }
    // Marks the compositor's device lost (tests of the recovery).
    void simulateDeviceLoss() { m_simulateLoss.store(true); }

    // The audio device's period: advances the clock and fills `output` (S16 interleaved).
    void onRequeseAudioData(void *output, uint32_t frameCount);

signals:
    void previewFrameReady(const PreviewFrame &frame);
    void cropFrameReady(const PreviewFrame &frame);
    void realTimeChanged(qlonglong time);
    void reachEndPause();

private slots:
    void recoverFromDeviceLoss();

private:
    struct DecoderEntry
    {
        QString layerId;
        LayerProperties properties;
        QString path;
        std::shared_ptr<PlaybackVideoDecoder> playback;
        std::shared_ptr<PeekVideoDecoder> peek;
    };
    using LayerList = QList<std::shared_ptr<LayerComposeInfo>>;
    // The media files opening on threads of their own, one per decoder and sound file.
    struct MediaOpens
    {
        std::vector<std::future<bool>> peeks;     // as m_layers
        std::vector<std::future<bool>> playbacks; // as m_layers
        std::vector<std::future<void>> pictures;  // the video layers' first pictures
        std::future<CursorOverlay::TrackSet> cursorTracks;
        std::future<bool> systemAudio;
        std::future<bool> microphone;
    };

    void watchClipList();
    bool initComposer(MediaOpens &opens);
    // Starts opening every layer's decoders and the sound files, and decoding each video layer's
    // first picture; initDecoders waits for them and reports as the opens did one by one.
    MediaOpens startMediaOpens();
    bool initDecoders(MediaOpens &opens);
    bool initAudioPlayer();
    void releaseDecoders();
    // Moves playback to timeline time t; the caller holds the state lock.
    void seekLocked(int64_t timelineMs);
    void videoRenderThread();
    void previewRenderThread();
    void renderVideoFrame(int64_t decodeMs, int64_t timelineMs);
    void doPeekFrame(int64_t timelineMs, bool exact);
    // Composes `layers` and hands out a shared reference to the result; composer lock held.
    PreviewFrame composeLocked(int64_t decodeMs, int64_t timelineMs, const LayerList &layers, bool motionBlur,
                               bool cameraOnly, const QSize &outputSize = QSize());
    // The steady clock, in µs: the clock of posted positions and of the render thread's waits.
    static int64_t steadyUs();
    // The picture the listener hears now, in playback time.
    int64_t audiblePlayMs() const;
    void refreshProperties(LayerList &layers) const;
    // Composer lock held.
    void noteComposeSize();
    // GUI thread; null when the screen video cannot be opened.
    PeekVideoDecoder *cropDecoder();

    AudioPlayerBackend m_audioBackend = AudioPlayerBackend::PulseAudio;
    std::shared_ptr<RecordMetadata> m_metadata;
    std::atomic<bool> m_initialized { false };
    std::shared_ptr<const PreviewSnapshot> m_snapshot; // read and swapped atomically
    QList<QMetaObject::Connection> m_clipConnections;

    QList<DecoderEntry> m_layers;
    // Each layer's first picture at or after 0 ms, decoded while the project opened (as
    // m_layers, may be empty): the first paused picture at 0 takes them instead of decoding
    // again. The peek thread's after init.
    std::vector<FrameWrapper> m_openingPictures;
    std::atomic<bool> m_playbackDecoding { false };
    // The crop dialog's decoder of the screen video, opened when the dialog first asks for a
    // frame: the peek and playback decoders of the same file have proved it opens.
    std::shared_ptr<PeekVideoDecoder> m_cropDecoder;
    QString m_cropPath;
    LayerProperties m_cropLayer;
    std::shared_ptr<AudioDecoder> m_systemAudio;
    std::shared_ptr<AudioDecoder> m_microphone;
    std::shared_ptr<VideoComposer> m_composer;
    std::unique_ptr<AudioPlayer> m_audioPlayer;
    std::unique_ptr<PreviewAudioFeed> m_audioFeed;
    // Between handing sound to the device and hearing it: the picture waits for it.
    std::atomic<int64_t> m_outputLatencyUs { 0 };
    int m_frameRate = 30;

    // State lock: the clock.
    mutable std::mutex m_stateLock;
    bool m_paused = true;
    int64_t m_playPositionMs = 0;
    int64_t m_previousPlayPositionMs = 0;
    int64_t m_lastTickMs = 0;
    bool m_reachedEnd = false;
    AudioClockSync m_audioSync;

    // The clock as the last period posted it: playback position and its steady time (µs).
    mutable std::mutex m_clockLock;
    int64_t m_postedPlayMs = -1;
    int64_t m_postedAtUs = 0;
    std::thread m_videoThread;
    std::atomic<bool> m_videoStop { false };
    std::condition_variable m_videoWake; // waits with the state lock
    // The source frame of each layer in the last playback composition (video render thread).
    QList<int64_t> m_lastPlaybackFrameMs;

    // Composer lock: the composer, its compositor, the last composition and the caches.
    mutable std::mutex m_composerLock;
    int64_t m_lastDecodeMs = 0;
    int64_t m_lastTimelineMs = 0;
    LayerList m_lastLayers;
    int64_t m_peekCacheDecodeMs = -1;
    LayerList m_peekCache;
    std::unique_ptr<PreviewUploader> m_uploader;
    // Crop pictures handed out; freed here, with the context current, once nobody else holds them.
    QList<std::shared_ptr<const GLPresentedTexture>> m_cropCopies;
    std::atomic<uint64_t> m_composeSize { 0 }; // width << 32 | height, readable without the lock
    std::atomic<uint64_t> m_playbackViewSize { 0 }; // packed alike; kept across release and init

    std::thread m_peekThread;
    std::mutex m_peekLock;
    std::condition_variable m_peekWake;
    std::atomic<bool> m_peekStop { false };
    std::atomic<int64_t> m_postedPeekMs { -1 }; // time * 2, plus 1 for an exact request
    std::atomic<int64_t> m_lastPeekWakeNs { 0 };

    std::atomic<bool> m_deviceLossPending { false };
    std::atomic<bool> m_simulateLoss { false };
    std::atomic<int64_t> m_peekDecodes { 0 };
    std::atomic<int64_t> m_peekWakeups { 0 };
    std::atomic<int64_t> m_composedFrames { 0 };
    std::atomic<int64_t> m_overrunFrames { 0 };
    std::atomic<int64_t> m_lateWakeups { 0 };
    std::atomic<int64_t> m_missingFrames { 0 };
    std::atomic<int64_t> m_skippedAudioUs { 0 };

public:
    static constexpr int peekIntervalMs = 30;
    static constexpr int peekCacheThresholdMs = 100;
};
