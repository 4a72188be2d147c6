#pragma once

#include "audio/AudioManager.h"
#include "history/HistoryListModel.h"
#include "layers/LayerManager.h"
#include "recording/RecordController.h"
#include "recording/ZoomEventTracker.h"

#include <QObject>
#include <QString>

// Wires a record controller to its layers, mouse track, history and (when given) sound the way
// the engine facade does, for tests that record without the recorder's screens.
inline void wireRecordController(RecordController &controller, LayerManager &layers, ZoomEventTracker &tracker,
                                 HistoryListModel &history, AudioManager *audio, const QString &outputDir,
                                 int fps = 30)
{
    controller.setRecordOutputDir(outputDir);
    controller.setRecordFps(fps);
    controller.setLayerManager(&layers);
    if (audio)
        controller.setAudioManager(audio);
    controller.setZoomEventTracker(&tracker);
    controller.setHistoryListModel(&history);
    QObject::connect(&layers, &LayerManager::frameReceived, &controller, &RecordController::onFrameReceived);
    if (audio) {
        QObject::connect(audio, &AudioManager::audioCaptured, &controller, &RecordController::onAudioCaptured);
        QObject::connect(audio, &AudioManager::microphoneCaptured, &controller,
                         &RecordController::onMicrophoneCaptured);
    }
}
