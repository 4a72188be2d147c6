/*
 * Holds click-effect kinds as plain values and keeps a selected flag on each. Since the rows are
 * not objects, the model does its own bounds checks and row notifications. Selection runs through
 * selectionWalk, whose write callback changes the flag and then announces the row.
 */
#include "devices/ClickEffectListModel.h"

#include "devices/SelectionWalk.h"

ClickEffectListModel::ClickEffectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ClickEffectListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children of its own.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ClickEffectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const ClickEffectItem &item = m_items.at(index.row());
    switch (role) {
    case Type:
        return QVariant::fromValue(item.type);
    case IsSelect:
        return item.isSelected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ClickEffectListModel::roleNames() const
{
    return {{Type, "type"}, {IsSelect, "isSelect"}};
}

void ClickEffectListModel::addEffect(ClickEffectType type)
{
    const int row = int(m_items.size());
    // Must come before the append and name the row about to appear, so that views stay in step.
    // Repeated kinds are not filtered.
    beginInsertRows(QModelIndex(), row, row);
    m_items.append({type, false});
    endInsertRows();
}

bool ClickEffectListModel::setSelectedByType(ClickEffectListModel::ClickEffectType type)
{
    const int match = selectionWalk(
        rowCount(), [&](int row) { return m_items.at(row).type == type; },
        [&](int row) { return m_items.at(row).isSelected; },
        [&](int row, bool selected) {
            m_items[row].isSelected = selected;
            emit dataChanged(index(row), index(row), {IsSelect});
        });
    // None also stands for no match; the return value tells that apart from a selected None row.
    emit selectionChanged(match >= 0 ? type : None);
    return match >= 0;
}

ClickEffectListModel::ClickEffectType ClickEffectListModel::getSelectedType() const
{
    for (const ClickEffectItem &item : m_items) {
        if (item.isSelected)
            return item.type;
    }
    return None;
}
