#pragma once

#include "velrecorder_core_global.h"

#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

struct LayerProperties;

// A stretch of the timeline in which the camera overlay is shown, with its own placement
// ("cameraClips" of the project file). The rectangle is in fractions of the canvas; `size` is
// percent of the canvas's shorter side, measured against referenceSize (the canvas in pixels).
class VELRECORDER_CORE_EXPORT CameraClip : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Camera clips live in CameraClipListModel")
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(qlonglong startMs READ startMs WRITE setStartMs NOTIFY startMsChanged)
    Q_PROPERTY(qlonglong endMs READ endMs WRITE setEndMs NOTIFY endMsChanged)
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(int roundCorner READ roundCorner WRITE setRoundCorner NOTIFY roundCornerChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(PosType posType READ posType WRITE setPosType NOTIFY posTypeChanged)
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged)

public:
    enum PosType {
        TopLeft = 0,
        TopMid = 1,
        TopRight = 2,
        LeftMid = 3,
        Center = 4,
        RightMid = 5,
        BottomLeft = 6,
        BottomMid = 7,
        BottomRight = 8,
        Custom = 9,
    };
    Q_ENUM(PosType)

    CameraClip();
    CameraClip(const CameraClip &other);
    // Copies every member and then announces each property once.
    CameraClip &operator=(const CameraClip &other);

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    qlonglong startMs() const { return m_startMs; }
    void setStartMs(qlonglong startMs);
    qlonglong endMs() const { return m_endMs; }
    void setEndMs(qlonglong endMs);
    int size() const;
    void setSize(int percent);
    int roundCorner() const;
    void setRoundCorner(int value);
    bool mirror() const { return m_mirror; }
    void setMirror(bool mirror);
    PosType posType() const { return m_posType; }
    void setPosType(PosType posType);
    // Whether an integer from outside names a PosType; check before converting.
    static bool isPosType(int value);
    QPointF position() const { return m_geometry.topLeft(); }
    void setPosition(const QPointF &position);
    bool isActive() const { return m_isActive; }
    void setIsActive(bool isActive);

    QSize referenceSize() const { return m_referenceSize; }
    void setReferenceSize(const QSize &size) { m_referenceSize = size; }
    QRectF geometry() const { return m_geometry; }
    void setGeometry(const QRectF &geometry) { m_geometry = geometry; }
    double roundCornerFraction() const { return m_roundCorner; }

    // A clip made on the timeline starts with the placement of the project's camera layer;
    // the map ("elementId", "startTime", "endTime", "isActive", "size", "roundCorner",
    // "mirror", "posType", "position") then overrides what it holds.
    static CameraClip fromMap(const QVariantMap &map, const LayerProperties &cameraLayer,
                              const QSize &canvasSize);
    QJsonObject toJson() const;
    static CameraClip fromJson(const QJsonObject &json, const QSize &canvasSize);

signals:
    void startMsChanged();
    void endMsChanged();
    void sizeChanged();
    void roundCornerChanged();
    void mirrorChanged();
    void posTypeChanged();
    void positionChanged();
    void isActiveChanged();

private:
    QString m_id;
    qlonglong m_startMs = 0;
    qlonglong m_endMs = 0;
    bool m_isActive = true;
    QSize m_referenceSize;
    QRectF m_geometry;
    PosType m_posType = TopLeft;
    bool m_mirror = false;
    double m_roundCorner = 0.0; // fraction 0..1
};

Q_DECLARE_METATYPE(CameraClip)
