#pragma once

#include "project/LayerProperties.h"

struct GPUFrame;

// One layer to draw: its properties and its picture, borrowed from whoever owns it (valid until
// that layer is read again or its owner goes).
struct LayerFrame
{
    LayerProperties properties;
    GPUFrame *frame = nullptr;
};
