/*
 * Adapts camera clips to the shared row model by mapping roles to the clip's getters and setters.
 * The base class checks rows and roles, calls readField or writeField and sends the row
 * notifications. New rows come from a QML map laid over the project's camera layer, or from a
 * finished clip.
 */
#include "CameraClipListModel.h"

#include "project/RecordMetadata.h"

CameraClipListModel::CameraClipListModel(RecordMetadata *metadata, QObject *parent)
    : ClipListModelRows(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> CameraClipListModel::roleNames() const
{
    // These names are also the keys CameraClip::fromMap reads, so a map from get() can be passed
    // to insert().
    static const QHash<int, QByteArray> names {
        { Id, "elementId" }, { StartMs, "startTime" }, { EndMs, "endTime" },
        { Size, "size" }, { RoundCorner, "roundCorner" }, { Mirror, "mirror" },
        { PositionType, "posType" }, { Position, "position" }, { IsActive, "isActive" },
    };
    return names;
}

void CameraClipListModel::insert(int index, const QVariantMap &item)
{
    // Once the metadata is gone, a default layer and an empty canvas size stand in; the placement
    // functions then use an aspect of 1.
    const LayerProperties cameraLayer = m_metadata ? m_metadata->cameraLayer() : LayerProperties();
    const QSize canvasSize = m_metadata ? m_metadata->canvasSize : QSize();
    insertRecord(index, CameraClip::fromMap(item, cameraLayer, canvasSize));
}

void CameraClipListModel::addClip(const CameraClip &clip)
{
    appendRecord(clip);
}

void CameraClipListModel::removeClip(const QString &clipId)
{
    removeFirstWithId(clipId);
}

QVariant CameraClipListModel::readField(const CameraClip &clip, int role) const
{
    switch (role) {
    case Id: return clip.id();
    case StartMs: return clip.startMs();
    case EndMs: return clip.endMs();
    case Size: return clip.size();
    case RoundCorner: return clip.roundCorner();
    case Mirror: return clip.mirror();
    case PositionType: return int(clip.posType());
    case Position: return clip.position();
    case IsActive: return clip.isActive();
    default: return QVariant();
    }
}

void CameraClipListModel::writeField(int row, int role, const QVariant &value)
{
    CameraClip &clip = recordAt(row);
    switch (role) {
    case StartMs: clip.setStartMs(toMs(value)); break;
    case EndMs: clip.setEndMs(toMs(value)); break;
    // Going through double truncates a fractional number, where toInt on the variant would round:
    // 24.9 becomes 24.
    case Size: clip.setSize(int(value.toDouble())); break;
    case RoundCorner: clip.setRoundCorner(int(value.toDouble())); break;
    case Mirror: clip.setMirror(value.toBool()); break;
    case PositionType:
        if (CameraClip::isPosType(value.toInt()))
            clip.setPosType(CameraClip::PosType(value.toInt()));
        break;
    case Position: clip.setPosition(value.toPointF()); break;
    case IsActive: clip.setIsActive(value.toBool()); break;
    default: break;
    }
}

QList<int> CameraClipListModel::rolesWrittenWith(int role) const
{
    switch (role) {
    // A resize can move the corner, a named place sets it, and a free position turns the place
    // into Custom.
    case Size: return { Size, Position };
    case PositionType: return { PositionType, Position };
    case Position: return { Position, PositionType };
    default: return { role };
    }
}
