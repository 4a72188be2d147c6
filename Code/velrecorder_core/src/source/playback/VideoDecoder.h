#pragma once

#include "velrecorder_core_global.h"

#include <QString>

#include <cstdint>

struct AVBufferRef;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
class GPUCompositor;

struct VideoDecoderOptions
{
    QString path;
    bool hardware = true;                // hardware decoding allowed
    GPUCompositor *compositor = nullptr; // device to share; not owned, may be null
};

// Opens one layer video and its decoder. Decoding is in software with frame threads; frames
// keep the decoder's own format (YUV planes), so the compositor converts them on the GPU.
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
};
