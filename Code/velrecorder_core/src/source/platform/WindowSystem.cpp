#include "platform/WindowSystem.h"

WindowSystem::~WindowSystem() = default;
