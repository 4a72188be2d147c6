#pragma once

#include "media/VideoEncoderConfig.h"

#include <QList>
#include <QString>

struct AVCodecContext;

// One hardware encoder that may exist on this machine.
struct HardwareEncoderCandidate
{
    QString encoderName;  // FFmpeg encoder: "h264_vaapi", "h264_nvenc", "h264_qsv"
    EncoderType type = EncoderType::None;
    QString device;       // render node for VAAPI and QSV; empty for NVENC
    QString vendor;       // PCI vendor id from sysfs ("0x8086"), empty when unknown
};

// Lists the hardware candidates of the machine in the order they are tried, and opens one.
// The real probe talks to FFmpeg and the DRM nodes; tests put a table of their own behind the
// same interface, since no GPU encoder exists on a build machine.
class HardwareEncoderProbe
{
public:
    virtual ~HardwareEncoderProbe() = default;
    virtual QList<HardwareEncoderCandidate> candidates(const VideoEncoderConfig &config) const = 0;
    // An opened codec context that has already encoded a test frame successfully, or null with
    // the reason in `error`. The caller owns the context.
    virtual AVCodecContext *open(const HardwareEncoderCandidate &candidate, const VideoEncoderConfig &config,
                                 QString *error) = 0;
};
