/*
 * Sets a decoder's thread count from the machine's: an unknown count, reported as 0, gives 2.
 */
#include "playback/DecoderThreads.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

void configureDecoderThreads(AVCodecContext *context)
{
    const unsigned n = std::thread::hardware_concurrency();
    context->thread_count = int(std::clamp(n, 2u, 8u));
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
}
