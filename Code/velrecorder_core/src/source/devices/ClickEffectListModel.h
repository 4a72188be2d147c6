#pragma once

#include "velrecorder_core_global.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The editor's click-effect kinds, one selected. Rows are plain values.
class VELRECORDER_CORE_EXPORT ClickEffectListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    // A fixed underlying type: QML may pass any number, and one that names no kind must still
    // be a value the model can compare.
    enum ClickEffectType : int {
        None = 0,
        Circle = 1,
        Ripple = 2,
    };
    Q_ENUM(ClickEffectType)

    enum Roles {
        Type = Qt::UserRole + 1,
        IsSelect,
    };
    Q_ENUM(Roles)

    explicit ClickEffectListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void addEffect(ClickEffectType type);

    Q_INVOKABLE bool setSelectedByType(ClickEffectListModel::ClickEffectType type);
    Q_INVOKABLE ClickEffectListModel::ClickEffectType getSelectedType() const;

signals:
    void selectionChanged(ClickEffectListModel::ClickEffectType type);

private:
    struct ClickEffectItem
    {
        ClickEffectType type = None;
        bool isSelected = false;
    };

    QList<ClickEffectItem> m_items;
};
