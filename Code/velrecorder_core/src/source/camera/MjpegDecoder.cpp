/*
 * Feeds single JPEG pictures to a libavcodec context that is opened on the first decode and then
 * kept, with one packet and one frame reused throughout. A failed opening is remembered, so later
 * calls return null without another try.
 */
#include "MjpegDecoder.h"

#include <QDebug>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

MjpegDecoder::MjpegDecoder() = default;

MjpegDecoder::~MjpegDecoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

bool MjpegDecoder::open()
{
    if (m_context)
        return true;
    if (m_failedToOpen)
        return false;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    m_context = codec ? avcodec_alloc_context3(codec) : nullptr;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    // Has to be set before avcodec_open2(), which sets up the threading.
    if (m_context)
        m_context->thread_count = 1;
    if (!m_context || !m_packet || !m_frame || avcodec_open2(m_context, codec, nullptr) < 0) {
        qWarning() << "[Camera] MJPEG 解码器初始化失败";
        // Also nulls m_context, so the check at the top cannot take a failed context for an open
        // one.
        avcodec_free_context(&m_context);
        m_failedToOpen = true;
        return false;
    }
    return true;
}

const AVFrame *MjpegDecoder::decode(const uint8_t *data, std::size_t length)
{
    // The limit keeps length plus padding within an int, the type of the packet's size.
    if (!data || length == 0 || length > std::size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) || !open())
        return nullptr;
    m_padded.resize(length + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(m_padded.data(), data, length);
    std::memset(m_padded.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);

    m_packet->data = m_padded.data();
    m_packet->size = int(length);
    // The packet only borrows m_padded, so its pointer is cleared right after sending, on failure
    // too.
    const int sent = avcodec_send_packet(m_context, m_packet);
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0)
        return nullptr;
    av_frame_unref(m_frame);
    if (avcodec_receive_frame(m_context, m_frame) < 0)
        return nullptr;
    return m_frame;
}
