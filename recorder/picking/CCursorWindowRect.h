#pragma once

#include <QObject>
#include <QRectF>
#include <QVariantList>

#include <memory>

class QWindow;
class WindowSystem;

// What the picking screens cannot compute in QML: device-pixel <-> logical rectangles of a
// screen or window, the other program's window under a point, a grab of one whole screen and
// the foreground test. Published to QML as gCursorWindowRect.
class CCursorWindowRect : public QObject
{
    Q_OBJECT
public:
    explicit CCursorWindowRect(QObject *parent = nullptr);
    // Tests hand in the window system; by default the platform's is opened at the first pick.
    CCursorWindowRect(std::unique_ptr<WindowSystem> windows, QObject *parent);
    ~CCursorWindowRect() override;

    // Kept for the screens that call them; X11 windows need no frameless mask.
    Q_INVOKABLE void setFramelessMask(QWindow *window, bool on);
    Q_INVOKABLE void setFramelessMask(QWindow *window);
    Q_INVOKABLE bool isActive(QWindow *window) const;
    // Cuts a window to rounded rectangles, each given as [rect, corner radius] in window
    // coordinates; outside them the window neither shows nor hides what lies below.
    Q_INVOKABLE void setShape(QWindow *window, const QVariantList &shapes) const;
    Q_INVOKABLE QRectF worldToSingleScreen(int mode, QRectF rect) const;
    Q_INVOKABLE QRectF worldToScreen(int index, int mode, QRectF rect, QObject *window) const;
    Q_INVOKABLE QRectF screenToWorld(int index, QRectF rect, QObject *window) const;
    Q_INVOKABLE QRectF pickRect(QPointF point, QObject *item);
    Q_INVOKABLE QObject *captureScreen(int virtualX, int virtualY) const;

    // The window rectangle at a point of the virtual desktop (physical pixels) that pickRect
    // shows: another program's topmost window, a desktop or dock clipped to the monitor under
    // the point; empty where there is none.
    QRect windowRectAt(const QPoint &nativePoint);

private:
    WindowSystem *windows();

    std::unique_ptr<WindowSystem> m_windows;
};
