#pragma once

#include "gpu/GPUFrame.h"
#include "project/LayerProperties.h"
#include "velrecorder_core_global.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class HardwareFrameDownload;
struct AVBufferRef;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct SwsContext;

// One opened layer video of a DecoderManager (or, for external frames, only its properties).
// The FFmpeg objects are released by DecoderManager::close; the record releases its pictures.
struct VELRECORDER_CORE_EXPORT LayerVideoSource
{
    LayerVideoSource();
    ~LayerVideoSource();
    LayerVideoSource(const LayerVideoSource &) = delete;
    LayerVideoSource &operator=(const LayerVideoSource &) = delete;

    QString layerId;
    QString videoPath;
    LayerProperties properties;
    AVFormatContext *formatContext = nullptr;
    AVCodecContext *codecContext = nullptr;
    int streamIndex = -1;
    SwsContext *scaler = nullptr;
    int scalerFormat = -1;         // source format, matrix and range the scaler was set up for
    int scalerMatrix = -1;
    bool scalerFullRange = false;
    QSize scalerSize;
    AVBufferRef *hwDeviceContext = nullptr;
    int decodeKind = 0;
    AVFrame *hwFrame = nullptr;
    AVFrame *transferFrame = nullptr;
    std::unique_ptr<HardwareFrameDownload> download; // hardware pictures into pooled system memory
    GPUFramePtr currentFrame;
    GPUFramePtr spareFrame;
    QImage image;                  // Format_RGBA8888
    int64_t lastPts = -1;          // stream time base; -1: nothing decoded since opening
    int64_t firstFramePtsMs = 0;
    bool inputEnded = false;       // every frame of the file has been decoded
    AVFrame *nextFrame = nullptr;  // decoded ahead: the first frame after the one shown

    // Releases the FFmpeg objects (not the pictures).
    void closeDecoder();
};
