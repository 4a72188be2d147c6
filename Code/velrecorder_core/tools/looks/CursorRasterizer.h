#pragma once

#include "CursorSpec.h"

#include <QImage>

// Draws one cursor image from its SVG layers at a given height. Every layer's view box is 32
// units high and starts at the origin, so all shapes of a set come out at one scale and the
// hot spot stays where the drawing puts it.
class CursorRasterizer
{
public:
    explicit CursorRasterizer(const QString &svgDir) : m_svgDir(svgDir) {}

    QImage render(const CursorSpec &spec, int height, QString *error) const;
    // The set's picture for the style list: `arrow` fitted into a transparent square.
    static QImage thumbnail(const QImage &arrow, int side);

private:
    QString m_svgDir;
};
