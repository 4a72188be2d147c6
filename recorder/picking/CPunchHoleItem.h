#pragma once

#include <QQuickItem>

// Clears its rectangle to full transparency instead of painting over it. A screen dimmed with
// the window's clear colour is then undimmed here without blending a translucent layer over the
// whole screen on every frame, which software OpenGL pays for per pixel.
class CPunchHoleItem : public QQuickItem
{
    Q_OBJECT
public:
    explicit CPunchHoleItem(QQuickItem *parent = nullptr);

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};
