/*
 * The text is cut to fit 64 bytes, terminator included.
 */
#include "media/FfmpegErrorString.h"

extern "C" {
#include <libavutil/error.h>
}

QByteArray ffmpegErrorString(int code)
{
    char text[64] = {};
    if (av_strerror(code, text, sizeof(text)) < 0)
        return QByteArrayLiteral("Unkown ffmpeg error");
    return QByteArray(text);
}
