#pragma once

#include "velrecorder_core_global.h"
#include "project/BackgroundSettings.h"
#include "project/LayerEvent.h"
#include "project/LayerProperties.h"
#include "project/SubtitleSettings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class CameraClipListModel;
class VideoClipListModel;
class ZoomEventListModel;

// One project in memory: every value of the project file "<sessionId>.kwtp" as a plain field,
// the three timeline lists, and the reading and writing of the file. The recorder fills one
// per recording; the editor and the export each load their own.
//
// Fields are read and written directly by their users on the object's one thread.
class VELRECORDER_CORE_EXPORT RecordMetadata : public QObject
{
    Q_OBJECT

public:
    explicit RecordMetadata(QObject *parent = nullptr);
    ~RecordMetadata() override;

    QString sessionId;
    QString projectFolder; // absolute folder of the project file; not stored in the file
    QSize canvasSize { -1, -1 };
    int canvasPadding = 0; // 0..35
    int canvasRatio = 1; // EditEnums::CanvasRatioType
    int frameRate = 30;
    QDateTime startTime;
    QDateTime endTime;
    qint64 duration = 0; // milliseconds, pauses excluded
    SubtitleSettings subtitle;
    QList<LayerProperties> initialLayers;
    QList<LayerEvent> events;
    QMap<QString, QString> layerVideoPaths; // layer id -> video file
    QMap<int, QString> mouseTrackPaths; // screen index -> track file
    QString audioPath;
    QString microphonePath;
    bool muteSystemAudio = false;
    bool muteMicrophone = false;
    BackgroundSettings background;
    QString thumbnailPath;
    QString projectName;
    QString cursorStyleId = QStringLiteral("000");
    float cursorScale = 1.0f; // 1..8
    bool renderMouse = true;
    int screenAnimationStyle = 0; // EditEnums::ScreenAnimationStyle
    int cursorAnimationStyle = 1; // EditEnums::CursorAnimationStyle
    int clickEffectType = 0; // ClickEffectListModel::ClickEffectType
    float layerShadow = 0.5f; // 0..1

    // The file this project is saved to: the file it was loaded from, or
    // "<projectFolder>/<sessionId>.kwtp" for a new recording (or once either field changes).
    QString projectFilePath() const;
    // The session assets folder "<projectFolder>/assets/<sessionId>".
    QString assetPath() const;
    // A recorded file's path as stored (relative to the assets folder, or absolute) made usable.
    QString resolveAssetFile(const QString &path) const;
    // Whether `path` (existing or not) lies in the project folder with every link resolved:
    // writing it, or creating the folders it needs, changes nothing outside the project.
    bool holdsPath(const QString &path) const;

    // Writes the project file atomically: on any failure the previous file stays as it was,
    // a warning is logged and false is returned.
    bool save();
    bool load(const QString &path);

    QJsonObject toJson() const;
    // Refuses (false, nothing changed) an object without "version" or with a "sessionId" that
    // is not one plain folder name.
    bool fromJson(const QJsonObject &json);
    // A session id names exactly one folder under "assets": not empty, no separator, not
    // "." or "..".
    static bool isPlainSessionId(const QString &sessionId);

    // Recording: a button press opens a zoom event unless one is open or covers the time;
    // the tracker's time-out closes the last open one.
    void beginZoomEvent(qint64 timestampMs, double zoom);
    void endZoomEvent(qint64 timestampMs);

    // Replaces the first layer record with that id, or appends it; an empty id does nothing.
    void upsertLayer(const QString &layerId, const LayerProperties &layer);
    // The first camera layer, or a new record (placed BottomRight) when there is none.
    LayerProperties cameraLayer() const;

    std::shared_ptr<VideoClipListModel> videoClipListModel() const { return m_videoClipListModel; }
    std::shared_ptr<ZoomEventListModel> zoomEventListModel() const { return m_zoomEventListModel; }
    std::shared_ptr<CameraClipListModel> cameraClipListModel() const { return m_cameraClipListModel; }

signals:
    void saved();
    void loaded();
    void eventRecorded(const LayerEvent &event);

private:
    std::shared_ptr<VideoClipListModel> m_videoClipListModel;
    std::shared_ptr<ZoomEventListModel> m_zoomEventListModel;
    std::shared_ptr<CameraClipListModel> m_cameraClipListModel;

    // What load() saw, so that saving goes back to that file even when its name is not
    // "<sessionId>.kwtp" (a renamed or copied project).
    QString m_loadedFilePath;
    QString m_loadedFolder;
    QString m_loadedSessionId;
};
