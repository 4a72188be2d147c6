#pragma once

#include "values/WindowInfo.h"
#include "velrecorder_core_global.h"
#include "windows/WindowPlacement.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QTimer;
class WindowSystem;

// Polls the top-level window under the pointer and publishes it as hoveredWindowInfo while
// tracking. Only a change of window or of its placement is published; a poll over a resting
// window reads the pointer and the window's rectangle and nothing else.
class VELRECORDER_CORE_EXPORT WindowHoverTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(WindowInfo *hoveredWindowInfo READ hoveredWindowInfo NOTIFY hoveredWindowInfoChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    explicit WindowHoverTracker(QObject *parent = nullptr);
    // Tests hand in the window system; by default the X11 one is opened at the first start.
    WindowHoverTracker(std::unique_ptr<WindowSystem> windows, QObject *parent);
    ~WindowHoverTracker() override;

    void startTracking(int intervalMs);
    void stopTracking();
    WindowInfo *hoveredWindowInfo() const { return m_hovered; }
    bool isEnabled() const { return m_enabled; }
    int interval() const;

signals:
    void hoveredWindowInfoChanged();
    void isEnabledChanged();

private slots:
    void updateHoveredWindowInfo();

private:
    void releaseHovered();
    void refreshScreens();

    std::unique_ptr<WindowSystem> m_windows;
    QList<QRect> m_screens;
    QTimer *m_timer = nullptr;
    QPointer<WindowInfo> m_hovered;
    WindowPlacement m_hoveredPlacement;
    bool m_enabled = false;
};
