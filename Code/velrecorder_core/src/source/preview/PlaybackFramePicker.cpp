/*
 * Empties each decoder's queue of outdated frames under that decoder's own lock, so its decoding
 * thread cannot change the queue between looking and releasing. The first decoder with nothing due
 * ends the tick with an incomplete result.
 */
#include "PlaybackFramePicker.h"

#include "playback/PlaybackVideoDecoder.h"

#include <mutex>

PlaybackFramePicker::Pick PlaybackFramePicker::pick(const QList<PlaybackVideoDecoder *> &decoders, int64_t decodeMs)
{
    Pick result;
    for (PlaybackVideoDecoder *decoder : decoders) {
        std::lock_guard<std::recursive_mutex> guard(decoder->lock());
        decoder->setDecodeTimeMs(decodeMs);
        FrameWrapper front = decoder->frameAt(0);
        int64_t frontMs = front.isEmpty() ? 0 : decoder->ptsToMs(front.pts);
        if (front.isEmpty() || frontMs > decodeMs) {
            result.frames.clear();
            result.behind = false;
            return result;
        }
        for (FrameWrapper next = decoder->frameAt(1); !next.isEmpty(); next = decoder->frameAt(1)) {
            const int64_t nextMs = decoder->ptsToMs(next.pts);
            if (nextMs > decodeMs)
                break;
            // With frames at 0, 33 and 66 ms and decodeMs 40, 0 is released, 33 stays and 66
            // waits.
            decoder->releaseFrame(front);
            front = next;
            frontMs = nextMs;
        }
        result.frames.append({ front, frontMs });
        result.behind = result.behind || (decoder->frameAt(1).isEmpty() && !decoder->reachedEnd());
    }
    result.complete = true;
    return result;
}
