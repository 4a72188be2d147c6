/*
 * Defines Platform's destructor out of line, giving its vtable one home.
 */
#include "platform/Platform.h"

Platform::~Platform() = default;
