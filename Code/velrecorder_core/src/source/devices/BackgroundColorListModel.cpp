/*
 * Serves background colours to views and lets one be selected or recoloured by id. Each change is
 * written to the BackgroundColorInfo first and then announced for its row, so a view reading back
 * gets the new value. Selection goes through selectionWalk, which is given callbacks to match,
 * read and write a row.
 */
#include "devices/BackgroundColorListModel.h"

#include "devices/SelectionWalk.h"

BackgroundColorListModel::BackgroundColorListModel(QObject *parent)
    : ObjectListModel(parent)
{
}

BackgroundColorListModel::~BackgroundColorListModel()
{
    qDeleteAll(items());
}

QVariant BackgroundColorListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const BackgroundColorInfo *color = colorAt(index.row());
    switch (role) {
    case Id:
        return color->id();
    case Color:
        return color->color();
    case IsSelect:
        return color->isSelected();
    case Type:
        return color->type();
    default:
        return {};
    }
}

QHash<int, QByteArray> BackgroundColorListModel::roleNames() const
{
    return {{Id, "id"}, {Color, "color"}, {IsSelect, "isSelect"}, {Type, "type"}};
}

void BackgroundColorListModel::addColor(BackgroundColorInfo *color)
{
    if (!color)
        return;
    const QString id = color->id();
    // The result is dropped, so a caller cannot tell here whether the colour was taken or refused
    // as a repeat.
    appendItem(color, [&id](const QObject *held) { return static_cast<const BackgroundColorInfo *>(held)->id() == id; },
               false);
}

bool BackgroundColorListModel::setSelectedById(QString id)
{
    const int match = selectionWalk(
        rowCount(), [&](int row) { return colorAt(row)->id() == id; },
        [&](int row) { return colorAt(row)->isSelected(); },
        [&](int row, bool selected) {
            colorAt(row)->setIsSelected(selected);
            emit dataChanged(index(row), index(row), {IsSelect});
        });
    // Sent on every call, even for the colour already selected; an empty id reports that nothing
    // matched.
    emit selectionChanged(match >= 0 ? id : QString());
    return match >= 0;
}

bool BackgroundColorListModel::setColorById(QString id, QString color)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (colorAt(row)->id() != id)
            continue;
        colorAt(row)->setColor(color);
        // Announced even if the colour equals the old one. The search ends at the first match, as
        // ids are unique.
        emit dataChanged(index(row), index(row), {Color});
        return true;
    }
    return false;
}
