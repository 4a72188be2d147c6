#pragma once

#include "media/VideoEncoderConfig.h"

struct AVCodecContext;

// The stream settings every H.264 encoder of a recording gets, hardware or not: size, rate,
// 1/90000 time base, no B-frames, global headers and BT.709 limited-range colour tags.
void applyH264StreamSettings(AVCodecContext *ctx, const VideoEncoderConfig &config);
