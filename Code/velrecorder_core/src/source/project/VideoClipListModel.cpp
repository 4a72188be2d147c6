/*
 * Supplies the slice-specific half of the timeline's list model: the role names, the conversion of
 * a property map into a VideoClip, and field reads and writes by role. Row insertion, removal and
 * access go through the ClipListModelRows base, which is a friend so that it can reach the private
 * readField and writeField.
 */
#include "VideoClipListModel.h"

VideoClipListModel::VideoClipListModel(RecordMetadata *metadata, QObject *parent)
    : ClipListModelRows(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> VideoClipListModel::roleNames() const
{
    static const QHash<int, QByteArray> names {
        { Id, "elementId" }, { StartMs, "startTime" }, { EndMs, "endTime" }, { Speed, "speed" },
    };
    return names;
}

void VideoClipListModel::insert(int index, const QVariantMap &item)
{
    insertRecord(index, VideoClip::fromMap(item));
}

void VideoClipListModel::addClip(const VideoClip &clip)
{
    appendRecord(clip);
}

void VideoClipListModel::removeClip(const QString &clipId)
{
    removeFirstWithId(clipId);
}

QVariant VideoClipListModel::readField(const VideoClip &clip, int role) const
{
    switch (role) {
    case Id: return clip.id();
    case StartMs: return clip.startMs();
    case EndMs: return clip.endMs();
    case Speed: return clip.speed();
    default: return QVariant();
    }
}

// Id has no case, so a write to it leaves the clip as it was. The speed signal carries the value
// read back from the clip after the setter has run.
void VideoClipListModel::writeField(int row, int role, const QVariant &value)
{
    VideoClip &clip = recordAt(row);
    switch (role) {
    case StartMs: clip.setStartMs(toMs(value)); break;
    case EndMs: clip.setEndMs(toMs(value)); break;
    case Speed:
        clip.setSpeed(value.toDouble());
        emit clipSpeedChanged(row, clip.speed());
        break;
    default: break;
    }
}
