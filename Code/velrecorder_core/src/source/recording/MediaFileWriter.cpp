/*
 * Wraps one FFmpeg muxer with a single stream, from open() through writePacket() to finish().
 * m_headerWritten marks the span in which packets and a trailer are allowed. close() only frees,
 * so a file that should get its trailer has to end with finish(); the destructor and a second
 * open() go straight to close().
 */
#include "recording/MediaFileWriter.h"

#include "media/FfmpegText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

MediaFileWriter::~MediaFileWriter()
{
    close();
}

bool MediaFileWriter::open(const QString &path, const AVCodecContext *codec, bool fragmentAtKeyframes,
                           qint64 fragmentDurationUs, const QString &logPrefix, QString *error)
{
    close();
    const QByteArray pathBytes = path.toUtf8();
    if (avformat_alloc_output_context2(&m_format, nullptr, nullptr, pathBytes.constData()) < 0 || !m_format) {
        *error = QStringLiteral("无法创建输出格式上下文");
        m_format = nullptr;
        return false;
    }
    m_stream = avformat_new_stream(m_format, nullptr);
    if (!m_stream) {
        *error = logPrefix == QLatin1String("[AudioEnc]") ? QStringLiteral("无法创建音频流")
                                                          : QStringLiteral("无法创建视频流");
        close();
        return false;
    }
    m_stream->id = int(m_format->nb_streams) - 1;
    m_stream->time_base = codec->time_base;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
        m_stream->avg_frame_rate = codec->framerate;
        m_stream->r_frame_rate = codec->framerate;
    }
    if (avcodec_parameters_from_context(m_stream->codecpar, codec) < 0) {
        *error = QStringLiteral("无法复制编码器参数");
        close();
        return false;
    }
    // Formats with this flag do their own I/O and have no file handle to open; close() makes the
    // same test.
    if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
        const int ret = avio_open(&m_format->pb, pathBytes.constData(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            *error = QStringLiteral("无法打开输出文件: %1").arg(avErrorText(ret));
            close();
            return false;
        }
    }
    // Each finished fragment goes to the file at once instead of waiting in the I/O buffer,
    // where a kill would lose it.
    m_format->flush_packets = 1;
    // frag_duration is set in both modes, so with key-frame cutting a long stretch without key
    // frames is also split by time.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags",
                fragmentAtKeyframes ? "+frag_keyframe+empty_moov+delay_moov+default_base_moof"
                                    : "+empty_moov+delay_moov+default_base_moof", 0);
    av_dict_set_int(&options, "frag_duration", fragmentDurationUs, 0);
    const int ret = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (ret < 0) {
        *error = QStringLiteral("无法写入文件头: %1").arg(avErrorText(ret));
        close();
        return false;
    }
    m_headerWritten = true;
    return true;
}

int MediaFileWriter::writePacket(AVPacket *packet, const AVCodecContext *codec)
{
    if (!m_headerWritten)
        return AVERROR(EINVAL);
    // Writing the header may change the stream's time base, so it is read for each packet. From
    // 1/30 to 1/15360, for example, a time stamp of 2 becomes 1024.
    av_packet_rescale_ts(packet, codec->time_base, m_stream->time_base);
    packet->stream_index = m_stream->index;
    return av_interleaved_write_frame(m_format, packet);
}

// Returns false without touching `error` when no file is open.
bool MediaFileWriter::finish(QString *error)
{
    if (!m_format)
        return false;
    bool ok = true;
    if (m_headerWritten) {
        // Cleared before the attempt, so a failed trailer is not tried again.
        m_headerWritten = false;
        const int ret = av_write_trailer(m_format);
        if (ret < 0) {
            ok = false;
            if (error)
                *error = avErrorText(ret);
        }
    }
    close();
    return ok;
}

void MediaFileWriter::close()
{
    if (!m_format)
        return;
    if (!(m_format->oformat->flags & AVFMT_NOFILE) && m_format->pb)
        avio_closep(&m_format->pb);
    // Frees the stream too, which is why m_stream is cleared with it.
    avformat_free_context(m_format);
    m_format = nullptr;
    m_stream = nullptr;
    m_headerWritten = false;
}
