/*
 * Serves cursor styles to views and keeps the selected flag in each CursorInfo. Selecting and
 * clearing both write through setRowSelected, so a changed flag is followed by an update of its
 * row. selectionChanged then tells listeners the resulting id, or an empty one for no selection.
 */
#include "devices/CursorListModel.h"

#include "devices/SelectionWalk.h"

CursorListModel::CursorListModel(QObject *parent)
    : ObjectListModel(parent)
{
}

CursorListModel::~CursorListModel()
{
    // The model owns accepted cursors until it is destroyed; it offers no way to remove one.
    qDeleteAll(items());
}

QVariant CursorListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const CursorInfo *cursor = cursorAt(index.row());
    switch (role) {
    case Id:
        return cursor->id();
    case ImagePath:
        return cursor->imagePath();
    case ThumbnailUrl:
        return cursor->thumbnailUrl();
    case IsSelect:
        return cursor->isSelected();
    default:
        return {};
    }
}

QHash<int, QByteArray> CursorListModel::roleNames() const
{
    return {{Id, "id"}, {ImagePath, "imagePath"}, {ThumbnailUrl, "thumbnailUrl"}, {IsSelect, "isSelect"}};
}

void CursorListModel::addCursor(CursorInfo *cursor)
{
    if (!cursor)
        return;
    const QString id = cursor->id();
    appendItem(cursor, [&id](const QObject *held) { return static_cast<const CursorInfo *>(held)->id() == id; },
               false);
}

void CursorListModel::setRowSelected(int row, bool selected)
{
    // The flag is set before the signal, so views read the new value. The row must exist, as there
    // is no null check.
    cursorAt(row)->setIsSelected(selected);
    emit dataChanged(index(row), index(row), {IsSelect});
}

bool CursorListModel::setSelectedById(QString id)
{
    const int match = selectionWalk(
        rowCount(), [&](int row) { return cursorAt(row)->id() == id; },
        [&](int row) { return cursorAt(row)->isSelected(); },
        [&](int row, bool selected) { setRowSelected(row, selected); });
    // Sent even if that cursor was already selected.
    emit selectionChanged(match >= 0 ? id : QString());
    return match >= 0;
}

QString CursorListModel::getSelectedCursorId() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (cursorAt(row)->isSelected())
            return cursorAt(row)->id();
    }
    // Empty when no row carries the flag, which includes an empty list.
    return {};
}

void CursorListModel::clearSelection()
{
    for (int row = 0; row < rowCount(); ++row) {
        if (cursorAt(row)->isSelected())
            setRowSelected(row, false);
    }
    // One signal covers the whole pass and is sent even when no flag was set.
    emit selectionChanged(QString());
}
