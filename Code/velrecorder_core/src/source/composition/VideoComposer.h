#pragma once

#include "ComposeConfig.h"
#include "ComposeRequest.h"
#include "ComposeResult.h"
#include "ComposeSnapshot.h"
#include "CursorImagePaths.h"
#include "CursorOverlay.h"
#include "LayerComposeInfo.h"
#include "LayerDrawParams.h"
#include "SubtitleRenderer.h"
#include "ZoomAnimationState.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

class DecoderManager;
class GPUCompositorGL;
class LayerFrameProvider;
class QPaintDevice;
class SubtitleListModel;

// Turns an opened project into composed frames: the editor preview keeps one for its whole
// life (initPipeline, then a frame at a time), an export makes one per run (loadMetadata, then
// the export loop on its worker thread).
//
// The composer has no lock; its owner serialises every call. Project values that the GUI thread
// may edit while another thread composes are read from a snapshot taken by
// refreshProjectSnapshot (which the list models of the project trigger by themselves).
class VELRECORDER_CORE_EXPORT VideoComposer : public QObject
{
    Q_OBJECT

public:
    explicit VideoComposer(QObject *parent = nullptr);
    ~VideoComposer() override;

    const ComposeConfig &config() const { return m_config; }
    void setConfig(const ComposeConfig &config);
    QString lastError() const { return m_lastError; }

    bool loadMetadata(const QString &path);
    // The same for a project already loaded; the composer shares it from here on.
    void setMetadata(std::shared_ptr<RecordMetadata> metadata);
    bool initPipeline(const ComposeConfig &config);
    // The project's mouse tracks as read ahead by the caller (CursorOverlay::readTracks on a
    // thread of its own): the next initPipeline takes them instead of reading the files.
    void setTracksReadAhead(std::future<CursorOverlay::TrackSet> tracks);
    // An export's composition after loadMetadata, on the export thread: the canvas at `size`
    // (the project's aspect), the GL compositor when `useGpu` and it can be built (else the CPU
    // path), the project's decoders, cursor, subtitles and background. False when no layer
    // video opens.
    bool initExportPipeline(const QSize &size, int fps, bool useGpu);
    bool updateCanvasSize();
    bool updateBackground();
    bool updateCursor();
    bool createGpuCompositor();
    QSize previewComposeSize() const;
    QSize canvasSize() const { return QSize(m_config.width, m_config.height); }
    QSize previewSize() const { return QSize(m_previewWidth, m_previewHeight); }
    static QString builtinBackgroundPath(const QString &id);
    // The images of a cursor style folder; a shape without its file gets an empty path.
    static CursorImagePaths cursorImagePaths(const QString &styleId);

    // Makes the compositors of createGpuCompositor (a GPU that does not exist here, in tests).
    using CompositorFactory = std::function<std::unique_ptr<GPUCompositorGL>()>;
    void setCompositorFactory(CompositorFactory factory) { m_compositorFactory = std::move(factory); }
    void releaseComposeResources();

    // Asks a running export to stop; safe from any thread.
    void cancel();
    bool isComposing() const { return m_composing.load(); }
    double progress() const { return m_progress.load(); }

    // Not owned; the editor passes the subtitle generator's list.
    void setSubtitleList(SubtitleListModel *list);

    ComposeResult composeFrame(const ComposeRequest &request, LayerFrameProvider &provider);
    // The request of a whole frame at these times with the project's shadow.
    ComposeRequest frameRequest(int64_t sourceTimeMs, int64_t timelineTimeMs, bool motionBlur, bool cameraOnly) const;
    // One export frame from the composer's own decoders (after initExportPipeline with a GPU).
    GPUFrame *composeExportFrame(int64_t sourceTimeMs, int64_t timelineTimeMs);
    // `outputSize`: fewer pixels than the canvas for a picture shown smaller (see ComposeRequest).
    GPUFrame *composePreviewFrame(int64_t sourceTimeMs, int64_t timelineTimeMs,
                                  const QList<std::shared_ptr<LayerComposeInfo>> &layers, bool motionBlur,
                                  bool cameraOnly, const QSize &outputSize = QSize());
    LayerDrawParams computeLayerDrawParams(const LayerProperties &layer, GPUFrame *frame, int64_t cursorTimeMs,
                                           int64_t timelineTimeMs, bool motionBlur, const ComposeRequest &request);
    QRectF cameraOutputRect(const LayerProperties &layer, int64_t timelineTimeMs) const;
    // The reduced composition without a GPU compositor: layers at their own geometry.
    void paintLayersCpu(QPaintDevice *device, int64_t timeMs);

    // Copies what composing reads out of the project; call on the project's thread after edits.
    void refreshProjectSnapshot();
    std::shared_ptr<const ComposeSnapshot> projectSnapshot() const;

    GPUCompositorGL *compositor() const { return m_compositor.get(); }
    DecoderManager *decoderManager() const { return m_decoderManager.get(); }
    CursorOverlay &cursorOverlay() { return m_cursorOverlay; }
    SubtitleRenderer &subtitleRenderer() { return m_subtitleRenderer; }
    const QMap<int, float> &lastZoomFactors() const { return m_lastZoomFactors; }
    const QMap<int, QPointF> &lastZoomCenters() const { return m_lastZoomCenters; }
    const QMap<int, ZoomAnimationState> &zoomStates() const { return m_zoomStates; }

signals:
    void progressUpdated(double progress, qlonglong currentFrame, qlonglong totalFrames);
    void composingFinished(const QString &outputPath);
    void composingError(const QString &error);
    void composingCancelled();

private:
    bool setBackground(const QSize &size);
    void attachOverlays(const QSize &size);
    void loadSubtitleList();
    void syncCursorToVideo();
    void watchProjectLists();
    void applySubtitleSettings();
    QPointF cursorPositionFor(int screenIndex, int64_t cursorTimeMs) const;
    void applyZoom(LayerDrawParams &params, const LayerProperties &layer, int64_t cursorTimeMs,
                   int64_t timelineTimeMs, bool motionBlur, const ComposeSnapshot &snapshot);
    QRectF placeCamera(const LayerProperties &layer, const QSize &canvas) const;

    ComposeConfig m_config;
    QString m_lastError;
    int m_previewWidth = 1920;
    int m_previewHeight = 1080;
    CompositorFactory m_compositorFactory;
    std::unique_ptr<GPUCompositorGL> m_compositor;
    std::unique_ptr<DecoderManager> m_decoderManager;
    // The export's video encoder, audio mixer, audio processor and output muxer join here; the
    // export loop opens them and releaseComposeResources closes them.
    CursorOverlay m_cursorOverlay;
    std::future<CursorOverlay::TrackSet> m_tracksReadAhead;
    SubtitleRenderer m_subtitleRenderer;
    std::atomic<bool> m_composing { false };
    std::atomic<bool> m_cancelRequested { false };
    std::atomic<double> m_progress { 0.0 };
    int64_t m_totalFrames = 0;
    int64_t m_currentFrame = 0;
    QMap<int, ZoomAnimationState> m_zoomStates;
    QMap<int, float> m_lastZoomFactors;
    QMap<int, QPointF> m_lastZoomCenters;
    std::unique_ptr<SubtitleListModel> m_ownedSubtitleList;
    std::shared_ptr<const ComposeSnapshot> m_snapshot; // read and swapped atomically
    QList<QMetaObject::Connection> m_listConnections;
    QList<QMetaObject::Connection> m_subtitleConnections;
};
