/*
 * Turns an FFmpeg error code into text through av_strerror's fixed-size buffer.
 */
#include "media/FfmpegText.h"

extern "C" {
#include <libavutil/error.h>
}

QString avErrorText(int errorCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errorCode, text, sizeof(text));
    return QString::fromUtf8(text);
}
