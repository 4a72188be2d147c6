/*
 * Gives the interface's virtual destructor, and with it the vtable, one home.
 */
#include "FrameBufferStorage.h"

FrameBufferStorage::~FrameBufferStorage() = default;
