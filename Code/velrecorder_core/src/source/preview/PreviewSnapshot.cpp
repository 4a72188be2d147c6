/*
 * Builds the fixed copy of the project that playback reads, and finds layer records in it. Clip
 * times and speeds from the model are turned into the time map by PlaybackClips::build, while the
 * mute switches and layers are taken over as they stand.
 */
#include "PreviewSnapshot.h"

#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"

std::shared_ptr<const PreviewSnapshot> PreviewSnapshot::fromMetadata(const RecordMetadata *metadata)
{
    auto snapshot = std::make_shared<PreviewSnapshot>();
    // Without metadata the result is an empty snapshot with both mutes off, not null.
    if (!metadata)
        return snapshot;
    QList<ClipSlice> source;
    if (const std::shared_ptr<VideoClipListModel> model = metadata->videoClipListModel()) {
        for (int i = 0; i < model->count(); ++i) {
            const QVariantMap clip = model->get(i);
            source.append({clip.value(QStringLiteral("startTime")).toLongLong(),
                           clip.value(QStringLiteral("endTime")).toLongLong(),
                           clip.value(QStringLiteral("speed")).toDouble()});
        }
    }
    snapshot->clips = PlaybackClips::build(source);
    snapshot->muteSystemAudio = metadata->muteSystemAudio;
    snapshot->muteMicrophone = metadata->muteMicrophone;
    snapshot->layers = metadata->initialLayers;
    return snapshot;
}

// The pointer leads into this snapshot's own list, so it is valid only while the snapshot is held.
const LayerProperties *PreviewSnapshot::layer(const QString &layerId) const
{
    for (const LayerProperties &l : layers) {
        if (l.layerId == layerId)
            return &l;
    }
    return nullptr;
}
