/*
 * Scores every mode by layout rank, rate and size, and picks the lowest score.
 */
#include "CameraFormatChoice.h"

#include <cstdlib>
#include <limits>

int cameraFormatRank(CameraPixelFormat format)
{
    switch (format) {
    case CameraPixelFormat::Nv12: return 1;
    case CameraPixelFormat::Rgb32: return 2;
    case CameraPixelFormat::Yuy2: return 3;
    case CameraPixelFormat::Mjpg: return 4;
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24: return 5;
    case CameraPixelFormat::Other: break;
    }
    return 100;
}

int64_t cameraFormatScore(const CameraFormat &format, const QSize &wanted, int wantedFps)
{
    // The rate is compared in whole frames: 29.97 counts as 29.
    int64_t fps = 0;
    if (format.fpsDenominator != 0)
        fps = int64_t(float(format.fpsNumerator) / float(format.fpsDenominator));
    // For 1280x720 at 30, NV12 at 640x480 and 30 scores 1000 + 640 + 240 = 1880 and beats an exact
    // YUY2 mode at 3000. At 320x240 it scores 2440 and loses to an exact RGB32 mode at 2000.
    return 1000 * int64_t(cameraFormatRank(format.pixelFormat))
        + 10 * std::llabs(fps - wantedFps)
        + std::llabs(int64_t(format.size.width()) - wanted.width())
        + std::llabs(int64_t(format.size.height()) - wanted.height());
}

int chooseCameraFormat(const CameraFormatList &formats, const QSize &wanted, int wantedFps)
{
    int best = -1;
    int64_t bestScore = std::numeric_limits<int32_t>::max();
    for (int i = 0; i < formats.size(); ++i) {
        const int64_t score = cameraFormatScore(formats[i], wanted, wantedFps);
        // The test of best keeps formats[best] from being read before a first mode is chosen.
        if (score < bestScore || (score == bestScore && best >= 0 && formats[i].index < formats[best].index)) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}
