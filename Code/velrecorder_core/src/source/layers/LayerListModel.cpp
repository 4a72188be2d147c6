/*
 * Presents a list of layer pointers to views, by row for Qt and by layer id for other callers.
 * Lookups by id go through rowOf(), which returns the first match or -1. Adding, removing and
 * moving change the list between the begin and end calls, as attached views require. setLayers()
 * can bring in null pointers, so a row is tested before it is dereferenced.
 */
#include "layers/LayerListModel.h"

LayerListModel::LayerListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

LayerListModel::~LayerListModel() = default;

int LayerListModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return int(m_layers.size());
}

QVariant LayerListModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before a removal can point past the end.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_layers.size())
        return {};
    const LayerInfo *layer = m_layers.at(index.row());
    if (!layer)
        return {};
    switch (role) {
    case LayerIdRole:
        return layer->layerId();
    case LayerTypeRole:
        return int(layer->layerType());
    case LayerNameRole:
        return layer->layerName();
    case LayerVisibleRole:
        return layer->isVisible();
    case LayerOpacityRole:
        return layer->opacity();
    case LayerZIndexRole:
        return layer->zIndex();
    case LayerGeometryRole:
        return layer->geometry();
    case LayerAnchorRole:
        return layer->anchor();
    case LayerRotationRole:
        return layer->rotation();
    default:
        return {};
    }
}

// Delegates reach the values by these names, so a renamed entry breaks QML bindings without a
// compile error, and a role left out here has no name in a delegate.
QHash<int, QByteArray> LayerListModel::roleNames() const
{
    return {
        {LayerIdRole, "layerId"},
        {LayerTypeRole, "layerType"},
        {LayerNameRole, "layerName"},
        {LayerVisibleRole, "layerVisible"},
        {LayerOpacityRole, "layerOpacity"},
        {LayerZIndexRole, "layerZIndex"},
        {LayerGeometryRole, "layerGeometry"},
        {LayerAnchorRole, "layerAnchor"},
        {LayerRotationRole, "layerRotation"},
    };
}

void LayerListModel::setLayers(const QList<LayerInfo *> &layers)
{
    // Compares pointers: the same objects in the same order count as unchanged, even if their
    // properties differ.
    if (layers == m_layers)
        return;
    m_layers = layers;
    emit layersChanged();
}

int LayerListModel::rowOf(const QString &layerId) const
{
    if (layerId.isEmpty())
        return -1;
    for (int row = 0; row < m_layers.size(); ++row) {
        if (m_layers.at(row) && m_layers.at(row)->layerId() == layerId)
            return row;
    }
    return -1;
}

// Refuses null and an empty id, which rowOf() could never find again. Uniqueness is left to the
// caller; of two rows with one id, only the first is reachable by it.
bool LayerListModel::addLayer(LayerInfo *layer)
{
    if (!layer || layer->layerId().isEmpty())
        return false;
    const int row = int(m_layers.size());
    beginInsertRows(QModelIndex(), row, row);
    m_layers.append(layer);
    endInsertRows();
    return true;
}

bool LayerListModel::removeLayer(QString layerId)
{
    const int row = rowOf(layerId);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_layers.removeAt(row);
    endRemoveRows();
    return true;
}

// Puts the given object in the row that has its id and refreshes that row. The caller may pass the
// object already held, after changing its properties; a different one replaces the pointer, and
// the old object is not deleted.
bool LayerListModel::updateLayer(LayerInfo *layer)
{
    if (!layer)
        return false;
    const int row = rowOf(layer->layerId());
    if (row < 0)
        return false;
    m_layers[row] = layer;
    const QModelIndex changed = index(row);
    // An empty role list tells views that any role may have changed.
    emit dataChanged(changed, changed, {});
    return true;
}

bool LayerListModel::changeLayerZIndex(int currentIndex, int targetIndex)
{
    const int count = int(m_layers.size());
    if (currentIndex < 0 || targetIndex < 0 || currentIndex >= count || targetIndex >= count)
        return false;
    // Nothing to move, and beginMoveRows() would refuse a move onto itself.
    if (currentIndex == targetIndex)
        return true;
    // The two ends swap their z values; the rows in between shift by one place and keep theirs.
    if (LayerInfo *moving = m_layers.at(currentIndex))
        moving->setZIndex(targetIndex);
    if (LayerInfo *displaced = m_layers.at(targetIndex))
        displaced->setZIndex(currentIndex);
    // beginMoveRows() wants the row to insert before, counted before the move, whereas
    // QList::move() takes the final index. Moving row 0 to 2 needs destination 3, since 2 would
    // mean landing at row 1; moving 2 to 0 needs 0.
    const int destination = currentIndex < targetIndex ? targetIndex + 1 : targetIndex;
    beginMoveRows(QModelIndex(), currentIndex, currentIndex, QModelIndex(), destination);
    m_layers.move(currentIndex, targetIndex);
    endMoveRows();
    return true;
}

LayerInfo *LayerListModel::getLayer(QString layerId) const
{
    const int row = rowOf(layerId);
    return row < 0 ? nullptr : m_layers.at(row);
}

LayerInfo *LayerListModel::layerInfoAt(int index) const
{
    return index >= 0 && index < m_layers.size() ? m_layers.at(index) : nullptr;
}
