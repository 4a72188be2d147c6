#pragma once

#include "velrecorder_core_global.h"

#include <QAbstractListModel>
#include <QVariantMap>

// The operations QML uses on every timeline list: rows are read as maps keyed by role name and
// changed by role name, inserted from such maps and removed by position.
class VELRECORDER_CORE_EXPORT ClipListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    using QObject::setProperty;

    Q_INVOKABLE virtual QVariantMap get(int index) const = 0;
    Q_INVOKABLE virtual void setProperty(int index, const QString &property, const QVariant &value) = 0;
    Q_INVOKABLE virtual void insert(int index, const QVariantMap &item) = 0;
    Q_INVOKABLE virtual void remove(int index, int count) = 0;
    Q_INVOKABLE void remove(int index) { remove(index, 1); }
};
