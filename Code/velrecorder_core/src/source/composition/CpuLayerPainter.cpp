/*
 * Paints the background and then the layers with a single painter, back to front. Placement,
 * rotation and clipping are set up for one layer and undone before the next, so no layer inherits
 * them.
 */
#include "CpuLayerPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

void CpuLayerPainter::paint(QPaintDevice *device, const QImage &background, QList<Layer> layers)
{
    if (!device)
        return;
    QPainter painter(device);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double W = device->width();
    const double H = device->height();

    if (!background.isNull())
        painter.drawImage(QRectF(0, 0, W, H), background);

    // The stable sort keeps layers of equal zIndex in list order; it reorders this method's own
    // copy of the list.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer &a, const Layer &b) { return a.properties.zIndex < b.properties.zIndex; });

    for (const Layer &layer : layers) {
        const LayerProperties &p = layer.properties;
        if (!p.isVisible || layer.image.isNull())
            continue;
        const QRectF target(p.geometry.x() * W, p.geometry.y() * H, p.geometry.width() * W, p.geometry.height() * H);
        painter.setOpacity(p.opacity);

        const bool rotated = std::abs(p.rotation) > 0.001;
        if (rotated) {
            painter.save();
            // Rotation turns about the origin, so the origin moves to the layer's centre first and
            // back afterwards.
            painter.translate(target.center());
            painter.rotate(p.rotation);
            painter.translate(-target.center());
        }
        const bool rounded = p.cornerRadius > 0.001;
        if (rounded) {
            // The radius is a fraction of half the shorter side: a 400x200 layer with 0.5 gets 50
            // pixels.
            const double radius = std::min(target.width(), target.height()) * p.cornerRadius * 0.5;
            QPainterPath clip;
            clip.addRoundedRect(target, radius, radius, Qt::AbsoluteSize);
            painter.setClipPath(clip, Qt::ReplaceClip);
        }
        painter.drawImage(target, layer.image);
        // An unrotated layer has no saved state to restore, so its clip must be removed here.
        if (rounded)
            painter.setClipping(false);
        if (rotated)
            painter.restore();
    }
    painter.setOpacity(1.0);
    painter.end();
}
