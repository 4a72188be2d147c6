#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QQmlApplicationEngine;

// The recorder's notification-area icon: the way back to the home window while no window is
// shown, and the way to end the program. Where the desktop has no tray host the icon cannot
// show; that is logged, and a second start of the program still brings the home window back.
class SystemTrayIcon : public QObject
{
    Q_OBJECT
public:
    SystemTrayIcon(QQmlApplicationEngine *engine, QObject *parent = nullptr);
    ~SystemTrayIcon() override;

    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QMenu *menu() const { return m_menu; }
    QAction *openAction() const { return m_openAction; }
    QAction *exitAction() const { return m_exitAction; }

signals:
    void showMainWindowRequested();
    void exitRequested();

public slots:
    // Asks the root screen to show itself; the screen decides whether the recording flow allows it.
    void showMainWindow();

private:
    void buildMenu();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QQmlApplicationEngine *m_engine = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_exitAction = nullptr;
};
