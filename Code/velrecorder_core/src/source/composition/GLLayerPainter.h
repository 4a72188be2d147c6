#pragma once

#include "gpu/GLCompositorPrograms.h"
#include "LayerDrawParams.h"

#include <QRect>
#include <QSize>

class QOpenGLExtraFunctions;
class QRectF;
struct GPUFrame;

// Draws textured quads with the compositor's programs into the framebuffer its pipeline has
// bound: a layer with its shadow, or any picture under a transform made here. Placement is in
// canvas units; the opaque test and the shadow's scissor strips follow the frame's pixels.
class GLLayerPainter
{
public:
    GLLayerPainter(QOpenGLExtraFunctions *f, const GLCompositorPrograms &programs, const QSize &canvasSize,
                   const QSize &frameSize);

    // Draws the layer (its frame has a texture); true when it leaves every pixel of the frame
    // with full alpha.
    bool drawLayer(const LayerDrawParams &params);
    void drawQuad(const GPUFrame *frame, TransformCB &cb);

    static TransformCB baseTransform();
    // Unturned quad at (x, y, w, h) in canvas fractions.
    static TransformCB rectTransform(double x, double y, double w, double h);
    // Quad transform for the rectangle (x, y, w, h) in canvas fractions, rotated by `degrees`
    // clockwise on screen.
    static void quadTransform(float *m, double x, double y, double w, double h, double degrees, const QSize &canvas);

private:
    // Frame pixels the layer of `p` (sampling `sourceRegion`) paints fully opaque; empty when
    // that is not certain.
    QRect opaqueLayerArea(const LayerDrawParams &p, const float sourceRegion[4]) const;
    // Draws the bound shadow quad (covering `shadowPixels`) except under the layer's opaque area.
    void drawShadowAround(const LayerDrawParams &p, const float sourceRegion[4], const QRectF &shadowPixels);

    QOpenGLExtraFunctions *m_gl;
    const GLCompositorPrograms &m_programs;
    QSize m_canvasSize;
    QSize m_frameSize;
};
