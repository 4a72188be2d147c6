#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QWindow>

class FrameData;

// The interface of every object that captures a screen or a window into frames: the X11
// back-ends and the front that runs one of them. Frames are CpuFrameData (BGRA8) whose pixels
// are pooled, immutable buffers; the receiver of frameCaptured owns the frame object. Ticks come
// from a capture thread; frames are taken and emitted on this object's thread unless delivery
// on the capture thread is asked for, which receivers that must not wait for this object's
// thread (a recording) do, connecting with Qt::DirectConnection.
class VELRECORDER_CORE_EXPORT ScreenCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged FINAL)
    Q_PROPERTY(int captureFps READ captureFps WRITE setCaptureFps NOTIFY captureFpsChanged FINAL)

public:
    explicit ScreenCapture(QObject *parent = nullptr);
    ~ScreenCapture() override;

    QString layerId() const { return m_layerId; }
    void setLayerId(const QString &layerId);
    int captureFps() const { return m_captureFps; }
    void setCaptureFps(int fps);
    int screenIndex() const { return m_screenIndex; }
    // Set before a start; applies to that capture.
    void setDeliveryOnCaptureThread(bool on) { m_deliveryOnCaptureThread = on; }
    bool deliversOnCaptureThread() const { return m_deliveryOnCaptureThread; }

    // Frame pixels live in CPU memory; there is no device to share. Kept for callers that hand
    // a device on (they get null).
    Q_INVOKABLE virtual void *nativeDevice() { return nullptr; }
    // An empty region is the whole screen; otherwise the region in physical pixels of the screen.
    Q_INVOKABLE virtual bool startScreen(int screenIndex, QRect region, QString layerId) = 0;
    Q_INVOKABLE virtual bool startWindow(WId window, QString layerId) = 0;
    Q_INVOKABLE virtual void stop() = 0;
    Q_INVOKABLE virtual bool isCapturing() const = 0;
    Q_INVOKABLE virtual void setBorderRequired(bool required) { Q_UNUSED(required) }
    // Captures that hand on a picture only when the screen changes: the next tick hands on the
    // whole current picture even if nothing changed. A recording that starts on a still screen
    // needs one, as the picture sent before it started was not recorded. Any thread.
    virtual void resendCurrentPicture() {}

signals:
    void frameCaptured(FrameData *frameData);
    void captureFailed(QString reason);
    void captureStopped();
    void layerIdChanged();
    void captureFpsChanged();

protected:
    void setScreenIndex(int index) { m_screenIndex = index; }
    bool hasFrameReceivers() const;

private:
    int m_screenIndex = -1;
    QString m_layerId;
    int m_captureFps = 30;
    bool m_deliveryOnCaptureThread = false;
};
