/*
 * Turns native windows into filled WindowInfo objects. The rectangle is read first, because the
 * placement is computed from it and an empty one drops the window before its title, icon and
 * snapshot are requested.
 */
#include "windows/WindowEnumeration.h"

#include "values/WindowInfo.h"
#include "windows/WindowPlacement.h"

WindowInfo *WindowEnumeration::describeWindow(WindowSystem &system, quint64 window, const WindowPlacement &placement)
{
    auto *info = new WindowInfo;
    info->setHwnd(qlonglong(window));
    const WindowSystem::Description description = system.describe(window);
    info->setTitle(description.title);
    info->setClassName(description.className);
    info->setProcessName(description.processName);
    info->setIcon(description.icon);
    info->setThumbnail(description.snapshot);
    placement.applyTo(info);
    return info;
}

QList<WindowInfo *> WindowEnumeration::listWindows(WindowSystem &system, const WindowSystem::Exclusion &exclusion)
{
    QList<WindowInfo *> infos;
    // Read once, so that all windows of one listing are placed against the same screen layout.
    const QList<QRect> screens = system.screenRects();
    for (quint64 window : system.capturableWindows(exclusion)) {
        const QRect rect = system.windowRect(window);
        if (rect.isEmpty())
            continue; // gone since it was listed
        infos << describeWindow(system, window, WindowPlacement::forList(rect, screens));
    }
    return infos;
}
