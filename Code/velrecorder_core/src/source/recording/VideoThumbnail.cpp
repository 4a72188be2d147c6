#include "VideoThumbnail.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Owns every FFmpeg object of one decode, so each path out of firstFrame frees them.
struct DecodeState
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVFrame *rgba = nullptr;
    AVPacket *packet = nullptr;

    ~DecodeState()
    {
        av_packet_free(&packet);
        av_frame_free(&rgba);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

QImage failWith(const char *warning)
{
    qWarning().noquote() << warning;
    return {};
}

} // namespace

QImage VideoThumbnail::firstFrame(const QString &videoPath)
{
    DecodeState s;
    if (avformat_open_input(&s.format, QFile::encodeName(videoPath).constData(), nullptr, nullptr) < 0) {
        qWarning().noquote() << "[Record] 无法打开视频:" << videoPath;
        return {};
    }
    if (avformat_find_stream_info(s.format, nullptr) < 0)
        return failWith("[Record] 无法获取视频流信息");
    int streamIndex = -1;
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (s.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0)
        return failWith("[Record] 找不到视频流");
    const AVCodecParameters *parameters = s.format->streams[streamIndex]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return failWith("[Record] 找不到解码器");
    s.codec = avcodec_alloc_context3(decoder);
    if (!s.codec || avcodec_parameters_to_context(s.codec, parameters) < 0)
        return failWith("[Record] 无法复制解码器参数");
    if (avcodec_open2(s.codec, decoder, nullptr) < 0)
        return failWith("[Record] 无法打开解码器");
    s.frame = av_frame_alloc();
    s.rgba = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.rgba || !s.packet)
        return failWith("[Record] 无法分配帧内存");

    // A decoder with frame delay gives its first picture only after a few packets, or at the
    // drain that follows the last one.
    bool decoded = false;
    bool draining = false;
    while (!decoded) {
        int sent;
        if (!draining && av_read_frame(s.format, s.packet) >= 0) {
            if (s.packet->stream_index != streamIndex) {
                av_packet_unref(s.packet);
                continue;
            }
            sent = avcodec_send_packet(s.codec, s.packet);
            av_packet_unref(s.packet);
        } else if (!draining) {
            draining = true;
            sent = avcodec_send_packet(s.codec, nullptr);
        } else {
            sent = 0;
        }
        if (sent < 0 && !draining)
            continue;
        const int received = avcodec_receive_frame(s.codec, s.frame);
        if (received == 0)
            decoded = true;
        else if (draining)
            break;
    }
    if (!decoded)
        return failWith("[Record] 无法提取首帧");

    const int width = s.frame->width;
    const int height = s.frame->height;
    s.rgba->format = AV_PIX_FMT_RGBA;
    s.rgba->width = width;
    s.rgba->height = height;
    if (av_frame_get_buffer(s.rgba, 1) < 0)
        return failWith("[Record] 无法分配帧内存");
    // Made from the decoded frame: a file without pictures has no pixel format to convert from.
    if (width <= 0 || height <= 0 || s.frame->format < 0)
        return failWith("[Record] 无法创建格式转换上下文");
    s.scaler = sws_getContext(width, height, AVPixelFormat(s.frame->format), width, height, AV_PIX_FMT_RGBA,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler)
        return failWith("[Record] 无法创建格式转换上下文");
    sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, height, s.rgba->data, s.rgba->linesize);
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return failWith("[Record] 无法提取首帧");
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), s.rgba->data[0] + qsizetype(y) * s.rgba->linesize[0], size_t(width) * 4);
    return image;
}

QString VideoThumbnail::generate(const QString &videoPath, const QRect &region, const QString &folder)
{
    if (videoPath.isEmpty() || !QFileInfo::exists(videoPath)) {
        qDebug().noquote() << "[Record] 跳过缩略图 路径无效:" << videoPath;
        return {};
    }
    QImage image = firstFrame(videoPath);
    if (image.isNull())
        return {};
    if (!region.isEmpty()) {
        image = image.copy(region);
        qDebug().noquote() << "[Record] 缩略图裁剪 区域:" << region;
    }
    if (image.width() > kMaxWidth)
        image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
    const QString path = QDir(folder).filePath(QStringLiteral("thumbnail.jpg"));
    if (!image.save(path, "JPEG", 85)) {
        qWarning().noquote() << "[Record] 保存缩略图失败:" << path;
        return {};
    }
    qDebug().noquote() << "[Record] 缩略图已保存:" << path;
    return path;
}
