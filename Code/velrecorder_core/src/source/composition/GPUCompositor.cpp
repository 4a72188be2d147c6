/*
 * Supplies the default refill, which refuses, so callers create frames anew.
 */
#include "GPUCompositor.h"

GPUCompositor::~GPUCompositor() = default;

bool GPUCompositor::updateFrameFromHWFrame(GPUFrame *, const AVFrame *)
{
    return false;
}
