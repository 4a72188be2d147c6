/*
 * Writes one recording's size, rate and colour settings into a codec context. It must run before
 * avcodec_open2, which is when encoders read these fields.
 */
#include "media/H264StreamSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

void applyH264StreamSettings(AVCodecContext *ctx, const VideoEncoderConfig &config)
{
    ctx->width = config.width;
    ctx->height = config.height;
    ctx->time_base = AVRational{1, 90000};
    ctx->framerate = AVRational{config.fps, 1};
    ctx->bit_rate = config.bitRate;
    ctx->gop_size = config.gopSize;
    ctx->max_b_frames = 0;
    ctx->profile = FF_PROFILE_H264_HIGH;
    // Puts SPS and PPS in extradata, where containers such as MP4 expect them.
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ctx->color_range = AVCOL_RANGE_MPEG;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->colorspace = AVCOL_SPC_BT709;
}
