#pragma once

#include <QList>
#include <QSize>

#include <cstdint>

// The pixel layouts a camera can deliver, as far as the capture distinguishes them.
enum class CameraPixelFormat {
    Nv12,   // Y plane, then interleaved UV at half height
    Rgb32,  // 4 bytes a pixel, B G R X/A in memory (V4L2 XR24 / AR24)
    Yuy2,   // packed 4:2:2, Y0 U Y1 V (V4L2 YUYV)
    Mjpg,   // one JPEG picture a frame
    Rgb24,  // 3 bytes a pixel, R G B in memory (V4L2 RGB3)
    Bgr24,  // 3 bytes a pixel, B G R in memory (V4L2 BGR3)
    Other,
};

// How luma and chroma use the byte range. Cameras deliver limited range unless they say otherwise.
enum class CameraColorRange {
    Limited,
    Full,
};

// One native mode of a camera: pixel layout, frame size and frame rate (numerator over
// denominator frames a second; 0/1 when the device does not say). index is the mode's position
// in the device's list, which the format choice uses to break ties.
struct CameraFormat
{
    int index = 0;
    CameraPixelFormat pixelFormat = CameraPixelFormat::Other;
    uint32_t fourcc = 0;
    QSize size;
    int fpsNumerator = 0;
    int fpsDenominator = 1;
};

using CameraFormatList = QList<CameraFormat>;

const char *cameraPixelFormatName(CameraPixelFormat format);
