#pragma once

#include "devices/ObjectListModel.h"
#include "values/BackgroundColorInfo.h"

#include <QtQml/qqmlregistration.h>

// The editor's background colours, one selected. Deletes its items on destruction.
class VELRECORDER_CORE_EXPORT BackgroundColorListModel : public ObjectListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        Color,
        IsSelect,
        Type,
    };
    Q_ENUM(Roles)

    explicit BackgroundColorListModel(QObject *parent = nullptr);
    ~BackgroundColorListModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A null item or a repeated id is ignored and stays the caller's.
    void addColor(BackgroundColorInfo *color);

    Q_INVOKABLE bool setSelectedById(QString id);
    Q_INVOKABLE bool setColorById(QString id, QString color);

signals:
    void selectionChanged(QString id);

private:
    BackgroundColorInfo *colorAt(int row) const { return static_cast<BackgroundColorInfo *>(itemAt(row)); }
};
