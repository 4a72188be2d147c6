#pragma once

#include "velrecorder_core_global.h"
#include "platform/WindowSystem.h"

#include <QList>

class WindowInfo;
struct WindowPlacement;

// WindowInfo objects made from what the window system reports. Each is new, without a parent;
// the caller owns it.
namespace WindowEnumeration {

VELRECORDER_CORE_EXPORT WindowInfo *describeWindow(WindowSystem &system, quint64 window,
                                                   const WindowPlacement &placement);
// Every window that may be recorded, topmost first, placed on the screen holding most of it.
VELRECORDER_CORE_EXPORT QList<WindowInfo *> listWindows(WindowSystem &system,
                                                        const WindowSystem::Exclusion &exclusion);

} // namespace WindowEnumeration
