/*
 * Draws a picture, or a cut-out of it, as one textured quad in the Qt Quick scene graph. setPixmap
 * and setClipRect store their values, raise a flag and ask for a repaint; updatePaintNode later
 * lowers the flags and turns the stored state into a texture and four corners. The clip stays in
 * logical units until then, when the window's pixel ratio and the picture's size turn it into
 * texture coordinates.
 */
#include "CPixmapDisplayItem.h"

#include "CPixmapItem.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// The node owns its geometry and material; the material does not own its texture, the node does.
class PixmapNode : public QSGGeometryNode
{
public:
    PixmapNode()
        : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }

    // Takes ownership of the texture.
    void setTexture(QSGTexture *texture)
    {
        // Nearest filtering, no mipmaps, clamped: the magnifier shows whole square pixels.
        texture->setFiltering(QSGTexture::Nearest);
        texture->setMipmapFiltering(QSGTexture::None);
        texture->setHorizontalWrapMode(QSGTexture::ClampToEdge);
        texture->setVerticalWrapMode(QSGTexture::ClampToEdge);
        m_material.setTexture(texture);
        m_material.setFiltering(QSGTexture::Nearest);
        // This deletes the former texture, so it comes after the material has been pointed at the
        // new one.
        m_texture.reset(texture);
        markDirty(QSGNode::DirtyMaterial);
    }

    // uv: the shown part of the texture, in texture coordinates.
    void setCorners(const QRectF &b, const QRectF &uv)
    {
        // updatePaintNode calls this on each repaint that has a node; equal corners cost no new
        // upload of the vertices.
        if (b == m_bounds && uv == m_uv)
            return;
        m_bounds = b;
        m_uv = uv;
        QSGGeometry::TexturedPoint2D *v = m_geometry.vertexDataAsTexturedPoint2D();
        const float l = float(uv.left()), t = float(uv.top()), r = float(uv.right()), bt = float(uv.bottom());
        // Top left, bottom left, top right, bottom right: the order in which a triangle strip
        // covers the rectangle with two triangles.
        v[0].set(float(b.x()), float(b.y()), l, t);
        v[1].set(float(b.x()), float(b.y() + b.height()), l, bt);
        v[2].set(float(b.x() + b.width()), float(b.y()), r, t);
        v[3].set(float(b.x() + b.width()), float(b.y() + b.height()), r, bt);
        markDirty(QSGNode::DirtyGeometry);
    }
    const QRectF &uv() const { return m_uv; }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    std::unique_ptr<QSGTexture> m_texture;
    QRectF m_bounds;
    QRectF m_uv;
};
} // namespace

CPixmapDisplayItem::CPixmapDisplayItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

qreal CPixmapDisplayItem::windowRatio() const
{
    return window() ? window()->devicePixelRatio() : 1.0;
}

void CPixmapDisplayItem::setPixmap(QObject *item)
{
    if (auto *pixmapItem = qobject_cast<CPixmapItem *>(item)) {
        m_image = pixmapItem->pixmap().toImage();
        // At least 1 even for an empty pixmap, because updatePaintNode divides by these sizes.
        m_textureWidth = std::max(1, m_image.width());
        m_textureHeight = std::max(1, m_image.height());
    } else {
        if (m_image.isNull())
            return;
        m_image = QImage();
        m_textureWidth = 1.0;
        m_textureHeight = 1.0;
    }
    m_imageChanged = true;
    update();
}

QColor CPixmapDisplayItem::setClipRect(QRectF rect)
{
    QColor colour;
    m_clipRect = rect;
    m_clipChanged = true;
    if (!m_image.isNull()) {
        const qreal r = windowRatio();
        // Both edges are scaled to picture pixels and averaged: x 10, width 4 at ratio 1.5 gives
        // (21 + 15) / 2 = 18. Truncation goes towards zero, so a centre at -0.5 still reads column
        // 0.
        const int x = int(std::trunc(((rect.x() + rect.width()) * r + rect.x() * r) / 2));
        const int y = int(std::trunc(((rect.y() + rect.height()) * r + rect.y() * r) / 2));
        // A centre off the picture has no colour to give.
        if (m_image.valid(x, y))
            colour = QColor::fromRgb(m_image.pixel(x, y) | 0xFF000000u);
    }
    update();
    return colour;
}

QSGNode *CPixmapDisplayItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<PixmapNode *>(oldNode);
    const QRectF b = boundingRect();
    if (m_imageChanged) {
        m_imageChanged = false;
        if (m_image.isNull()) {
            // Returning null without deleting the old node would leak it. A clip still pending
            // keeps its flag and is applied once there is a node again.
            delete node;
            return nullptr;
        }
        if (node)
            node->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureIsOpaque));
    }
    if (!node && !m_image.isNull()) {
        node = new PixmapNode;
        node->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureIsOpaque));
        // A new node starts with the whole picture; a pending clip replaces this below.
        node->setCorners(b, QRectF(0, 0, 1, 1));
    }
    if (!node)
        return nullptr;
    if (m_clipChanged) {
        m_clipChanged = false;
        const qreal r = windowRatio();
        // With a picture 1920 pixels wide at ratio 1.5, a clip at x 128 of width 64 starts at 192
        // / 1920 = 0.1 and spans 96 / 1920 = 0.05.
        node->setCorners(b, QRectF(m_clipRect.x() * r / m_textureWidth, m_clipRect.y() * r / m_textureHeight,
                                   m_clipRect.width() * r / m_textureWidth, m_clipRect.height() * r / m_textureHeight));
    } else {
        // A resized item keeps showing the same part.
        node->setCorners(b, node->uv());
    }
    return node;
}
