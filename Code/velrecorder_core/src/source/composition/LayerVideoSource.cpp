/*
 * Releases a layer's FFmpeg state while leaving its pictures, paths and read position fields as
 * they were.
 */
#include "composition/LayerVideoSource.h"

#include "media/HardwareFrameDownload.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

LayerVideoSource::LayerVideoSource() = default;
LayerVideoSource::~LayerVideoSource() = default;

void LayerVideoSource::closeDecoder()
{
    // Takes the pointer by value, so it is cleared by hand; the FFmpeg calls below null theirs,
    // which makes a second call harmless.
    sws_freeContext(scaler);
    scaler = nullptr;
    scalerFormat = scalerMatrix = -1;
    av_frame_free(&hwFrame);
    av_frame_free(&transferFrame);
    download.reset();
    av_frame_free(&nextFrame);
    avcodec_free_context(&codecContext);
    av_buffer_unref(&hwDeviceContext);
    if (formatContext)
        avformat_close_input(&formatContext);
}
