#pragma once

#include "platform/DesktopWindows.h"

// A desktop without panels or a desktop window, as a shell that draws them itself offers.
class VELRECORDER_CORE_EXPORT NullDesktopWindows : public DesktopWindows
{
public:
    QList<Window> dockWindows() override { return {}; }
    quint64 desktopWindow() override { return 0; }
    bool windowExists(quint64) override { return false; }
    void hideWindow(quint64) override {}
    void showWindow(quint64) override {}
    bool isMinimized(quint64) override { return false; }
    void bringToFront(quint64, bool) override {}
};
