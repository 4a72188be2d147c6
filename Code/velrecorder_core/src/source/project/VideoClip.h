#pragma once

#include "velrecorder_core_global.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One slice of the recording on the timeline, played at `speed` ("slices" of the project file).
// Held by value in VideoClipListModel; copying makes a new parentless QObject.
class VELRECORDER_CORE_EXPORT VideoClip : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(qlonglong startMs READ startMs WRITE setStartMs NOTIFY startMsChanged)
    Q_PROPERTY(qlonglong endMs READ endMs WRITE setEndMs NOTIFY endMsChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)

public:
    explicit VideoClip(const QString &id = QString(), qlonglong startMs = 0, qlonglong endMs = 0,
                       double speed = 1.0);
    VideoClip(const VideoClip &other);
    // Copies every field and then announces all three, changed or not.
    VideoClip &operator=(const VideoClip &other);

    QString id() const { return m_id; }
    qlonglong startMs() const { return m_startMs; }
    void setStartMs(qlonglong startMs);
    qlonglong endMs() const { return m_endMs; }
    void setEndMs(qlonglong endMs);
    double speed() const { return m_speed; }
    void setSpeed(double speed);

    // Map keys "elementId", "startTime", "endTime", "speed"; missing keys keep the defaults.
    static VideoClip fromMap(const QVariantMap &map);
    QJsonObject toJson() const;
    static VideoClip fromJson(const QJsonObject &json);

signals:
    void startMsChanged();
    void endMsChanged();
    void speedChanged();

private:
    QString m_id;
    qlonglong m_startMs = 0;
    qlonglong m_endMs = 0;
    double m_speed = 1.0;
};

Q_DECLARE_METATYPE(VideoClip)
