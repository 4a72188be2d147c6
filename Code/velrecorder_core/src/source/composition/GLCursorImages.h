#pragma once

#include "CursorImagePaths.h"
#include "CursorImageType.h"

#include <QOpenGLFunctions>
#include <QPointF>
#include <QSize>
#include <QString>

#include <map>

class QOpenGLExtraFunctions;

// The cursor pictures of one cursor style as textures, and where each picture's hot spot lies.
// Needs the compositor's context current for load(), find() and release(). load() decodes the
// arrow only; every other picture is decoded when it is first drawn, since a recording mostly
// shows a few of the fifteen shapes and decoding them all delays the editor's first frame.
class GLCursorImages
{
public:
    struct Image
    {
        GLuint texture = 0;
        QSize size;
    };

    // The style's pictures; false when the arrow, which stands in for any other, fails.
    bool load(QOpenGLExtraFunctions *f, const CursorImagePaths &paths);
    void release(QOpenGLExtraFunctions *f);
    bool isLoaded() const { return m_loaded; }

    // The picture for the type (decoded now on its first use), else the arrow; null when none
    // is loaded.
    const Image *find(QOpenGLExtraFunctions *f, CursorImageType type);
    // Hot spot of the type's picture as fractions of its quad.
    QPointF hotSpot(CursorImageType type) const;

private:
    bool loadOne(QOpenGLExtraFunctions *f, CursorImageType type, const QString &path);

    QString m_styleId;
    bool m_loaded = false;
    std::map<CursorImageType, Image> m_images;
    // Pictures named by the style and not decoded yet.
    std::map<CursorImageType, QString> m_pending;
};
