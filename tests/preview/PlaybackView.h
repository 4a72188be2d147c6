#pragma once

#include "preview/PreviewOutput.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

#include <functional>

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

// Runs the GUI thread's own event loop, as the program does, until `done` holds after an event
// (checked whenever `changed` is emitted by `sender`) or `timeoutMs` passes; returns `done()`.
// QTest's waits sleep 10 ms between rounds of events, which holds back the item's updates and
// with them most window frames of a playing preview.
template<typename Sender, typename Signal>
bool runEventLoopUntil(const Sender *sender, Signal changed, const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    QObject::connect(sender, changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    return done();
}

// Runs the GUI thread's own event loop for `ms`.
inline void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
