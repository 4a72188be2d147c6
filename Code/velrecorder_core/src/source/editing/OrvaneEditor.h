#pragma once

#include "editing/EditorHost.h"
#include "export/ExportController.h"
#include "history/HistoryListModel.h"
#include "preview/PreviewFrame.h"
#include "subtitles/SubtitleGenerator.h"
#include "velrecorder_core_global.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class FrameData;
class Preview;
class RecordMetadata;

// The one object through which the editor and its QML reach an open project: opens and closes
// it, routes the timeline's seek, peek, crop and pause requests to the preview, hands composed
// frames to the preview items and renders stills as PNG data URLs. GUI thread only; the
// preview's signals arrive queued from its threads.
//
// A frame signalled by updateFrame / updateCropFrame stays the facade's until the next one of
// its kind: any number of receivers may look at it and keep its texture (a shared reference);
// none deletes it.
class VELRECORDER_CORE_EXPORT OrvaneEditor : public QObject, public EditorHost
{
    Q_OBJECT
    Q_INTERFACES(EditorHost)
    QML_ELEMENT
    QML_UNCREATABLE("OrvaneEditor is created by the editor program")
    Q_PROPERTY(QString projectName READ projectName NOTIFY projectNameChanged)
    Q_PROPERTY(bool pause READ pause NOTIFY pauseChanged)
    Q_PROPERTY(bool previewResolutionReduced READ previewResolutionReduced NOTIFY previewResolutionReducedChanged)

public:
    explicit OrvaneEditor(QObject *parent = nullptr);
    ~OrvaneEditor() override;

    QString projectName() const;
    bool pause() const;
    bool previewResolutionReduced() const;

    Q_INVOKABLE bool openProject(const QString &metadataPath);
    Q_INVOKABLE void closeProject();
    Q_INVOKABLE bool isProjectOpen() const { return m_projectOpen; }
    Q_INVOKABLE void togglePause();
    // Lets the playback decoders read ahead; the window calls it once the first picture is shown.
    Q_INVOKABLE void startPlaybackDecoding();
    Q_INVOKABLE qint64 convertDecodeMsToTimelineMs(qint64 decodeMs);
    Q_INVOKABLE void seekToFrameByMs(qint64 ms);
    Q_INVOKABLE void peekFrameByMs(qint64 ms);
    Q_INVOKABLE void selectCropFrame(qint64 ms);
    Q_INVOKABLE QString getCurrentPreviewFrameImageUrl(bool includeCamera);
    Q_INVOKABLE QString getCurrentPreviewFrameImageUrl();
    Q_INVOKABLE QString getCurrentPreviewCameraImageUrl();
    Q_INVOKABLE QRectF getCurrentPreviewCameraOutputRectNorm();
    Q_INVOKABLE SubtitleGenerator *subtitleGenerator() const;
    Q_INVOKABLE ExportController *exportController() const;
    Q_INVOKABLE HistoryListModel *historyListModel() const;
    Q_INVOKABLE QString metadataPath() const { return m_metadataPath; }
    Q_INVOKABLE bool checkProjectResourcesExist(const QString &orvaneFilePath);

    RecordMetadata *metadata() const override { return m_metadata.get(); }
    Preview *preview() const { return m_preview.get(); }
    // A view showing playback tells its size in physical pixels (empty: it shows playback no
    // more); playback is composed for the largest of them.
    void setPlaybackViewSize(const QObject *view, const QSize &pixels);
    QSize playbackViewSize() const;
    // The editing state binds itself once the project is open (it owns the edits of the project
    // that the facade loaded). Its signals requestRefreshFrame() and projectNameChanged() are
    // followed.
    void bindEditMetadata(QObject *editMetadata) override;
    void updateCanvasSize() override;
    void updateBackground() override;
    void updateCursor() override;
    void updateSubtitle() override;

signals:
    void updateFrame(FrameData *frameData);
    void updateCropFrame(FrameData *frameData);
    void updateRealTime(qlonglong timeMs);
    void projectNameChanged();
    void pauseChanged(bool isPause);
    void previewResolutionReducedChanged(bool reduced);

private slots:
    void onVideoClipSpeedChanged(int index, double speed);
    void onGotPreviewFrame(const PreviewFrame &frame);
    void onGotCropFrame(const PreviewFrame &frame);
    void onRealTimeChanged(qlonglong timeMs);
    void onPropertyChanged();
    void onReachEndPause();
    void onEditedProjectNameChanged();

private:
    bool initMetadata(const QString &path);
    bool initPreview();
    void initSubtitleGenerator();
    // Redraws the preview with the subtitle settings and list as they are now.
    void refreshSubtitle();
    // Wraps a preview picture for the items; the previous one of the same kind goes.
    FrameData *frameDataFor(const PreviewFrame &frame, std::unique_ptr<FrameData> &slot);
    static QString pngDataUrl(const QImage &image);

    bool m_projectOpen = false;
    QString m_metadataPath;
    std::shared_ptr<Preview> m_preview;
    std::shared_ptr<RecordMetadata> m_metadata;
    std::shared_ptr<SubtitleGenerator> m_subtitleGenerator;
    QPointer<QObject> m_editMetadata;
    std::shared_ptr<ExportController> m_exportController;
    std::shared_ptr<HistoryListModel> m_historyListModel;
    std::unique_ptr<FrameData> m_frame;
    std::unique_ptr<FrameData> m_cropFrame;
    QHash<const QObject *, QSize> m_playbackViews;
};
