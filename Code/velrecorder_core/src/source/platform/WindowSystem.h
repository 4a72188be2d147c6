#pragma once

#include "velrecorder_core_global.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

// The desktop's top-level windows as the window picker needs them: which may be recorded,
// where they are, what they show, and which one is under the pointer. Window ids are the
// native handles the rest of the system keys windows by. The platform opens one
// (Platform::openWindowSystem): X11WindowSystem natively, NullWindowSystem in the null platform.
class VELRECORDER_CORE_EXPORT WindowSystem
{
public:
    // Windows left out of the list: those of one process and of every program in one folder.
    struct Exclusion
    {
        qint64 processId = 0;  // 0: none
        QString programFolder; // empty: none
    };

    // What a window shows of itself; the parts that cannot be read stay empty.
    struct Description
    {
        QString title;
        QString className;
        QString processName;
        QImage icon;      // 256 x 256 where the icon allows
        QImage snapshot;  // bounded by snapshotLimit()
    };

    struct Pointer
    {
        bool valid = false;   // false: the pointer position could not be read
        QPoint position;      // physical pixels of the virtual desktop
        quint64 window = 0;   // the top-level client under it, 0 for none
    };

    // The topmost window at a point, as the region picker shows it.
    struct WindowAt
    {
        quint64 window = 0;       // 0: no window there
        QRect rect;               // outer rectangle (frame included), physical pixels
        bool desktopShell = false; // a desktop or dock window, which spans more than a window
    };

    virtual ~WindowSystem();

    // The windows that may be recorded, topmost first.
    virtual QList<quint64> capturableWindows(const Exclusion &exclusion) = 0;
    // The window's outer rectangle (frame included) in physical pixels; empty when it is gone.
    virtual QRect windowRect(quint64 window) = 0;
    virtual Description describe(quint64 window) = 0;
    virtual Pointer pointer() = 0;
    // Physical rectangles of the application's screens, in the order of its screen list.
    virtual QList<QRect> screenRects() = 0;
    // The topmost mapped top-level window that contains a point (physical pixels, right and
    // bottom edges exclusive), skipping the windows of one process and windows owned by
    // another (WM_TRANSIENT_FOR). None by default: a desktop without windows.
    virtual WindowAt windowAt(const QPoint &point, qint64 skipProcessId);
};
