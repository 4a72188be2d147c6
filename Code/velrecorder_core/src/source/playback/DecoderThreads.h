#pragma once

struct AVCodecContext;

// Software decoding with frame and slice threads, sized for the machine (2 to 8 threads), for
// every video decoder of playback and export. Call before avcodec_open2.
void configureDecoderThreads(AVCodecContext *context);
