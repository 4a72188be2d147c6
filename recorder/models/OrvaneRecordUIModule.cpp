// The recorder's own QML module "OrvaneRecordUI" 1.0. It registers itself before main through a
// module-registration object, so the engine finds it by URI when a screen imports it.
#include "AppSortFilterProxyModel.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QSortFilterProxyModel>
#include <QtQml/qqml.h>
#include <QtQml/qqmlmoduleregistration.h>

void qml_register_types_OrvaneRecordUI()
{
    qmlRegisterTypesAndRevisions<AppSortFilterProxyModel>("OrvaneRecordUI", 1);
    qRegisterMetaType<QAbstractItemModel *>();
    qRegisterMetaType<QAbstractProxyModel *>();
    qRegisterMetaType<QSortFilterProxyModel *>();
    qRegisterMetaType<Qt::SortOrder>();
    qmlRegisterModule("OrvaneRecordUI", 1, 0);
}

static const QQmlModuleRegistration orvaneRecordUIRegistration("OrvaneRecordUI", qml_register_types_OrvaneRecordUI);
