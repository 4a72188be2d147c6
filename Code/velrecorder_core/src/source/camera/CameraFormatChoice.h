#pragma once

#include "CameraFormat.h"
#include "velrecorder_core_global.h"

#include <QSize>

#include <cstdint>

// Preference of a native pixel layout: lower is better (NV12 first, packed RGB32 next, then
// YUY2, MJPG, 24-bit RGB; everything else last).
VELRECORDER_CORE_EXPORT int cameraFormatRank(CameraPixelFormat format);

// Distance of a native mode from the wanted size and rate; the rank dominates.
VELRECORDER_CORE_EXPORT int64_t cameraFormatScore(const CameraFormat &format, const QSize &wanted, int wantedFps);

// Position in the list of the best mode (lowest score, earlier index on a tie), -1 for none.
VELRECORDER_CORE_EXPORT int chooseCameraFormat(const CameraFormatList &formats, const QSize &wanted, int wantedFps);
