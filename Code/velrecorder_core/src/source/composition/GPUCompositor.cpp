#include "GPUCompositor.h"

GPUCompositor::~GPUCompositor() = default;
