#pragma once

#include "velrecorder_core_global.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>

#include <functional>

// Storage shared by the device list models: an ordered list of item objects that the model
// owns (deletes on remove, clear and destruction), with the row signals around every change.
class VELRECORDER_CORE_EXPORT ObjectListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

protected:
    explicit ObjectListModel(QObject *parent = nullptr);

    // Refuses null and an item whose key `sameKey` finds among the held ones; the refused item
    // stays the caller's. With `adopt` the model becomes the item's parent.
    bool appendItem(QObject *item, const std::function<bool(const QObject *held)> &sameKey, bool adopt);
    // Removes and deletes the first matching row; -1 when none matched.
    int removeFirst(const std::function<bool(const QObject *held)> &match);
    // Deletes every item inside a model reset; `duringReset` runs inside it. False when empty.
    bool clearItems(const std::function<void()> &duringReset = {});

    QObject *itemAt(int row) const;
    bool isRow(const QModelIndex &index) const;
    const QList<QObject *> &items() const { return m_items; }

private:
    QList<QObject *> m_items;
};
