#pragma once

#include <cstdint>

struct GPUFrame;

// A composed frame (borrowed from the compositor until its next frame) and where time went.
struct ComposeResult
{
    int64_t composeUs = 0;
    int64_t decodeUs = 0;
    GPUFrame *frame = nullptr;
};
