/*
 * Puts an icon with a two-entry menu into the notification area and passes clicks on to the QML
 * home screen. A click on the icon and the open entry both end in showMainWindow, which looks up a
 * root object of the engine and calls its method by name. The engine is borrowed, not owned, and
 * has to outlive the clicks.
 */
#include "SystemTrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QQmlApplicationEngine>

namespace {
const char *const kMenuStyle = R"(
QMenu {
    background: #FFFFFF;
    border: 1px solid #E5E7EB;
    border-radius: 12px;
    font-family: "Inter";
    font-size: 13px;
    font-weight: 500;
    padding: 8px;
}
QMenu::separator { margin: 4px; height: 1px; background: #E5E7EB; }
QMenu::icon { padding-left: 8px; }
QMenu::item {
    color: #1A1A1A;
    border-radius: 8px;
    padding-left: 8px;
    min-width: 120px;
    height: 32px;
}
QMenu::item:disabled { color: rgba(26, 26, 26, 0.3); }
QMenu::item:selected { background: rgba(161, 187, 255, 0.1); }
)";
} // namespace

SystemTrayIcon::SystemTrayIcon(QQmlApplicationEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    // Comes first because the icon is given m_menu below.
    buildMenu();
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/images/logo.png")));
    m_trayIcon->setToolTip(qApp->translate("QObject", "Orvane Record"));
    m_trayIcon->setContextMenu(m_menu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &SystemTrayIcon::onActivated);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qWarning() << "[Tray] No system tray on this desktop; a second start of the program shows the home window";
    m_trayIcon->show();
}

SystemTrayIcon::~SystemTrayIcon()
{
    // The menu has no parent, and setContextMenu does not take ownership of it.
    delete m_menu;
}

void SystemTrayIcon::buildMenu()
{
    m_menu = new QMenu();
    // Together with the frameless window, this lets the style sheet's rounded corners show what
    // lies behind instead of a square window.
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    m_menu->setWindowFlags(m_menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_menu->setStyleSheet(QString::fromLatin1(kMenuStyle));

    m_openAction = m_menu->addAction(qApp->translate("QObject", "Open Tarvoli Recorder"));
    m_exitAction = m_menu->addAction(qApp->translate("QObject", "Exit"));
    connect(m_openAction, &QAction::triggered, this, [this] {
        showMainWindow();
        emit showMainWindowRequested();
    });
    connect(m_exitAction, &QAction::triggered, this, [this] {
        // Emitted before quit(), so directly connected handlers run before the event loop is told
        // to end.
        emit exitRequested();
        QCoreApplication::quit();
    });
}

void SystemTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Other reasons, such as the right click that opens the menu, are left alone.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        showMainWindow();
}

void SystemTrayIcon::showMainWindow()
{
    if (!m_engine)
        return;
    const QList<QObject *> roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return;
    // The first root with an object name wins; if none has one, the first root is used. With roots
    // "" and "home", the second is picked.
    QObject *picked = roots.first();
    for (QObject *root : roots) {
        if (root && !root->objectName().isEmpty()) {
            picked = root;
            break;
        }
    }
    // The call goes by name, so renaming the method in QML breaks it only at run time, with a
    // warning.
    if (picked)
        QMetaObject::invokeMethod(picked, "showMainWindow");
}
