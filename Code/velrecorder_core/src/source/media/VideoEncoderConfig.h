#pragma once

#include <QString>

// The codec a VideoEncoder runs. Media Foundation and AMF have no Linux counterpart; VAAPI takes
// their place in the hardware search.
enum class EncoderType {
    VAAPI,
    NVENC,
    QSV,
    X264,
    None,
};

// Settings of one layer's encoder; the defaults are those of a fresh recording.
struct VideoEncoderConfig
{
    int width = 1920;
    int height = 1080;
    int fps = 30;
    int bitRate = 30000000;
    int gopSize = 30;
    int qp = 18;                      // constant-QP hardware encoders
    QString preset = QStringLiteral("fast");  // the software path runs "ultrafast"
    QString outputPath;
    bool useHardware = true;
    // DRM render node of the capture's GPU ("/dev/dri/renderD128"); empty: every node is tried.
    QString renderNode;
    QString source;                   // names the layer in log lines
};
