/*
 * Copies a hardware frame's picture into pooled system memory. download rebuilds its pool when the
 * size or software format changes, takes one buffer, lays the planes out in it, transfers the
 * pixels and copies the properties.
 */
#include "media/HardwareFrameDownload.h"

#include "media/FfmpegText.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
}

namespace {

// Row alignment in bytes. The buffer size and the plane layout must use the same value, or the
// planes could run past the buffer.
constexpr int kAlign = 64;

} // namespace

HardwareFrameDownload::~HardwareFrameDownload()
{
    // Buffers still held by frames keep the pool alive until they come back.
    av_buffer_pool_uninit(&m_pool);
}

AVFrame *HardwareFrameDownload::download(const AVFrame *hardware, QString *error)
{
    if (!hardware || !hardware->hw_frames_ctx) {
        *error = QStringLiteral("不是硬件帧");
        return nullptr;
    }
    // The frame's own format is only the hardware one; the layout in memory comes from its frames
    // context.
    const auto *frames = reinterpret_cast<const AVHWFramesContext *>(hardware->hw_frames_ctx->data);
    const int format = frames->sw_format;
    if (!m_pool || format != m_format || hardware->width != m_width || hardware->height != m_height) {
        // Sets m_pool to null, so a failed size below leaves no stale pool for the next call.
        av_buffer_pool_uninit(&m_pool);
        const int size = av_image_get_buffer_size(AVPixelFormat(format), hardware->width, hardware->height, kAlign);
        if (size <= 0) {
            *error = QStringLiteral("无效的帧尺寸或格式");
            return nullptr;
        }
        m_pool = av_buffer_pool_init(size_t(size), nullptr);
        m_format = format;
        m_width = hardware->width;
        m_height = hardware->height;
    }
    AVFrame *out = av_frame_alloc();
    if (out)
        out->buf[0] = m_pool ? av_buffer_pool_get(m_pool) : nullptr;
    if (!out || !out->buf[0]) {
        av_frame_free(&out);
        *error = QStringLiteral("内存不足");
        return nullptr;
    }
    out->format = format;
    out->width = hardware->width;
    out->height = hardware->height;
    // With buf[0] set, the transfer writes into this buffer instead of allocating one.
    int ret = av_image_fill_arrays(out->data, out->linesize, out->buf[0]->data, AVPixelFormat(format), out->width,
                                   out->height, kAlign);
    if (ret >= 0)
        ret = av_hwframe_transfer_data(out, hardware, 0);
    if (ret >= 0)
        ret = av_frame_copy_props(out, hardware);
    if (ret < 0) {
        *error = avErrorText(ret);
        av_frame_free(&out);
        return nullptr;
    }
    return out;
}
