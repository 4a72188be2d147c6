#pragma once

#include "CameraFormat.h"

#include <QSize>

#include <cstddef>
#include <cstdint>

// The outcome classes of one read, after the platform's error codes. Each has its own reason
// text in the capture; InUse stops the capture at once.
enum class CameraReadStatus {
    Ok,
    GeneralFailure,     // I/O error on the device
    StreamStartFailed,  // the device would not start streaming (bandwidth, memory)
    InvalidFormat,      // the device refused the chosen format
    NoDevice,           // the device node is gone
    InUse,              // another program holds the camera
    DeviceLost,         // the device stopped answering: unplugged
    SourceReset,
    Unknown,
};

// One captured picture as the device delivered it, valid only during the call that hands it
// over. bytesPerLine is the device's row stride of the first plane (0: rows are packed).
struct CameraSample
{
    CameraPixelFormat pixelFormat = CameraPixelFormat::Other;
    QSize size;
    int bytesPerLine = 0;
    CameraColorRange range = CameraColorRange::Limited;
    const uint8_t *data = nullptr;
    std::size_t length = 0;
};

// The answer to one read request. Ok without a sample is a stream tick (nothing arrived in time).
struct CameraReadResult
{
    CameraReadStatus status = CameraReadStatus::Ok;
    int errorCode = 0;  // the platform's code (errno) behind a failure
    bool endOfStream = false;
    const CameraSample *sample = nullptr;
};
