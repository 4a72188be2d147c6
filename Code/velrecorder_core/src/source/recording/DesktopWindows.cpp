/*
 * Makes the X11 implementation the default behind the DesktopWindows interface.
 */
#include "recording/DesktopWindows.h"

#include "platform/x11/X11DesktopWindows.h"

DesktopWindows::~DesktopWindows() = default;

std::unique_ptr<DesktopWindows> DesktopWindows::createDefault()
{
    return X11DesktopWindows::open();
}
