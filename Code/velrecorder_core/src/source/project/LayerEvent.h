#pragma once

#include "velrecorder_core_global.h"
#include "project/LayerProperties.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>

// A change of a layer during recording ("events" of the project file). Nothing records such
// events today; the reader and writer carry them so that files keep what they hold.
struct VELRECORDER_CORE_EXPORT LayerEvent
{
    qint64 timestamp = 0; // milliseconds of recording time
    int operationType = 0; // 1 carries no snapshot, 2 a changed property
    QString layerId;
    LayerProperties snapshot;
    QString modifiedProperty;
    QVariant oldValue;
    QVariant newValue;

    QJsonObject toJson() const;
    static LayerEvent fromJson(const QJsonObject &json);
};

Q_DECLARE_METATYPE(LayerEvent)
