#pragma once

#include "WallpaperSpec.h"

#include <QImage>

// Draws one wallpaper of the table. Everything is painted at 16 bits per channel and reduced
// to 8 bits with a fine grain last, so the wide gradients show no bands.
class WallpaperPainter
{
public:
    explicit WallpaperPainter(const WallpaperSpec &spec) : m_spec(spec) {}

    QImage paint(const QSize &size) const;

private:
    WallpaperSpec m_spec;
};
