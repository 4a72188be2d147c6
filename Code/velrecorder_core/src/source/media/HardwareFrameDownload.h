#pragma once

#include "velrecorder_core_global.h"

#include <QString>

struct AVBufferPool;
struct AVFrame;

// Brings decoded hardware surfaces into system memory: each picture lands in a buffer of a pool
// kept per size and format (NV12 for 8-bit 4:2:0 surfaces), so steady decoding allocates
// nothing. Frames handed out keep their buffer until freed, on any thread. One user at a time.
class VELRECORDER_CORE_EXPORT HardwareFrameDownload
{
public:
    HardwareFrameDownload() = default;
    ~HardwareFrameDownload();
    HardwareFrameDownload(const HardwareFrameDownload &) = delete;
    HardwareFrameDownload &operator=(const HardwareFrameDownload &) = delete;

    // A new system-memory frame with the picture and the properties (pts, colour) of `hardware`;
    // null with `error` set when `hardware` is no hardware frame or the transfer fails.
    AVFrame *download(const AVFrame *hardware, QString *error);

private:
    AVBufferPool *m_pool = nullptr;
    int m_format = -1;
    int m_width = 0;
    int m_height = 0;
};
