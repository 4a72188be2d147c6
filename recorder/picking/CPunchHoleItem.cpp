#include "CPunchHoleItem.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

namespace {
// Transparent and unblended: its pixels replace what is below instead of mixing with it.
class ClearMaterial : public QSGFlatColorMaterial
{
public:
    ClearMaterial()
    {
        setColor(Qt::transparent);
        setFlag(Blending, false);
    }
};

class HoleNode : public QSGGeometryNode
{
public:
    HoleNode()
        : m_geometry(QSGGeometry::defaultAttributes_Point2D(), 4)
    {
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }

    void setRect(const QRectF &rect)
    {
        QSGGeometry::updateRectGeometry(&m_geometry, rect);
        markDirty(QSGNode::DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    ClearMaterial m_material;
};
} // namespace

CPunchHoleItem::CPunchHoleItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void CPunchHoleItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *CPunchHoleItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<HoleNode *>(oldNode);
    const QRectF b = boundingRect();
    if (b.width() <= 0 || b.height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new HoleNode;
    node->setRect(b);
    return node;
}
