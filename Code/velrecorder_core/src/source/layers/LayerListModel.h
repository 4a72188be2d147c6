#pragma once

#include "values/LayerInfo.h"
#include "velrecorder_core_global.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The capture layers of the next recording, one row per LayerInfo, in the order they were added.
// A thin view: the model never deletes or re-parents a layer object; the layer manager owns them.
class VELRECORDER_CORE_EXPORT LayerListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The layer list belongs to the layer manager")
    Q_PROPERTY(QList<LayerInfo *> layers READ layers WRITE setLayers NOTIFY layersChanged FINAL)
    Q_PROPERTY(int layerCount READ layerCount NOTIFY layerCountChanged FINAL)

public:
    enum LayerListModelRoles {
        LayerIdRole = Qt::UserRole + 1,
        LayerTypeRole,
        LayerNameRole,
        LayerVisibleRole,
        LayerOpacityRole,
        LayerZIndexRole,
        LayerGeometryRole,
        LayerAnchorRole,
        LayerRotationRole,
    };
    Q_ENUM(LayerListModelRoles)

    explicit LayerListModel(QObject *parent = nullptr);
    ~LayerListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QList<LayerInfo *> layers() const { return m_layers; }
    // Replaces the held list without row notifications; only layersChanged tells.
    void setLayers(const QList<LayerInfo *> &layers);
    int layerCount() const { return int(m_layers.size()); }

    Q_INVOKABLE bool addLayer(LayerInfo *layer);
    Q_INVOKABLE bool removeLayer(QString layerId);
    Q_INVOKABLE bool updateLayer(LayerInfo *layer);
    Q_INVOKABLE bool changeLayerZIndex(int currentIndex, int targetIndex);
    Q_INVOKABLE LayerInfo *getLayer(QString layerId) const;
    Q_INVOKABLE LayerInfo *layerInfoAt(int index) const;

signals:
    void layersChanged();
    void layerCountChanged();

private:
    int rowOf(const QString &layerId) const;

    QList<LayerInfo *> m_layers;
};
