#pragma once

#include "velrecorder_core_global.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

// A stretch of the timeline shown magnified by `zooms` ("zoomEvents" of the project file). An
// endMs of -1 marks an event still open while recording. Held by value in ZoomEventListModel.
class VELRECORDER_CORE_EXPORT ZoomEvent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(qlonglong startMs READ startMs WRITE setStartMs NOTIFY startMsChanged)
    Q_PROPERTY(qlonglong endMs READ endMs WRITE setEndMs NOTIFY endMsChanged)
    Q_PROPERTY(double zooms READ zooms WRITE setZooms NOTIFY zoomsChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged)

public:
    // A new event gets a fresh "zoom_<time>_<random>" id.
    ZoomEvent();
    ZoomEvent(const ZoomEvent &other);
    ZoomEvent &operator=(const ZoomEvent &other);

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    qlonglong startMs() const { return m_startMs; }
    void setStartMs(qlonglong startMs);
    qlonglong endMs() const { return m_endMs; }
    void setEndMs(qlonglong endMs);
    double zooms() const { return m_zooms; }
    void setZooms(double zooms);
    bool isActive() const { return m_isActive; }
    void setIsActive(bool isActive);

    // Map keys "elementId", "startTime", "endTime", "zooms", "isActive"; no id is generated.
    static ZoomEvent fromMap(const QVariantMap &map);
    QJsonObject toJson() const;
    static ZoomEvent fromJson(const QJsonObject &json);

signals:
    void startMsChanged();
    void endMsChanged();
    void zoomsChanged();
    void isActiveChanged();

private:
    QString m_id;
    qlonglong m_startMs = -1;
    qlonglong m_endMs = -1;
    double m_zooms = 0;
    bool m_isActive = true;
};

Q_DECLARE_METATYPE(ZoomEvent)
