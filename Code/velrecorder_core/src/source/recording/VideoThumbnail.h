#pragma once

#include "velrecorder_core_global.h"

#include <QImage>
#include <QRect>
#include <QString>

// The picture of a finished recording: the first decoded frame of a layer video, cropped to the
// recorded region and at most 640 pixels wide, saved as "thumbnail.jpg".
class VELRECORDER_CORE_EXPORT VideoThumbnail
{
public:
    static constexpr int kMaxWidth = 640;

    // The saved file's path, or an empty string (with the reason logged).
    static QString generate(const QString &videoPath, const QRect &region, const QString &folder);
    // Names the thumbnail in the project file ("thumbnailPath"); false when the file is not a
    // project or cannot be rewritten.
    static bool noteInProject(const QString &projectPath, const QString &thumbnailPath);
    // The first decoded video frame as RGBA, or a null image.
    static QImage firstFrame(const QString &videoPath);
};
