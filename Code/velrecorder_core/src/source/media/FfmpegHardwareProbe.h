#pragma once

#include "media/HardwareEncoderProbe.h"

// The machine's real hardware encoders: VAAPI on each DRM render node (vendor read from sysfs),
// then NVENC, then QSV on the Intel render nodes. A candidate counts only after a real open and
// one encoded test frame; the proven context is then reopened fresh for the recording.
class FfmpegHardwareProbe : public HardwareEncoderProbe
{
public:
    // `driRoot` and `sysfsRoot` point at "/dev/dri" and "/sys/class/drm" unless a test says else.
    explicit FfmpegHardwareProbe(QString driRoot = QStringLiteral("/dev/dri"),
                                 QString sysfsRoot = QStringLiteral("/sys/class/drm"));

    QList<HardwareEncoderCandidate> candidates(const VideoEncoderConfig &config) const override;
    AVCodecContext *open(const HardwareEncoderCandidate &candidate, const VideoEncoderConfig &config,
                         QString *error) override;

private:
    QString m_driRoot;
    QString m_sysfsRoot;
};
