#pragma once

// What the layer-manager tests share: JavaScript callbacks that record their calls, a frame kind
// that counts the live ones, and a scripted screen back-end that emits such frames.
#include "frames/FrameData.h"
#include "screen/ScreenCapture.h"
#include "screen/X11ScreenCapture.h"

#include <QJSEngine>
#include <QObject>
#include <QStringList>
#include <QTimer>

class CallbackLog : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE void success() { calls << QStringLiteral("success"); }
    Q_INVOKABLE void failure(const QString &message) { calls << QStringLiteral("failure:") + message; }
};

// onSuccess / onFailure as QML passes them: JavaScript functions.
struct JsCallbacks
{
    QJSEngine engine;
    CallbackLog log;
    QJSValue onSuccess;
    QJSValue onFailure;

    JsCallbacks()
    {
        QJSEngine::setObjectOwnership(&log, QJSEngine::CppOwnership);
        engine.globalObject().setProperty(QStringLiteral("log"), engine.newQObject(&log));
        onSuccess = engine.evaluate(QStringLiteral("(function () { log.success() })"));
        onFailure = engine.evaluate(QStringLiteral("(function (message) { log.failure(message) })"));
    }
};

class CountingFrame : public FrameData
{
public:
    static inline int live = 0;
    static inline int made = 0;
    CountingFrame()
    {
        ++live;
        ++made;
    }
    ~CountingFrame() override { --live; }
    void *nativeTexture() const override { return nullptr; }
    QString platform() const override { return QStringLiteral("counting"); }
};

// A screen back-end that emits a CountingFrame every few milliseconds.
class CountingBackend : public ScreenCapture
{
public:
    explicit CountingBackend(QObject *parent)
        : ScreenCapture(parent)
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *frame = new CountingFrame;
            frame->setSize(QSize(16, 16));
            emit frameCaptured(frame);
        });
    }
    bool startScreen(int screenIndex, QRect, QString layerId) override
    {
        setScreenIndex(screenIndex);
        setLayerId(layerId);
        m_timer.start();
        return true;
    }
    bool startWindow(WId, QString) override { return false; }
    void stop() override { m_timer.stop(); }
    bool isCapturing() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// The real screen-capture front running the counting back-end.
inline ScreenCapture *makeCountingFront(QObject *parent)
{
    auto *front = new X11ScreenCapture(parent);
    front->setBackendProbe([](X11ScreenCapture::CaptureBackend backend) { return backend == X11ScreenCapture::Backend_Shm; });
    front->setBackendFactory(
        [](X11ScreenCapture::CaptureBackend, QObject *owner) -> ScreenCapture * { return new CountingBackend(owner); });
    return front;
}
