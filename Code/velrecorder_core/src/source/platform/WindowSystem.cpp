/*
 * Gives WindowSystem its destructor and a default windowAt() that finds nothing.
 */
#include "platform/WindowSystem.h"

WindowSystem::~WindowSystem() = default;

WindowSystem::WindowAt WindowSystem::windowAt(const QPoint &, qint64)
{
    return {};
}
