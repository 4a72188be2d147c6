#pragma once

#include "velrecorder_core_global.h"

#include <QObject>

#include <memory>

class DesktopWindows;

// Changes the desktop around a recording: hides the panel (dock) of the recorded screen and
// the desktop window while recording, restores them afterwards, and brings a chosen window to
// the front. Keeps just enough state to undo what it did; its destructor restores both.
class VELRECORDER_CORE_EXPORT SystemController : public QObject
{
    Q_OBJECT
public:
    explicit SystemController(QObject *parent = nullptr);
    // Tests hand in the window system; null leaves every operation at its "not found" warning.
    SystemController(std::unique_ptr<DesktopWindows> windows, QObject *parent);
    ~SystemController() override;

    void hideTaskbar(int screenIndex);
    void showTaskbar();
    void hideDesktopIcons();
    void showDesktopIcons();
    void bringWindowToFront(qint64 windowHandle);

    bool isTaskbarHidden() const { return m_taskbarHidden; }
    bool isDesktopIconsHidden() const { return m_desktopIconsHidden; }

private:
    quint64 findDesktopView();

    std::unique_ptr<DesktopWindows> m_windows;
    quint64 m_hiddenTaskbar = 0;
    quint64 m_hiddenDesktop = 0;
    bool m_taskbarHidden = false;
    bool m_desktopIconsHidden = false;
};
