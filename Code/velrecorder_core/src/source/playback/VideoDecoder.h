#pragma once

#include "velrecorder_core_global.h"

#include <QString>

#include <cstdint>
#include <memory>

struct AVBufferRef;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
class GPUCompositor;
class HardwareFrameDownload;

struct VideoDecoderOptions
{
    QString path;
    bool hardware = true;                // hardware decoding allowed
    GPUCompositor *compositor = nullptr; // device to share; not owned, may be null
    QString driRoot = QStringLiteral("/dev/dri"); // where the VAAPI render nodes are looked for
    // Software decoding on the caller's thread alone: a single picture comes out sooner than
    // through frame threads, which hold each picture back until they all have work.
    bool singleThread = false;
};

// Opens one layer video and its decoder: VAAPI on a DRM render node when hardware is allowed and
// the GPU takes the stream, else software with frame threads. Frames keep YUV planes (hardware
// surfaces are downloaded as NV12), so the compositor converts them on the GPU.
class VELRECORDER_CORE_EXPORT VideoDecoder
{
public:
    VideoDecoder();
    virtual ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // Once, before any other use. False leaves nothing open.
    bool init(const VideoDecoderOptions &options);

    QString path() const { return m_path; }
    int decodeKind() const { return m_decodeKind; }
    int width() const;
    int height() const;
    // ms on the stream's time axis; AV_NOPTS_VALUE stays as it is.
    int64_t ptsToMs(int64_t pts) const;
    int64_t msToPts(int64_t ms) const;
    AVStream *stream() const { return m_stream; }

protected:
    bool tryInitHardwareDecoder(AVCodecParameters *parameters);
    void closeAll();

    enum class ReceiveEnd { Drained, NeedInput, Stopped, Failed };
    // Receives every frame the decoder has ready, each in a new frame handed to `onFrame`, which
    // owns it and returns false to stop receiving. A receive error logs `errorText` and the
    // error's text at critical level. Defined in VideoDecoderReceive.h.
    template <typename OnFrame>
    ReceiveEnd receiveFrames(const char *errorText, OnFrame &&onFrame);
    // A hardware frame's picture in system memory (the frame freed), a software frame as it is;
    // null when the download fails (logged), so that frame is skipped.
    AVFrame *toSystemMemory(AVFrame *frame);
    // End of input: puts the decoder into draining mode so receiveFrames yields the frames it
    // still holds back (reordering, frame threads) up to its end.
    int sendEndOfInput();

    QString m_path;
    bool m_hardware = true;
    GPUCompositor *m_compositor = nullptr;
    AVFormatContext *m_formatContext = nullptr;
    int m_streamIndex = -1;
    AVStream *m_stream = nullptr;
    AVCodecParameters *m_codecParameters = nullptr;
    AVCodecContext *m_codecContext = nullptr;
    AVBufferRef *m_hwDeviceContext = nullptr;
    int m_decodeKind = 0;
    AVFrame *m_hwFrame = nullptr;
    AVFrame *m_frame = nullptr;
    QString m_driRoot;
    std::unique_ptr<HardwareFrameDownload> m_download;
};
