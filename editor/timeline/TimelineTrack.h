#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QPointer>

#include "project/ClipListModel.h"

class UndoManager;

// One lane of the timeline as the edit rules see it: the rows of its list model, their times on
// the edited timeline, and the undo manager's requests for this lane applied to the model.
//
// On a ripple lane (the video clips) a row holds a source range played at its own speed and the
// rows are laid out back to back from timeline 0; on the other lanes the model times are the
// timeline times.
class TimelineTrack : public QObject
{
    Q_OBJECT

public:
    TimelineTrack(const QString &trackId, bool rippleMode, UndoManager *manager, QObject *parent = nullptr);

    QString trackId() const { return m_trackId; }
    bool isRippleMode() const { return m_rippleMode; }
    // Whether the lane's elements can be dragged; they are then limited by the edited length,
    // otherwise by the recording's length.
    bool canMove() const { return !m_rippleMode; }

    void setModel(ClipListModel *model);
    ClipListModel *model() const { return m_model; }

    int count() const;
    QString idAt(int row) const;
    qint64 startAt(int row) const;
    qint64 endAt(int row) const;
    double speedAt(int row) const;
    QVariantMap rowData(int row) const;
    int rowOf(const QString &elementId) const;

    // Timeline times: whole milliseconds, a fraction dropped.
    qint64 previewStartAt(int row) const;
    qint64 previewEndAt(int row) const;
    // The end of the last row on the timeline; 0 without rows.
    qint64 previewEnd() const;

    // Writes a row's model range and records it as one trim step.
    void writeRange(int row, qint64 start, qint64 end);
    // Removes a row and records it; the record keeps every role so undo restores it whole.
    void removeRow(int row);
    void insertRow(int row, const QVariantMap &data);

    // A range of timeline time removed (cropTime < 0) or inserted (cropTime > 0) by a ripple
    // edit of the video; this lane's elements follow it. Elements left shorter than the
    // minimum are removed with the ones the range covers.
    void applyExternalRippleCrop(qint64 previewTime, qint64 cropTime, bool isCropLeft);
    // The video's timeline range [ps, pe] became [ps, newPe] by a speed change; elements over
    // it are scaled, later ones shifted.
    void applyExternalSpeed(qint64 ps, qint64 pe, qint64 newPe);

    // Debug mode (the editor's "--debug"): every edit and undo application logs the lane's rows.
    void setDebug(bool debug) { m_debug = debug; }
    void logSnapshot(const QString &action) const;

signals:
    // The rows' times or number changed (after a batch, once).
    void layoutChanged();
    void rowRemoved(int row);

private slots:
    void onRequestMove(const QString &trackId, const QString &elementId, qlonglong position);
    void onRequestTrim(const QString &trackId, const QString &elementId, qlonglong start, qlonglong end);
    void onRequestAdd(const QString &trackId, const QVariantMap &elementData, int insertIndex);
    void onRequestRemove(const QString &trackId, const QString &elementId);
    void onRequestSetProperty(const QString &trackId, const QString &elementId, const QString &name,
                              const QVariant &value);

private:
    int findOrRefuse(const QString &elementId, const char *what);
    void invalidate();
    void ensureLayout() const;
    void removeRowsRecorded(QList<int> rows);

    QString m_trackId;
    bool m_rippleMode = false;
    bool m_debug = false;
    QPointer<UndoManager> m_manager;
    QPointer<ClipListModel> m_model;
    int m_startRole = -1;
    int m_endRole = -1;
    int m_speedRole = -1; // -1 on lanes without speeds
    mutable QVector<qint64> m_previewEnds; // ripple lanes: end of each row on the timeline
    mutable bool m_layoutValid = false;
};
