#pragma once

#include "FakeOrvaneEditor.h"
#include "SignalLog.h"
#include "editing/EditMetadata.h"
#include "project/RecordMetadata.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

// A project in memory as a recording leaves it: one whole-screen layer and, when asked, a
// camera in the box (0.7, 0.7, 0.3, 0.3) at the bottom right.
inline std::shared_ptr<RecordMetadata> makeProject(const QSize &capture, bool camera = true,
                                                   const QString &folder = QString())
{
    auto project = std::make_shared<RecordMetadata>();
    project->sessionId = QStringLiteral("edit_session");
    project->projectFolder = folder;
    project->canvasSize = capture;
    project->canvasRatio = 1;
    project->canvasPadding = 10;
    project->cursorScale = 3.0f;
    project->layerShadow = 0.5f;
    project->duration = 4000;
    project->projectName = QStringLiteral("Editing");
    LayerProperties screen;
    screen.layerId = QStringLiteral("screen_0");
    screen.layerType = 0;
    screen.geometry = QRectF(0, 0, 1, 1);
    screen.videoSize = capture;
    project->initialLayers.append(screen);
    if (camera) {
        LayerProperties cam;
        cam.layerId = QStringLiteral("camera_0");
        cam.layerType = 1;
        cam.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
        cam.cameraPosType = 8;
        cam.videoSize = QSize(640, 480);
        project->initialLayers.append(cam);
    }
    return project;
}

// One EditMetadata bound through the fake editor; `log` holds the editor's calls and the
// object's signals from the end of init on.
struct BoundEditing
{
    explicit BoundEditing(std::shared_ptr<RecordMetadata> p)
        : project(std::move(p))
        , editor(project, &log)
    {
        meta.init(static_cast<QObject *>(&editor));
        signalLog = std::make_unique<SignalLog>(&meta, &log);
        log.clear();
    }

    QStringList log;
    std::shared_ptr<RecordMetadata> project;
    FakeOrvaneEditor editor;
    EditMetadata meta;
    std::unique_ptr<SignalLog> signalLog;
};
