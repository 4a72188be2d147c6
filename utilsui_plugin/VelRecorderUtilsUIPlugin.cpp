#include "ThemeLayerSync.h"

#include <QtQml/qqmlextensionplugin.h>

// Exported by the component library, which registers the module when it loads.
extern void qml_register_types_VelRecorderUtilsUI();

class VelRecorderUtilsUIPlugin : public QQmlEngineExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlEngineExtensionInterface_iid)

public:
    explicit VelRecorderUtilsUIPlugin(QObject *parent = nullptr)
        : QQmlEngineExtensionPlugin(parent)
    {
        // Taking the address (without calling it) makes this library depend on the component
        // library, so the system loader brings that in together with the plug-in.
        volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
        Q_UNUSED(registration);
    }

    void initializeEngine(QQmlEngine *engine, const char *uri) override
    {
        Q_UNUSED(uri);
        ThemeLayerSync::attach(engine);
    }
};

#include "VelRecorderUtilsUIPlugin.moc"
