/*
 * Makes X11 the backend that createDefault() opens for its callers.
 */
#include "windows/WindowSystem.h"

#include "platform/x11/X11WindowSystem.h"

WindowSystem::~WindowSystem() = default;

std::unique_ptr<WindowSystem> WindowSystem::createDefault()
{
    return X11WindowSystem::open();
}
