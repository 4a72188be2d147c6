#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class ClipListModel;
class TimelineTrack;
class UndoManager;

// The editing rules of the timeline's three lanes ("video", "zoom", "camera"). Every gesture the
// track views finish goes through one request... function: it either changes the models and
// records the change as one undo step, or returns false and changes nothing. Ripple trims,
// deletes and speed changes of a video clip carry the zoom and camera elements along inside
// the same step (only the lanes that are shown).
class TimelineEditor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong totalDuration READ totalDuration WRITE setTotalDuration NOTIFY totalDurationChanged)
    Q_PROPERTY(bool zoomTrackVisible MEMBER m_zoomVisible NOTIFY zoomTrackVisibleChanged)
    Q_PROPERTY(bool cameraTrackVisible MEMBER m_cameraVisible NOTIFY cameraTrackVisibleChanged)
    Q_PROPERTY(qlonglong previewTotalDuration READ previewTotalDuration NOTIFY layoutChanged)
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY layoutChanged)
    // The editor's "--debug": edits and undo applications log every lane's rows.
    Q_PROPERTY(bool debug READ debug WRITE setDebug NOTIFY debugChanged)

public:
    static const QString kVideo;
    static const QString kZoom;
    static const QString kCamera;

    // Records on the process-wide undo manager.
    explicit TimelineEditor(QObject *parent = nullptr);
    TimelineEditor(UndoManager *manager, QObject *parent = nullptr);
    ~TimelineEditor() override;

    qlonglong totalDuration() const { return m_totalDuration; }
    void setTotalDuration(qlonglong duration);
    // The end of the last video clip on the timeline; the recording's length while there is none.
    qlonglong previewTotalDuration() const;
    int layoutRevision() const { return m_revision; }
    bool debug() const { return m_debug; }
    void setDebug(bool debug);

    TimelineTrack *track(const QString &trackId) const;

    Q_INVOKABLE void setTrackModel(const QString &trackId, QObject *model);
    // A project without clips gets one over the whole recording; not an undo step.
    Q_INVOKABLE bool initVideoTrack();

    Q_INVOKABLE int count(const QString &trackId) const;
    Q_INVOKABLE qlonglong previewStartAt(const QString &trackId, int row) const;
    Q_INVOKABLE qlonglong previewEndAt(const QString &trackId, int row) const;
    Q_INVOKABLE int rowAtTime(const QString &trackId, qlonglong timelineTime) const;

    // Whether a model range for `excludeIndex` is refused: before 0, past the lane's end limit,
    // or over a neighbour (touching is allowed).
    Q_INVOKABLE bool checkOverlap(const QString &trackId, int excludeIndex, qlonglong startTime,
                                  qlonglong endTime) const;
    // A gesture's proposed timeline range for a row: {refused, limitStart, limitEnd}, the limits
    // being how far the gesture may go instead (null when there is none). mode: "move",
    // "resizeLeft", "resizeRight".
    Q_INVOKABLE QVariantMap proposal(const QString &trackId, int row, double newStart, double newEnd,
                                     const QString &mode) const;

    Q_INVOKABLE bool requestMove(const QString &trackId, int row, qlonglong newPreviewStart);
    // delta in timeline ms; positive makes the element shorter.
    Q_INVOKABLE bool requestTrimLeft(const QString &trackId, int row, qlonglong delta);
    Q_INVOKABLE bool requestTrimRight(const QString &trackId, int row, qlonglong delta);
    Q_INVOKABLE bool requestCut(const QString &trackId, int row, qlonglong timelineTime);
    Q_INVOKABLE bool cutItemAt(const QString &trackId, int row, qlonglong cutModelTime);
    Q_INVOKABLE bool requestRemove(const QString &trackId, int row);
    Q_INVOKABLE bool requestAdd(const QString &trackId, qlonglong startTime, qlonglong duration);
    Q_INVOKABLE bool requestSpeed(int row, double speed);
    // A role set on every element of a lane; "speed" on the video lane carries the other lanes.
    Q_INVOKABLE bool requestAllProperty(const QString &trackId, const QString &propertyName,
                                        const QVariant &value);

    Q_INVOKABLE QString generateElementId(const QString &trackId) const;
    // Neighbours that overlap in model time, as text; empty when there are none.
    Q_INVOKABLE QString checkAllOverlaps(const QString &trackId) const;

signals:
    void totalDurationChanged();
    void debugChanged();
    void zoomTrackVisibleChanged();
    void cameraTrackVisibleChanged();
    // Times or rows changed; sent once per turn of the event loop.
    void layoutChanged();
    void itemRemoved(const QString &trackId, int index);
    void rippleCropChanged(qlonglong previewTime, qlonglong cropTime, bool isCropLeft);

private:
    bool validRow(const TimelineTrack *track, int row) const;
    bool lengthAllowed(const TimelineTrack *track, qint64 oldLength, qint64 newLength, double speed) const;
    bool trim(TimelineTrack *track, int row, qint64 newStart, qint64 newEnd, const char *macro);
    void propagateRipple(qint64 previewTime, qint64 cropTime, bool isCropLeft);
    void propagateSpeed(qint64 ps, qint64 pe, qint64 newPe);
    bool changeSpeed(int row, double speed);
    void scheduleLayoutSignal();
    QList<TimelineTrack *> followers() const;
    // Logs the rows of `lane` after a gesture in debug mode.
    void snapshot(const TimelineTrack *lane, const char *action) const;

    QPointer<UndoManager> m_manager;
    TimelineTrack *m_video = nullptr;
    TimelineTrack *m_zoom = nullptr;
    TimelineTrack *m_camera = nullptr;
    qlonglong m_totalDuration = 0;
    bool m_zoomVisible = true;
    bool m_cameraVisible = true;
    int m_revision = 0;
    bool m_layoutSignalPending = false;
    bool m_debug = false;
};
