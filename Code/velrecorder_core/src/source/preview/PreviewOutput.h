#pragma once

#include "editing/OrvaneEditor.h"
#include "velrecorder_core_global.h"

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <memory>

class FrameBuffer;
class FrameData;
class GLRenderNode;
struct GLPresentedTexture;

// Shows live frames inside a Qt Quick scene: the editor's composed playback or crop pictures
// (textures of the share group, drawn without a copy) or the recorder's camera frames (CPU
// buffers, uploaded on the render thread). The item keeps a shared reference to the newest
// frame until the scene graph's sync hands it to its GLRenderNode. The item draws straight into
// the window: rendering through a layer would cost a whole extra pass of the item per frame.
class VELRECORDER_CORE_EXPORT PreviewOutput : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(PreviewOutput::OutputType outputType READ outputType WRITE setOutputType NOTIFY outputTypeChanged)
    // The recorder's engine: any object with the signal cameraFrameReady(FrameData*).
    Q_PROPERTY(QObject *orvaneEngine READ orvaneEngine WRITE setOrvaneEngine NOTIFY orvaneEngineChanged)
    Q_PROPERTY(OrvaneEditor *orvaneEditor READ orvaneEditor WRITE setOrvaneEditor NOTIFY orvaneEditorChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    enum FillMode { PreserveAspectFit = 0, PreserveAspectCrop = 1, Stretch = 2 };
    Q_ENUM(FillMode)
    enum OutputType { OutputType_All = 0, OutputType_Camera = 1, OutputType_Playback = 2, OutputType_Crop = 3 };
    Q_ENUM(OutputType)

    explicit PreviewOutput(QQuickItem *parent = nullptr);
    ~PreviewOutput() override;

    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    OutputType outputType() const { return m_outputType; }
    void setOutputType(OutputType type);
    QObject *orvaneEngine() const { return m_engine; }
    void setOrvaneEngine(QObject *engine);
    OrvaneEditor *orvaneEditor() const;
    void setOrvaneEditor(OrvaneEditor *editor);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    struct Placement
    {
        QRectF target; // item coordinates
        QRectF source; // texture pixels
    };
    // Frames taken from the connected source so far.
    int64_t receivedFrames() const { return m_receivedFrames; }
    // Where a picture of `textureSize` goes in an item of `itemSize`.
    static Placement placement(FillMode mode, OutputType type, const QSize &textureSize, const QSizeF &itemSize);

public slots:
    void receivePreviewFrameData(FrameData *frameData);
    void receiveCameraFrameData(FrameData *frameData);
    void receiveEditorFrameData(FrameData *frameData);

signals:
    void fillModeChanged();
    void cornerRadiusChanged();
    void outputTypeChanged();
    void orvaneEngineChanged();
    void orvaneEditorChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    // Connects exactly the source the output type asks for, once.
    void rewire();
    // Render thread, at sync.
    void setNodePicture(GLRenderNode *node);
    // Tells the editor how many pixels this item shows playback in (none unless of that type).
    void reportViewSize(QQuickWindow *shownIn);

    FillMode m_fillMode = PreserveAspectFit;
    OutputType m_outputType = OutputType_All;
    double m_cornerRadius = 1.0;
    QPointer<QObject> m_engine;
    QPointer<QObject> m_editor;
    QPointer<OrvaneEditor> m_viewSizeReceiver;
    QList<QMetaObject::Connection> m_connections;

    // The newest frame, waiting for the next sync; and the size of what is shown.
    std::shared_ptr<const GLPresentedTexture> m_pendingTexture;
    std::shared_ptr<const FrameBuffer> m_pendingBuffer;
    QSize m_pendingSize; // what the picture shows, in its own pixels (a texture may hold fewer)
    bool m_hasPending = false;
    bool m_hasFrame = false;
    // What the node shows, for a node made anew when the window recreates its graphics. Touched
    // only at sync, so the last reference goes on the render thread.
    std::shared_ptr<const GLPresentedTexture> m_shownTexture;
    std::shared_ptr<const FrameBuffer> m_shownBuffer;
    QSize m_frameSize;
    int64_t m_receivedFrames = 0;
};
