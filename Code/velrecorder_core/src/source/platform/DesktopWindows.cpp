/*
 * Defines the interface's destructor out of line, anchoring its vtable here.
 */
#include "platform/DesktopWindows.h"

DesktopWindows::~DesktopWindows() = default;
