/*
 * Finds one frame by seeking back to a key frame and decoding forward until a frame reaches the
 * wanted time. Each peek() seeks and flushes anew, so calls do not depend on each other's
 * position.
 */
#include "playback/PeekVideoDecoder.h"

#include "playback/VideoDecoderReceive.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

int64_t frameTime(const AVFrame *frame)
{
    return frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
}

} // namespace

FrameWrapper PeekVideoDecoder::peek(int64_t ms)
{
    if (!m_formatContext || !m_codecContext)
        return FrameWrapper();
    if (av_seek_frame(m_formatContext, m_streamIndex, msToPts(ms), AVSEEK_FLAG_BACKWARD) < 0)
        qWarning() << "[Decoder] av_seek_frame 失败 ms:" << ms;
    // Drops frames of the previous position and ends the draining state left by a peek that ran to
    // the end of the file.
    avcodec_flush_buffers(m_codecContext);

    FrameWrapper result;
    // Owns each frame it is given: returns true after freeing one that is too early, false once
    // one is kept. For 100 ms, frames at 0, 33 and 67 are freed and the one at 100 is kept.
    auto keepIfDue = [&](AVFrame *frame) {
        const int64_t pts = frameTime(frame);
        if (pts == AV_NOPTS_VALUE || ptsToMs(pts) < ms) {
            av_frame_free(&frame);
            return true;
        }
        // Written back before wrapping, because FrameWrapper copies its pts from the frame.
        frame->pts = pts;
        frame->time_base = m_stream->time_base;
        result = FrameWrapper(frame);
        return false;
    };

    AVPacket *packet = av_packet_alloc();
    while (packet && result.isEmpty()) {
        if (av_read_frame(m_formatContext, packet) < 0) {
            // End of input: the frames the decoder still holds back are the last of the file.
            if (sendEndOfInput() >= 0)
                receiveFrames("[Decoder] peek receive_frame 失败:", keepIfDue);
            break;
        }
        if (packet->stream_index != m_streamIndex) {
            av_packet_unref(packet);
            continue;
        }
        const int ret = avcodec_send_packet(m_codecContext, packet);
        av_packet_unref(packet);
        if (ret < 0) {
            qCritical() << "[Decoder] peek send_packet 失败:" << ffmpegErrorString(ret);
            // A packet the decoder rejects is skipped; a later one may still give the frame.
            continue;
        }
        receiveFrames("[Decoder] peek receive_frame 失败:", keepIfDue);
    }
    av_packet_free(&packet);

    if (result.isEmpty()) {
        qCritical() << "[Decoder] peek 读帧失败 ms:" << ms;
        qDebug() << "[Decoder] peek 未取到帧 ms:" << ms;
    }
    return result;
}
