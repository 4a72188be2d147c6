#pragma once

#include "PlaybackClip.h"
#include "project/LayerProperties.h"
#include "velrecorder_core_global.h"

#include <QList>

#include <memory>

class RecordMetadata;

// What the preview's render and audio threads read of the project: the time map of the clips,
// the mute switches and the layer records, copied on the GUI thread. Threads only ever see a
// whole, unchanging copy; an edit publishes a new one.
struct VELRECORDER_CORE_EXPORT PreviewSnapshot
{
    QList<PlaybackClip> clips;
    bool muteSystemAudio = false;
    bool muteMicrophone = false;
    QList<LayerProperties> layers;

    static std::shared_ptr<const PreviewSnapshot> fromMetadata(const RecordMetadata *metadata);
    // The current record of a layer, or null.
    const LayerProperties *layer(const QString &layerId) const;
};
