/*
 * Keeps the newest picture for a Qt Quick item and works out where it goes in the item. The
 * setters lead to rewire(), which connects the signal matching the output type; the receiving slot
 * stores the picture as pending and asks for an update. At the next sync updatePaintNode() moves
 * it to the shown members and the render node, so a picture that arrives before then replaces the
 * one waiting. For playback the item also keeps the editor informed of its size in device pixels.
 */
#include "PreviewOutput.h"

#include "GLRenderNode.h"
#include "editing/OrvaneEditor.h"
#include "frames/CpuFrameData.h"
#include "frames/GLFrameData.h"

#include <QDateTime>
#include <QDebug>
#include <QQuickWindow>

#include <cmath>

namespace {

// Time between calls, logged every 60th call (shared by every item of the process).
struct IntervalStatistics
{
    const char *name;
    int64_t last = 0;
    int64_t total = 0;
    int count = 0;

    void tick()
    {
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        // The first call has no earlier time and adds nothing. The last time outlives the reset
        // below, so the interval between two batches is counted too.
        total += last ? now - last : 0;
        last = now;
        if (++count < 60)
            return;
        qDebug() << name << "average delta over last" << count << "frames:" << float(total) / float(count) << "ms";
        total = 0;
        count = 0;
    }
};

IntervalStatistics g_receiveStatistics { "receiveEditorFrameData" };
IntervalStatistics g_paintStatistics { "updatePaintNode" };

} // namespace

PreviewOutput::PreviewOutput(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

PreviewOutput::~PreviewOutput()
{
    // The editor gets an empty size for this item before the item is gone. The pointer is a
    // QPointer, so it is null if the editor was destroyed first.
    if (m_viewSizeReceiver)
        m_viewSizeReceiver->setPlaybackViewSize(this, QSize());
}

OrvaneEditor *PreviewOutput::orvaneEditor() const
{
    return qobject_cast<OrvaneEditor *>(m_editor.data());
}

void PreviewOutput::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    update();
    emit fillModeChanged();
}

void PreviewOutput::setCornerRadius(double radius)
{
    radius = std::clamp(radius, 0.0, 1.0);
    // qFuzzyCompare() compares relative to the values and is no use near 0, hence the 1 added to
    // both sides.
    if (qFuzzyCompare(radius + 1.0, m_cornerRadius + 1.0))
        return;
    m_cornerRadius = radius;
    update();
    emit cornerRadiusChanged();
}

void PreviewOutput::setOutputType(OutputType type)
{
    if (type == m_outputType)
        return;
    m_outputType = type;
    rewire();
    emit outputTypeChanged();
}

void PreviewOutput::setOrvaneEngine(QObject *engine)
{
    if (engine == m_engine)
        return;
    m_engine = engine;
    rewire();
    emit orvaneEngineChanged();
}

void PreviewOutput::setOrvaneEditor(OrvaneEditor *editor)
{
    if (editor == m_editor)
        return;
    m_editor = editor;
    rewire();
    emit orvaneEditorChanged();
}

void PreviewOutput::rewire()
{
    // The old connections go first, whatever changed, so a frame is not delivered twice or from a
    // source no longer chosen.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_outputType == OutputType_Camera && m_engine) {
        // The engine is known only as a QObject, so its signal is looked up by signature at run
        // time and a missing one ends in a warning.
        if (m_engine->metaObject()->indexOfSignal("cameraFrameReady(FrameData*)") < 0)
            qWarning() << "[PreviewOutput] 引擎没有 cameraFrameReady(FrameData*) 信号";
        else
            m_connections << connect(m_engine, SIGNAL(cameraFrameReady(FrameData*)), this,
                                     SLOT(receiveCameraFrameData(FrameData*)));
    }
    // Done even when there is no editor now, because an editor that was told a size before must
    // have it withdrawn.
    reportViewSize(window());
    if (OrvaneEditor *editor = orvaneEditor()) {
        if (m_outputType == OutputType_Playback)
            m_connections << connect(editor, &OrvaneEditor::updateFrame, this, &PreviewOutput::receiveEditorFrameData);
        else if (m_outputType == OutputType_Crop)
            m_connections << connect(editor, &OrvaneEditor::updateCropFrame, this,
                                     &PreviewOutput::receiveEditorFrameData);
    }
}

void PreviewOutput::receivePreviewFrameData(FrameData *)
{
}

void PreviewOutput::receiveCameraFrameData(FrameData *frameData)
{
    auto *cpu = qobject_cast<CpuFrameData *>(frameData);
    if (!cpu || !cpu->buffer()) {
        qWarning() << "[PreviewOutput] 相机帧为空";
        return;
    }
    // The frame stays the engine's; the pixels are shared and immutable, so keeping the buffer
    // is enough.
    ++m_receivedFrames;
    m_pendingBuffer = cpu->buffer();
    // Only one kind of picture may be pending: a texture left here would win over the new buffer
    // at the next sync.
    m_pendingTexture.reset();
    m_hasPending = true;
    update();
}

void PreviewOutput::receiveEditorFrameData(FrameData *frameData)
{
    g_receiveStatistics.tick();
    auto *gl = qobject_cast<GLFrameData *>(frameData);
    // A frame without a usable texture is ignored, which leaves the last picture showing.
    if (!gl || !gl->presentedTexture() || !gl->presentedTexture()->texture) {
        qWarning() << "[PreviewOutput] 编辑器帧纹理句柄为空";
        return;
    }
    ++m_receivedFrames;
    m_pendingTexture = gl->presentedTexture();
    // A frame that carries no size of its own is taken to be as large as its texture.
    m_pendingSize = gl->size().isEmpty() ? m_pendingTexture->size : gl->size();
    m_pendingBuffer.reset();
    m_hasPending = true;
    update();
}

void PreviewOutput::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Moving the item does not change how many pixels it covers, so only a new size is reported.
    if (newGeometry.size() != oldGeometry.size()) {
        reportViewSize(window());
        update();
    }
}

void PreviewOutput::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // The window comes from the change itself and is null when the item leaves its scene.
    if (change == ItemSceneChange)
        reportViewSize(value.window);
    else if (change == ItemDevicePixelRatioHasChanged)
        reportViewSize(window());
}

void PreviewOutput::reportViewSize(QQuickWindow *shownIn)
{
    OrvaneEditor *editor = m_outputType == OutputType_Playback ? orvaneEditor() : nullptr;
    // The former receiver is told first, as the next assignment forgets it.
    if (m_viewSizeReceiver && m_viewSizeReceiver != editor)
        m_viewSizeReceiver->setPlaybackViewSize(this, QSize());
    m_viewSizeReceiver = editor;
    if (!editor)
        return;
    // Stays empty while the item is in no window.
    QSize pixels;
    if (shownIn) {
        const qreal ratio = shownIn->effectiveDevicePixelRatio();
        // Rounded up so that the picture is not short of pixels: a width of 333 at ratio 1.5 gives
        // 499.5, reported as 500.
        pixels = QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    }
    editor->setPlaybackViewSize(this, pixels);
}

PreviewOutput::Placement PreviewOutput::placement(FillMode mode, OutputType type, const QSize &texture,
                                                  const QSizeF &item)
{
    Placement p;
    if (type == OutputType_Camera) {
        // Camera pictures ignore the fill mode: the centred square of the texture goes into the
        // centred square of the item. 1920x1080 gives a source of 1080x1080 from x 420; an item of
        // 300x200 gives a target of 200x200 from x 50.
        const int s = std::min(texture.width(), texture.height());
        p.source = QRectF((texture.width() - s) / 2, (texture.height() - s) / 2, s, s);
        const double m = std::min(item.width(), item.height());
        p.target = QRectF((item.width() - m) * 0.5, (item.height() - m) * 0.5, m, m);
        return p;
    }
    const QSize itemSize = item.toSize();
    // Returns two empty rectangles and keeps the divisions below from meeting a zero height.
    if (texture.isEmpty() || itemSize.isEmpty())
        return p;
    const double textureAspect = double(texture.width()) / texture.height();
    const double itemAspect = double(itemSize.width()) / itemSize.height();
    switch (mode) {
    case PreserveAspectFit:
        p.source = QRectF(0, 0, texture.width(), texture.height());
        // The wider picture fills the width: 1920x1080 in an 800x800 item becomes 450 high, with
        // 175 free above and below.
        if (textureAspect > itemAspect) {
            const double h = itemSize.width() / textureAspect;
            p.target = QRectF(0, (itemSize.height() - h) / 2, itemSize.width(), h);
        } else {
            const double w = itemSize.height() * textureAspect;
            p.target = QRectF((itemSize.width() - w) / 2, 0, w, itemSize.height());
        }
        break;
    case PreserveAspectCrop:
        p.target = QRectF(0, 0, itemSize.width(), itemSize.height());
        // Here the source is cut instead: for the same sizes the middle 1080 columns from x 420
        // fill the whole item.
        if (textureAspect > itemAspect) {
            const double w = texture.height() * itemAspect;
            p.source = QRectF((texture.width() - w) / 2, 0, w, texture.height());
        } else {
            const double h = texture.width() / itemAspect;
            p.source = QRectF(0, (texture.height() - h) / 2, texture.width(), h);
        }
        break;
    case Stretch:
        p.source = QRectF(0, 0, texture.width(), texture.height());
        p.target = QRectF(0, 0, itemSize.width(), itemSize.height());
        break;
    }
    return p;
}

void PreviewOutput::setNodePicture(GLRenderNode *node)
{
    if (m_shownTexture)
        node->setTexture(m_shownTexture);
    else
        node->setBuffer(m_shownBuffer);
}

QSGNode *PreviewOutput::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    g_paintStatistics.tick();
    // The old node can only be one that an earlier call returned, so the cast holds; it is null
    // when there is none yet.
    auto *node = static_cast<GLRenderNode *>(oldNode);
    if (!window()) {
        qWarning() << "[PreviewOutput] 窗口为空";
        // Returning null does not free the old node, so it is deleted here.
        delete node;
        return nullptr;
    }
    if (!m_hasPending && !m_hasFrame) {
        delete node;
        return nullptr;
    }
    const bool newNode = !node;
    if (newNode)
        node = new GLRenderNode;
    node->setItemSize(size());
    node->setDevicePixelRatio(window()->effectiveDevicePixelRatio());
    if (m_hasPending) {
        // The previous picture goes on this thread, where a context of the share group is current.
        m_shownTexture = std::move(m_pendingTexture);
        m_shownBuffer = std::move(m_pendingBuffer);
        m_pendingTexture.reset();
        m_pendingBuffer.reset();
        // The pending size is set by editor frames only; a camera buffer brings its own.
        m_frameSize = m_shownTexture ? m_pendingSize : m_shownBuffer->size();
        m_hasPending = false;
        m_hasFrame = true;
        setNodePicture(node);
    } else if (newNode) {
        // A new node starts without a picture, so it gets the one already shown even though no
        // frame has arrived.
        setNodePicture(node);
    }
    // Worked out at every sync, since the item's size or fill mode can change without a new frame.
    const Placement p = placement(m_fillMode, m_outputType, m_frameSize, size());
    node->setGeometry(p.target, p.source, m_frameSize);
    if (m_outputType == OutputType_Camera)
        node->setCornerRadius(float(m_cornerRadius));
    // The same node is usually returned again, so the renderer has to be told that its look has
    // changed.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
