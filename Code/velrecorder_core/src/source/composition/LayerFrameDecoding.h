#pragma once

#include "composition/LayerVideoSource.h"

#include <cstdint>

// The forward decoding of a layer source shared by the GPU and CPU reads. Every send is followed
// by receiving all frames ready; at the end of the file the decoder is drained, so the frames
// it holds back (reordering, frame threads) are shown too.

// Time of the first frame the source's decoder yields from where its input stands, or
// AV_NOPTS_VALUE when the file has none.
int64_t decodeFirstFramePts(LayerVideoSource *source);

// Decodes forward to the latest frame at or before `targetPts` (stream time base) and returns it
// (owned by the caller), or null when the frame shown is still that one. The first frame after
// the target stays in the source's nextFrame for a later call; before anything was shown, the
// first frame is returned even when it lies after the target. Updates lastPts (the returned
// frame's time) and inputEnded.
AVFrame *decodeForwardTo(LayerVideoSource *source, int64_t targetPts);

// The frame as an RGBA8888 image, converted with its own matrix and range (the scaler is kept
// on the source and remade only when format, size, matrix or range change).
QImage frameToRgbaImage(LayerVideoSource *source, const AVFrame *frame);
