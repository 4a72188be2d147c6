/*
 * Exposes cameras as read-only rows for a chooser, without tracking a selection. Adding and
 * removing go by the camera's own index number, while data and deviceAt go by row, and the two
 * need not agree.
 */
#include "devices/CameraListModel.h"

#include "values/CameraInfo.h"

CameraListModel::CameraListModel(QObject *parent)
    : ObjectListModel(parent)
{
}

CameraListModel::~CameraListModel()
{
    clear();
}

int CameraListModel::rowCount(const QModelIndex &parent) const
{
    // Adds no logic; the redeclaration carries Q_INVOKABLE, which lets QML call it.
    return ObjectListModel::rowCount(parent);
}

QVariant CameraListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const auto *camera = static_cast<const CameraInfo *>(itemAt(index.row()));
    switch (role) {
    case CameraIndexRole: return camera->index();
    case CameraDeviceIdRole: return camera->deviceId();
    case CameraDisplayNameRole: return camera->displayName();
    case CameraIsBuiltinRole: return camera->isBuiltin();
    default: return {};
    }
}

QHash<int, QByteArray> CameraListModel::roleNames() const
{
    return {{CameraIndexRole, "cameraIndex"},
            {CameraDeviceIdRole, "cameraDeviceId"},
            {CameraDisplayNameRole, "cameraDisplayName"},
            {CameraIsBuiltinRole, "cameraIsBuiltin"}};
}

bool CameraListModel::addCamera(CameraInfo *camera)
{
    // Only the index number decides what is a repeat, so two entries with one device id but
    // different numbers are both accepted.
    return appendItem(camera, [camera](const QObject *held) {
        return static_cast<const CameraInfo *>(held)->index() == camera->index();
    }, true);
}

bool CameraListModel::removeCamera(int cameraIndex)
{
    // Once camera 0 is removed, camera 1 may be in row 0 but is still removed by passing 1.
    return removeFirst([cameraIndex](const QObject *held) {
        return static_cast<const CameraInfo *>(held)->index() == cameraIndex;
    }) >= 0;
}

void CameraListModel::clear()
{
    clearItems();
}

CameraInfo *CameraListModel::deviceAt(int index) const
{
    return static_cast<CameraInfo *>(itemAt(index));
}
