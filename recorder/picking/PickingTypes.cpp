/*
 * Makes the picking windows and items known to QML under two module names, and puts one shared
 * cursor object into the engine's root context.
 */
#include "PickingTypes.h"

#include "CCursorWindowRect.h"
#include "CHighlightWindow.h"
#include "CHolderWindow.h"
#include "CLoupeWindow.h"
#include "CPixmapDisplayItem.h"
#include "CPixmapItem.h"
#include "CPunchHoleItem.h"

#include <QQmlContext>
#include <QQmlEngine>

void registerPickingTypes(QQmlEngine &engine)
{
    qmlRegisterType<CHolderWindow>("Orvane.Window", 1, 0, "HolderWindow");
    qmlRegisterType<CHighlightWindow>("Orvane.Window", 1, 0, "HighlightWindow");
    qmlRegisterType<CLoupeWindow>("Orvane.Window", 1, 0, "LoupeWindow");
    qmlRegisterType<CPixmapDisplayItem>("Orvane.Control", 1, 0, "PixmapDisplay");
    qmlRegisterType<CPunchHoleItem>("Orvane.Control", 1, 0, "PunchHole");
    // Registers just the pointer type, so QML can be handed such a picture but has no element name
    // to create one with.
    qRegisterMetaType<CPixmapItem *>();
    // Lives as long as the engine that shows the screens.
    auto *cursorWindowRect = new CCursorWindowRect(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("gCursorWindowRect"), cursorWindowRect);
}
