#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Decodes the JPEG pictures of an MJPEG camera with libavcodec, one picture per call, on the
// calling thread (no frame threads: a camera must not wait for later pictures).
class MjpegDecoder
{
public:
    MjpegDecoder();
    ~MjpegDecoder();
    MjpegDecoder(const MjpegDecoder &) = delete;
    MjpegDecoder &operator=(const MjpegDecoder &) = delete;

    // The decoded picture, valid until the next call; null when the data is no usable picture.
    const AVFrame *decode(const uint8_t *data, std::size_t length);

private:
    bool open();

    AVCodecContext *m_context = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    bool m_failedToOpen = false;
    // The decoder reads a little past the end of its input, so pictures are copied into
    // zero-padded storage first.
    std::vector<uint8_t> m_padded;
};
