/*
 * Hands the C++ objects to QML in three ways: an image provider, a singleton type and names on the
 * root context. RecorderProgram::start() does all of this before the root screen loads, so its
 * bindings find the names when they are first evaluated.
 */
#include "RecorderRegistrations.h"

#include "InfoEvent.h"
#include "NaroSettings.h"
#include "PickingTypes.h"
#include "engine/OrvaneEngine.h"
#include "service/RecordServiceSourceImpl.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml/qqml.h>

namespace RecorderRegistrations {

void addImageProvider(QQmlApplicationEngine &qml, QQmlImageProviderBase *provider)
{
    qml.addImageProvider(QStringLiteral("orvane"), provider);
}

void registerTypes(OrvaneEngine *engine)
{
    // QML gets this very instance and does not take ownership, so it has to outlive its use by the
    // QML engine.
    qmlRegisterSingletonInstance("OrvaneEngine", 1, 0, "OrvaneEngine", engine);
}

void setContextProperties(QQmlApplicationEngine &qml, const ContextObjects &objects)
{
    QQmlContext *context = qml.rootContext();

    // The picking types ("Orvane.Window" HolderWindow, "Orvane.Control" PixmapDisplay) and
    // gCursorWindowRect, first of the context properties.
    registerPickingTypes(qml);

    context->setContextProperty(QStringLiteral("ApplicationDirPath"), QCoreApplication::applicationDirPath());
    context->setContextProperty(QStringLiteral("gNaroSettings"), objects.settings);
    context->setContextProperty(QStringLiteral("gRecordService"), objects.recordService);
    context->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
    // debugMode is the constant false; objects.debug goes out as ZON_DEBUG.
    context->setContextProperty(QStringLiteral("debugMode"), false);
    context->setContextProperty(QStringLiteral("ZON_DEBUG"), objects.debug);
}

} // namespace RecorderRegistrations
