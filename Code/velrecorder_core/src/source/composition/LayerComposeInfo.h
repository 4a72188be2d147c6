#pragma once

#include "gpu/GPUFrame.h"
#include "project/LayerProperties.h"

// One layer of the preview's compose list: its record and its current picture, which the entry
// owns. Destroy it where the compositor's context can be made current.
struct LayerComposeInfo
{
    LayerProperties properties;
    GPUFramePtr frame;
};
