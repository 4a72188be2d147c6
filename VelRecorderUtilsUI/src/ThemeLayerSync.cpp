#include "ThemeLayerSync.h"

#include "platform/CompositingManagerWatch.h"

#include <QDebug>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <memory>
#include <QVariant>

namespace ThemeLayerSync {

void attach(QQmlEngine *engine)
{
    auto *watch = new CompositingManagerWatch(engine);
    if (!watch->isWatching()) {
        delete watch;
        return;
    }
    // The theme starts from this state when it is made, so the first windows are built for it
    // (without a manager, no shadow made only to be dropped); the apply below follows changes.
    engine->rootContext()->setContextProperty(QStringLiteral("naroCompositingActive"), watch->isActive());
    // The theme singleton is made once the module's import has finished.
    QMetaObject::invokeMethod(watch, [engine, watch] {
        QQmlComponent reach(engine);
        reach.setData("import VelRecorderUtilsUI\nimport QtQml\nQtObject { property QtObject theme: NaroTheme }",
                      QUrl());
        std::unique_ptr<QObject> holder(reach.create());
        QPointer<QObject> theme = holder ? holder->property("theme").value<QObject *>() : nullptr;
        if (!theme) {
            qWarning() << "[Theme] no NaroTheme singleton: window shadows stay as they are";
            return;
        }
        const auto apply = [theme](bool active) {
            if (!theme)
                return;
            qInfo() << "[Theme] compositing manager" << (active ? "running" : "absent")
                    << "- window shadows" << (active ? "on" : "off");
            theme->setProperty("layerEnable", active);
        };
        apply(watch->isActive());
        QObject::connect(watch, &CompositingManagerWatch::activeChanged, theme, apply);
    }, Qt::QueuedConnection);
}

} // namespace ThemeLayerSync
