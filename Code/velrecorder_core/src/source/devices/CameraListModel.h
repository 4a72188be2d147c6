/*
 * Declares a QML list model of CameraInfo objects that are added and removed by camera index and
 * read by row.
 */
#pragma once

#include "devices/ObjectListModel.h"

#include <QtQml/qqmlregistration.h>

#include "values/CameraInfo.h"

// The cameras for the recorder's camera choice, keyed by their index.
class VELRECORDER_CORE_EXPORT CameraListModel : public ObjectListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum CameraListModelRoles {
        // Values run from 257 to 260; roleNames and data both switch on these.
        CameraIndexRole = Qt::UserRole + 1,
        CameraDeviceIdRole,
        CameraDisplayNameRole,
        CameraIsBuiltinRole,
    };
    Q_ENUM(CameraListModelRoles)

    explicit CameraListModel(QObject *parent = nullptr);
    ~CameraListModel() override;

    Q_INVOKABLE int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE bool addCamera(CameraInfo *camera);
    // Takes the camera's index number and returns false when none has it.
    Q_INVOKABLE bool removeCamera(int cameraIndex);
    Q_INVOKABLE void clear();
    // Takes a row, unlike removeCamera.
    Q_INVOKABLE CameraInfo *deviceAt(int index) const;
};
