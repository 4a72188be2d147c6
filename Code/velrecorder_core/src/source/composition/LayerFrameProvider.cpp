/*
 * Anchors the abstract provider interface by defining its virtual destructor out of line.
 */
#include "composition/LayerFrameProvider.h"

LayerFrameProvider::~LayerFrameProvider() = default;
