/*
 * Declares the screen list that QML fills and reads, where a screen's index identifies it and the
 * row is only its position.
 */
#pragma once

#include "devices/ObjectListModel.h"

#include <QtQml/qqmlregistration.h>

#include "values/NaroScreenInfo.h"

// The screens for the recorder's screen choice, keyed by their index.
class VELRECORDER_CORE_EXPORT ScreenListModel : public ObjectListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum ScreenListModelRoles {
        ScreenIndexRole = Qt::UserRole + 1,
        ScreenNameRole,
        ScreenWidthRole,
        ScreenHeightRole,
        ScreenManufacturerRole,
        ScreenModelRole,
        ScreenOrientationRole,
    };
    Q_ENUM(ScreenListModelRoles)

    explicit ScreenListModel(QObject *parent = nullptr);
    ~ScreenListModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // False for null or an index already listed, and the screen then stays the caller's; after
    // true the model deletes it on removal or clearing.
    Q_INVOKABLE bool addScreen(NaroScreenInfo *screen);
    Q_INVOKABLE bool removeScreen(int screenIndex);
    Q_INVOKABLE void clear();
};
