#pragma once

#include "preview/PreviewOutput.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// Shows one playback preview item filling a frameless window at the screen's top left, outside
// the window manager, and returns it (null when the window did not come up).
inline PreviewOutput *showPlaybackView(QQuickView &view, const QSize &size)
{
    view.engine()->addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
    view.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setGeometry(QRect(QPoint(0, 0), size));
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport velrecorder_core\nItem { PreviewOutput { objectName: 'out'; "
                      "anchors.fill: parent; outputType: PreviewOutput.OutputType_Playback } }",
                      QUrl());
    view.setContent(QUrl(), &component, component.create());
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !view.rootObject())
        return nullptr;
    return view.rootObject()->findChild<PreviewOutput *>(QStringLiteral("out"));
}
