// EditMetadata as the editor's QML uses it: created as an element of velrecorder_core, bound to
// the editor facade (here its recording stand-in, context property "orvaneEditor") and read and
// written by property and role names.
#include "FakeOrvaneEditor.h"
#include "project/RecordMetadata.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

class EditMetadataQmlSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        auto project = std::make_shared<RecordMetadata>();
        project->sessionId = QStringLiteral("qml_session");
        project->canvasSize = QSize(1920, 1080);
        project->canvasPadding = 10;
        project->cursorStyleId = QStringLiteral("007");
        project->clickEffectType = 2;
        LayerProperties screen;
        screen.layerId = QStringLiteral("screen_0");
        screen.videoSize = QSize(1920, 1080);
        project->initialLayers.append(screen);
        LayerProperties camera;
        camera.layerId = QStringLiteral("camera_0");
        camera.layerType = 1;
        camera.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
        camera.cameraPosType = 8;
        project->initialLayers.append(camera);
        m_editors.push_back(std::make_unique<FakeOrvaneEditor>(project));
        engine->rootContext()->setContextProperty(QStringLiteral("orvaneEditor"), m_editors.back().get());
    }

private:
    std::vector<std::unique_ptr<FakeOrvaneEditor>> m_editors;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_edit_metadata_qml, EditMetadataQmlSetup)
#include "tst_edit_metadata_qml.moc"
