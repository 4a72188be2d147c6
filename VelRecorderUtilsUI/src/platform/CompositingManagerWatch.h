#pragma once

#include <QObject>

class QSocketNotifier;
struct xcb_connection_t;

// Whether a compositing manager runs on the X screen, followed as managers start and stop: the
// owner of the _NET_WM_CM_S<screen> selection, watched through XFixes on a connection of its
// own. Without a manager, transparent window margins show as black, so shadows are turned off.
class CompositingManagerWatch : public QObject
{
    Q_OBJECT

public:
    explicit CompositingManagerWatch(QObject *parent = nullptr);
    ~CompositingManagerWatch() override;

    // False when the watch could not reach an X server (another platform, no display).
    bool isWatching() const { return m_connection != nullptr; }
    bool isActive() const { return m_active; }

signals:
    void activeChanged(bool active);

private:
    void readEvents();
    bool queryOwner() const;

    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    unsigned m_selection = 0;
    unsigned m_root = 0;
    bool m_active = false;
};
