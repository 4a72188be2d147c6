/*
 * Keeps an ordered list of object pointers and puts the matching begin and end calls of
 * QAbstractItemModel around each change. Subclasses supply the key or match test as a callback and
 * read rows back through itemAt, after isRow has checked the index.
 */
#include "devices/ObjectListModel.h"

ObjectListModel::ObjectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

bool ObjectListModel::appendItem(QObject *item, const std::function<bool(const QObject *)> &sameKey, bool adopt)
{
    if (!item)
        return false;
    for (const QObject *held : std::as_const(m_items)) {
        if (sameKey(held))
            return false;
    }
    // Without adoption the parent stays as it was, yet removeFirst and clearItems still delete the
    // item.
    if (adopt)
        item->setParent(this);
    const int row = int(m_items.size());
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(item);
    endInsertRows();
    return true;
}

int ObjectListModel::removeFirst(const std::function<bool(const QObject *)> &match)
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (!match(m_items[row]))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        QObject *item = m_items.takeAt(row);
        endRemoveRows();
        delete item;
        return row;
    }
    return -1;
}

bool ObjectListModel::clearItems(const std::function<void()> &duringReset)
{
    if (m_items.isEmpty())
        return false;
    beginResetModel();
    // The member list is emptied before the deletes, so anything that reads the model meanwhile
    // finds no dangling pointers.
    const QList<QObject *> doomed = m_items;
    m_items.clear();
    qDeleteAll(doomed);
    if (duringReset)
        duringReset();
    endResetModel();
    return true;
}

QObject *ObjectListModel::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items[row] : nullptr;
}

bool ObjectListModel::isRow(const QModelIndex &index) const
{
    return index.isValid() && !index.parent().isValid() && index.column() == 0 && index.row() >= 0
           && index.row() < m_items.size();
}
