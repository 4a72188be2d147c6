#pragma once

#include "velrecorder_core_global.h"

#include <QString>

struct AVBufferRef;
struct AVCodecContext;
struct AVFormatContext;

// The decode kind value of VAAPI decoders (DecodeVAAPI).
constexpr int kVaapiDecodeKind = 6;

// A decoder opened on a VAAPI device, or why none could be (`context` null).
struct VaapiDecoder
{
    AVCodecContext *context = nullptr; // owned by the caller
    AVBufferRef *device = nullptr;     // owned reference to the device the context uses
    QString renderNode;
    QString failure;
};

// Opens a VAAPI decoder for stream `streamIndex` of `input` on the first render node under
// `driRoot` that decodes the stream's first picture on the GPU and hands it to system memory.
// The stream must be 4:2:0 of at most 10 bits (what VAAPI profiles take). When a picture was
// decoded for the trial, the input is put back at the start of the stream. Never throws; on
// failure nothing stays open.
VELRECORDER_CORE_EXPORT VaapiDecoder openVaapiDecoder(AVFormatContext *input, int streamIndex, const QString &driRoot);

// The get_format callback of these decoders: VAAPI surfaces when offered, else the first
// software format (FFmpeg then decodes on the CPU).
int selectVaapiPixelFormat(AVCodecContext *context, const int *formats);
