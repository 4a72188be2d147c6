/*
 * Opens a video file, picks a decoder for it and converts what the decoder hands out. init opens
 * the input and finds the video stream, tries VAAPI if the options allow it, and otherwise sets up
 * a software decoder; decodeKind tells which one won. The input, codec context, device and frames
 * are owned here and released together by closeAll, which serves both the destructor and init's
 * failures. While decoding, toSystemMemory turns hardware surfaces into ordinary frames.
 */
#include "playback/VideoDecoder.h"

#include "playback/DecoderThreads.h"
#include "media/FfmpegErrorString.h"
#include "media/FfmpegText.h"
#include "media/HardwareFrameDownload.h"
#include "media/MediaInput.h"
#include "media/VaapiDecoderOpen.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder()
{
    closeAll();
}

// Works on a half-built decoder as well as a complete one: the FFmpeg free calls accept null and
// reset the pointer they are given, so a second call does no harm. m_stream and m_codecParameters
// point into the format context, so they are cleared with it rather than freed.
void VideoDecoder::closeAll()
{
    av_frame_free(&m_hwFrame);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codecContext);
    m_download.reset();
    av_buffer_unref(&m_hwDeviceContext);
    if (m_formatContext)
        avformat_close_input(&m_formatContext);
    m_stream = nullptr;
    m_codecParameters = nullptr;
    m_streamIndex = -1;
}

int VideoDecoder::width() const
{
    return m_codecContext ? m_codecContext->width : 0;
}

int VideoDecoder::height() const
{
    return m_codecContext ? m_codecContext->height : 0;
}

// With a time base of 1/90000, a pts of 180000 gives 2000 ms. The result is rounded to the nearest
// ms, so a trip through msToPts may not return the same pts: 3003 gives 33 ms, and 33 ms gives
// 2970.
int64_t VideoDecoder::ptsToMs(int64_t pts) const
{
    if (!m_stream || pts == AV_NOPTS_VALUE)
        return pts;
    return av_rescale_q(pts, m_stream->time_base, AVRational { 1, 1000 });
}

int64_t VideoDecoder::msToPts(int64_t ms) const
{
    if (!m_stream)
        return ms;
    return av_rescale_q(ms, AVRational { 1, 1000 }, m_stream->time_base);
}

bool VideoDecoder::init(const VideoDecoderOptions &options)
{
    qInfo() << "init video decoder with ffmpeg versions: " << av_version_info();
    m_path = options.path;
    m_hardware = options.hardware;
    m_compositor = options.compositor;
    m_driRoot = options.driRoot;

    const MediaInputResult input = openMediaInput(m_path, AVMEDIA_TYPE_VIDEO, &m_formatContext);
    switch (input.step) {
    case MediaInputStep::Opened:
        break;
    case MediaInputStep::OpenInput:
        qCritical().noquote() << "avformat_open_input fail, path: " + m_path + ", error: " + avErrorText(input.error);
        return false;
    case MediaInputStep::StreamInfo:
        closeAll();
        qCritical().noquote() << "avformat_find_stream_info fail, path: " + m_path;
        return false;
    case MediaInputStep::NoStream:
        closeAll();
        qCritical().noquote() << "cannot find video stream, path: " + m_path;
        return false;
    }
    m_streamIndex = input.streamIndex;
    m_stream = m_formatContext->streams[m_streamIndex];
    m_codecParameters = m_stream->codecpar;

    // Failing here is no error: the members are filled only once the hardware decoder is complete,
    // so the software path below starts with no codec context set.
    if (m_hardware) {
        if (tryInitHardwareDecoder(m_codecParameters))
            return true;
        qInfo().noquote() << "tryInitHardwareDecoder fail, video path: " + m_path + ", will try use cpu";
    }

    const AVCodec *codec = avcodec_find_decoder(m_codecParameters->codec_id);
    if (!codec) {
        qCritical() << "avcodec_find_decoder fail, codec_id:" << int(m_codecParameters->codec_id);
        closeAll();
        return false;
    }
    m_codecContext = avcodec_alloc_context3(codec);
    if (!m_codecContext) {
        qCritical() << "avcodec_alloc_context3 fail for software decoder";
        closeAll();
        return false;
    }
    // Brings the stream's size, format and extradata into the context, which the decoder needs
    // before it is opened.
    int ret = avcodec_parameters_to_context(m_codecContext, m_codecParameters);
    if (ret < 0) {
        qCritical() << "avcodec_parameters_to_context fail, error:" << ffmpegErrorString(ret);
        closeAll();
        return false;
    }
    // The thread count has to be settled before avcodec_open2, which creates the worker threads.
    if (options.singleThread)
        m_codecContext->thread_count = 1;
    else
        configureDecoderThreads(m_codecContext);
    // Tells the decoder the unit of the packet timestamps.
    m_codecContext->pkt_timebase = m_stream->time_base;
    ret = avcodec_open2(m_codecContext, codec, nullptr);
    if (ret < 0) {
        qCritical() << "avcodec_open2 fail for software decoder, error:" << ffmpegErrorString(ret);
        closeAll();
        return false;
    }
    m_frame = av_frame_alloc();
    if (!m_frame) {
        qCritical() << "av_frame_alloc fail for software decoder";
        closeAll();
        return false;
    }
    m_decodeKind = 0;
    qInfo() << "成功初始化软件解码器:" << codec->name << "视频路径:" << m_path;
    return true;
}

bool VideoDecoder::tryInitHardwareDecoder(AVCodecParameters *)
{
    VaapiDecoder vaapi = openVaapiDecoder(m_formatContext, m_streamIndex, m_driRoot);
    if (!vaapi.context) {
        qDebug().noquote() << "[Decoder] VAAPI 不可用: " + vaapi.failure;
        return false;
    }
    m_hwFrame = av_frame_alloc();
    m_frame = av_frame_alloc();
    // Until both frames exist the context and device belong to the local result, where closeAll
    // cannot reach them, so this exit frees them itself.
    if (!m_hwFrame || !m_frame) {
        av_frame_free(&m_hwFrame);
        av_frame_free(&m_frame);
        avcodec_free_context(&vaapi.context);
        av_buffer_unref(&vaapi.device);
        return false;
    }
    // From here the members own the context and device, and closeAll releases them.
    m_codecContext = vaapi.context;
    m_hwDeviceContext = vaapi.device;
    m_download = std::make_unique<HardwareFrameDownload>();
    m_decodeKind = kVaapiDecodeKind;
    qInfo().noquote() << "[Decoder] 硬件解码就绪: " + QString::fromLatin1(m_codecContext->codec->name) + " VAAPI "
            + vaapi.renderNode;
    return true;
}

AVFrame *VideoDecoder::toSystemMemory(AVFrame *frame)
{
    // Software frames carry no hardware frames context and pass through untouched, still owned by
    // the caller.
    if (!frame->hw_frames_ctx || !m_download)
        return frame;
    QString error;
    AVFrame *copy = m_download->download(frame, &error);
    // The surface is given up whether or not the copy worked, so the caller must go on with the
    // returned pointer only.
    av_frame_free(&frame);
    if (!copy)
        qWarning().noquote() << "[Decoder] 硬件帧传输失败: " + error;
    return copy;
}

int VideoDecoder::sendEndOfInput()
{
    // A null packet starts draining; the decoder then takes no more packets until its buffers are
    // flushed.
    return avcodec_send_packet(m_codecContext, nullptr);
}
