#pragma once

#include "screen/ExcludeFromCapture.h"

#include <QColor>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

// Fills a window of ours with a rectangle of `colour` that carries an ExcludeFromCapture
// element, as the recording bar and the program's other own windows do. The view needs the
// import path of the core's QML module. Returns the element, or null (with the reason logged).
inline ExcludeFromCapture *fillWithExcludedRectangle(QQuickView &view, const QColor &colour)
{
    QQmlComponent component(view.engine());
    component.setData(QStringLiteral("import QtQuick\nimport velrecorder_core\n"
                                     "Rectangle { color: '%1'; ExcludeFromCapture { objectName: 'exclude' } }")
                          .arg(colour.name())
                          .toUtf8(),
                      QUrl());
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        qWarning() << component.errorString();
        return nullptr;
    }
    item->setParentItem(view.contentItem());
    item->setParent(view.contentItem());
    item->setSize(view.size());
    return item->findChild<ExcludeFromCapture *>(QStringLiteral("exclude"));
}
