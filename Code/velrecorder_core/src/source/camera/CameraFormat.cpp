/*
 * Gives each pixel layout a fixed name for log messages; Other, and a value outside the enum, both
 * come out as "other".
 */
#include "CameraFormat.h"

const char *cameraPixelFormatName(CameraPixelFormat format)
{
    switch (format) {
    case CameraPixelFormat::Nv12: return "NV12";
    case CameraPixelFormat::Rgb32: return "RGB32";
    case CameraPixelFormat::Yuy2: return "YUY2";
    case CameraPixelFormat::Mjpg: return "MJPG";
    case CameraPixelFormat::Rgb24: return "RGB24";
    case CameraPixelFormat::Bgr24: return "BGR24";
    case CameraPixelFormat::Other: break;
    }
    return "other";
}
