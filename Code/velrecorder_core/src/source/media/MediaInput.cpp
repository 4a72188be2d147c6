/*
 * Opens a media file and finds its first stream of one type, closing the input again when a step
 * fails. The error code is 0 when the file merely lacks such a stream.
 */
#include "media/MediaInput.h"

extern "C" {
#include <libavformat/avformat.h>
}

MediaInputResult openMediaInput(const QString &path, AVMediaType type, AVFormatContext **format)
{
    MediaInputResult result;
    const QByteArray utf8 = path.toUtf8();
    // FFmpeg reads `*format` too: it must be null or a context from avformat_alloc_context.
    int ret = avformat_open_input(format, utf8.constData(), nullptr, nullptr);
    if (ret < 0) {
        *format = nullptr;
        return {MediaInputStep::OpenInput, ret, -1};
    }
    ret = avformat_find_stream_info(*format, nullptr);
    if (ret < 0) {
        avformat_close_input(format);
        return {MediaInputStep::StreamInfo, ret, -1};
    }
    for (unsigned i = 0; i < (*format)->nb_streams; ++i) {
        if ((*format)->streams[i]->codecpar->codec_type == type) {
            result.streamIndex = int(i);
            return result;
        }
    }
    avformat_close_input(format);
    return {MediaInputStep::NoStream, 0, -1};
}
