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
// Needs the compositor's context current for load() and release().
class GLCursorImages
{
public:
    struct Image
    {
        GLuint texture = 0;
        QSize size;
    };

    // Every picture of the style; false when the arrow, which stands in for any other, fails.
    bool load(QOpenGLExtraFunctions *f, const CursorImagePaths &paths);
    void release(QOpenGLExtraFunctions *f);
    bool isLoaded() const { return m_loaded; }

    // The picture for the type, else the arrow; null when none is loaded.
    const Image *find(CursorImageType type) const;
    // Hot spot of the type's picture as fractions of its quad.
    QPointF hotSpot(CursorImageType type) const;

private:
    bool loadOne(QOpenGLExtraFunctions *f, CursorImageType type, const QString &path);

    QString m_styleId;
    bool m_loaded = false;
    std::map<CursorImageType, Image> m_images;
};
