/*
 * Draws a quad that replaces the pixels under the item instead of mixing with them. The item gives
 * the scene graph a HoleNode, whose ClearMaterial creates the ClearShader that fixes the blend
 * factors. A change of size asks for an update, and updatePaintNode then fits the quad to the
 * item's bounds.
 */
#include "CPunchHoleItem.h"

#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>

#include <cstring>

namespace {
// Writes transparent pixels in place of what is below. The renderer blends every batch when it
// draws without a depth buffer, whatever the material's Blending flag says; the pipeline's own
// factors (source one, destination zero) make the write a replacement either way.
class ClearShader : public QSGMaterialShader
{
public:
    ClearShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/picking/shaders/hole.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/picking/shaders/hole.frag.qsb"));
        // Without this flag the renderer does not call updateGraphicsPipelineState, and the blend
        // factors below would not be set.
        setFlag(UpdatesGraphicsPipelineState);
    }

    bool updateUniformData(RenderState &state, QSGMaterial *, QSGMaterial *) override
    {
        if (!state.isMatrixDirty())
            return false;
        const QMatrix4x4 matrix = state.combinedMatrix();
        // 64 bytes are the sixteen 4-byte floats of the matrix, written to the start of the
        // uniform block.
        std::memcpy(state.uniformData()->data(), matrix.constData(), 64);
        return true;
    }

    bool updateGraphicsPipelineState(RenderState &, GraphicsPipelineState *ps, QSGMaterial *,
                                     QSGMaterial *) override
    {
        ps->blendEnable = true;
        // The result is source * 1 + destination * 0, so nothing of the pixel below is left.
        ps->srcColor = GraphicsPipelineState::One;
        ps->dstColor = GraphicsPipelineState::Zero;
        return true;
    }
};

class ClearMaterial : public QSGMaterial
{
public:
    QSGMaterialType *type() const override
    {
        // The renderer tells materials apart by this address; one static object lets all
        // ClearMaterials share a shader.
        static QSGMaterialType type;
        return &type;
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override { return new ClearShader; }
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
    // The vertices are in the item's own coordinates, so a mere move needs no new quad.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *CPunchHoleItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<HoleNode *>(oldNode);
    const QRectF b = boundingRect();
    // An empty item has nothing to clear; the old node is deleted here because returning null does
    // not do it.
    if (b.width() <= 0 || b.height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new HoleNode;
    node->setRect(b);
    return node;
}
