#pragma once

#include "FuzzSupport.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QDir>
#include <QJsonObject>

// What a loaded project must keep: its assets folder inside its own folder, every timeline row
// readable as QML reads it, and the file it saves reading back as the same project.
inline void checkProjectRoundTrip(const RecordMetadata &meta)
{
    FUZZ_CHECK(RecordMetadata::isPlainSessionId(meta.sessionId));
    const QString assets = QDir::cleanPath(meta.assetPath());
    FUZZ_CHECK(assets.startsWith(QDir::cleanPath(meta.projectFolder) + QLatin1Char('/')));

    const ClipListModel *lists[] = { meta.videoClipListModel().get(), meta.zoomEventListModel().get(),
                                     meta.cameraClipListModel().get() };
    for (const ClipListModel *list : lists)
        for (int row = 0; row < list->rowCount(); ++row)
            list->get(row);

    const QJsonObject written = meta.toJson();
    RecordMetadata reread;
    FUZZ_CHECK(reread.fromJson(written));
    FUZZ_CHECK(reread.toJson() == written);
}
