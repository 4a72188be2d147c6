#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRectF>

// Draws a grabbed screen picture, or a part of it stretched over the whole item with square
// (nearest) pixels: the magnifier of the picking screens.
class CPixmapDisplayItem : public QQuickItem
{
    Q_OBJECT
public:
    explicit CPixmapDisplayItem(QQuickItem *parent = nullptr);

    // A CPixmapItem's picture is copied in; anything else clears the picture.
    Q_INVOKABLE void setPixmap(QObject *item);
    // The shown part, in item (logical) coordinates of the picture; returns the colour of the
    // picture's pixel under its centre, invalid while there is no picture.
    Q_INVOKABLE QColor setClipRect(QRectF rect);

    const QImage &image() const { return m_image; }

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    qreal windowRatio() const;

    QImage m_image;
    QRectF m_clipRect;
    double m_textureWidth = 1.0;
    double m_textureHeight = 1.0;
    bool m_imageChanged = false;
    bool m_clipChanged = false;
};
