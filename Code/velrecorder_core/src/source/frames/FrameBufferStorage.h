#pragma once

#include "velrecorder_core_global.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Memory a pooled frame buffer lives in when the process heap will not do, e.g. a shared-memory
// segment that the X server writes a screen image into, so that the image needs no copy.
class VELRECORDER_CORE_EXPORT FrameBufferStorage
{
public:
    virtual ~FrameBufferStorage();
    virtual uint8_t *bytes() = 0;
    virtual std::size_t capacity() const = 0;
};

// How a pool's buffers get their memory. Without `allocate` they use the heap with rows
// padded to 64 bytes; with it, the storage's writer decides the row layout (`rowAlignment`).
struct FrameBufferMemory
{
    int rowAlignment = 64;
    // A block of at least `bytes`, or null when none can be had (the frame is then dropped).
    std::function<std::unique_ptr<FrameBufferStorage>(std::size_t bytes)> allocate;
};
