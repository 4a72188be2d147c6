// Hands a project's three timeline models to QML as the editor does; the QML test cases in
// qml/ read and write them through role names, delegates and the invokable methods.
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

// Fills one RecordMetadata per QML engine with a camera layer, video clips, a finished zoom event
// and a camera clip, then publishes its models as context properties. Qt Quick Test finds
// qmlEngineAvailable by name through the meta-object, so the slot has to keep its name and
// signature.
class ClipModelsSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_projects.push_back(std::make_unique<RecordMetadata>());
        RecordMetadata &meta = *m_projects.back();
        meta.canvasSize = QSize(1920, 1080);
        LayerProperties camera;
        camera.layerId = QStringLiteral("layer_2");
        camera.layerType = 1;
        camera.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
        camera.cameraPosType = 8;
        meta.upsertLayer(camera.layerId, camera);

        meta.videoClipListModel()->addClip(VideoClip(QStringLiteral("slice_a"), 0, 4000, 1.0));
        meta.videoClipListModel()->addClip(VideoClip(QStringLiteral("slice_b"), 4000, 9000, 1.5));
        // endZoomEvent names no event, so it has to follow the begin it closes; here the event
        // runs from 1000 to 2500.
        meta.beginZoomEvent(1000, 2.0);
        meta.endZoomEvent(2500);
        meta.cameraClipListModel()->insert(0, { { "elementId", "cam_a" }, { "startTime", 0 },
                                                { "endTime", 9000 } });

        QQmlContext *context = engine->rootContext();
        // A context property holds a plain pointer and takes no ownership, so the models must stay
        // alive as long as QML can reach them.
        context->setContextProperty(QStringLiteral("videoClips"), meta.videoClipListModel().get());
        context->setContextProperty(QStringLiteral("zoomEvents"), meta.zoomEventListModel().get());
        context->setContextProperty(QStringLiteral("cameraClips"), meta.cameraClipListModel().get());
    }

private:
    // Keeps earlier projects alive when another engine arrives. The unique_ptr keeps each project
    // at its address while the vector grows.
    std::vector<std::unique_ptr<RecordMetadata>> m_projects;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_clip_models_qml, ClipModelsSetup)
#include "tst_clip_models_qml.moc"
