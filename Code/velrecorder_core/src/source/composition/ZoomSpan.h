#pragma once

#include <cstdint>

// One active zoom event as the zoom animation reads it: a plain copy, so that a composing thread
// never touches the GUI thread's list model. endMs is -1 while the event is still open.
struct ZoomSpan
{
    int64_t startMs = -1;
    int64_t endMs = -1;
    double zooms = 1.0;
};
