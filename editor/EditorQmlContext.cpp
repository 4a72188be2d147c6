/*
 * Publishes C++ objects and values to QML, as root context properties and as registered types.
 * install(), registerSingletons() and setProjectOpened() have to run before the documents that use
 * these names are loaded. The engine does not take ownership of the objects, so they must outlive
 * their use from QML.
 */
#include "EditorQmlContext.h"

#include "COrvaneApplication.h"
#include "NaroSettings.h"
#include "RecordServiceClient.h"
#include "editing/OrvaneEditor.h"
#include "timeline/TimelineEditor.h"
#include "undo/UndoManager.h"

#include <QQmlContext>
#include <QQmlEngine>

void EditorQmlContext::install(QQmlEngine &engine) const
{
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("UndoManager"), undoManager);
    context->setContextProperty(QStringLiteral("gRecordClient"), recordClient);
    context->setContextProperty(QStringLiteral("projectPath"), projectPath);
    context->setContextProperty(QStringLiteral("gNaroSettings"), settings);
    context->setContextProperty(QStringLiteral("ZON_DEBUG"), debug);
    if (settings)
        settings->setZonDebug(debug);
}

void EditorQmlContext::setProjectOpened(QQmlEngine &engine, bool opened)
{
    engine.rootContext()->setContextProperty(QStringLiteral("projectOpenSuccess"), opened);
}

void EditorQmlContext::registerSingletons(OrvaneEditor *editor, COrvaneApplication *app)
{
    qmlRegisterSingletonInstance("OrvaneEditor", 1, 0, "OrvaneEditor", editor);
    qmlRegisterSingletonInstance<COrvaneApplication>("OrvaneEditor", 1, 0, "OrvaneEditorApp", app);
    registerTimelineTypes();
}

void EditorQmlContext::registerTimelineTypes()
{
    // Unlike the singletons, this type is created by QML, once per element, through the
    // constructor that takes just a parent and uses UndoManager::instance().
    qmlRegisterType<TimelineEditor>("OrvaneEditor", 1, 0, "TimelineEditor");
}
