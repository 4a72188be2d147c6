#pragma once

#include "playback/FrameWrapper.h"
#include "velrecorder_core_global.h"

#include <QList>

#include <cstdint>

class PlaybackVideoDecoder;

// Chooses, for one playback tick, the frame each layer shows at a decode time: the newest frame
// of the layer's pool that is due. Frames older than it go back to their decoder; the chosen one
// stays in the pool until a later frame is due. A tick is all layers or nothing: a layer without
// a due frame (its pool still empty after a seek, or only later frames decoded) leaves the
// others' pictures out too, so no picture is ever drawn with a layer missing. Never waits for a
// decoder.
class VELRECORDER_CORE_EXPORT PlaybackFramePicker
{
public:
    struct Due
    {
        FrameWrapper frame;
        int64_t ms = 0;
    };
    struct Pick
    {
        // One entry per decoder in its order when complete; empty otherwise.
        QList<Due> frames;
        bool complete = false;
        // Some decoder holds nothing after its chosen frame and has not reached its end.
        bool behind = false;
    };

    static Pick pick(const QList<PlaybackVideoDecoder *> &decoders, int64_t decodeMs);
};
