/*
 * Passes frames and packets between a caller's thread and one encoder thread under a single mutex
 * and condition variable. A frame circulates: acquireFrame() takes it from the free list or
 * allocates it, submit() queues it, run() encodes it unlocked and puts it back on the free list,
 * while its packets wait for takePackets(). A failure is kept in m_error, stops further encoding
 * and wakes whoever waits. The codec context is borrowed, so its owner must destroy this object
 * before freeing it.
 */
#include "export/ExportEncodeWorker.h"

#include "media/FfmpegText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

ExportEncodeWorker::ExportEncodeWorker(AVCodecContext *codec, int depth)
    : m_codec(codec)
    , m_depth(size_t(std::max(1, depth)))
{
    // Started in the body, once the other members are built, because run() uses the mutex and the
    // queue at once.
    m_thread = std::thread([this] { run(); });
}

// Frames still queued are freed unencoded; only an encode call already running is waited for.
ExportEncodeWorker::~ExportEncodeWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    for (AVFrame *frame : m_queue)
        av_frame_free(&frame);
    for (AVFrame *frame : m_free)
        av_frame_free(&frame);
    for (AVPacket *packet : m_packets)
        av_packet_free(&packet);
}

AVFrame *ExportEncodeWorker::allocateFrame(const AVCodecContext *codec, int pixelFormat)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = pixelFormat;
    frame->width = codec->width;
    frame->height = codec->height;
    frame->color_range = codec->color_range;
    frame->color_primaries = codec->color_primaries;
    frame->color_trc = codec->color_trc;
    frame->colorspace = codec->colorspace;
    // av_frame_free() nulls the pointer, so the return below yields null after a failed
    // allocation.
    if (av_frame_get_buffer(frame, 0) < 0)
        av_frame_free(&frame);
    return frame;
}

AVFrame *ExportEncodeWorker::acquireFrame()
{
    AVFrame *frame = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // One frame in the encoder, `depth` waiting and one being filled.
        m_changed.wait(lock, [this] { return !m_error.isEmpty() || !m_free.empty() || m_frames < m_depth + 2; });
        if (!m_error.isEmpty())
            return nullptr;
        if (!m_free.empty()) {
            frame = m_free.back();
            m_free.pop_back();
        } else {
            // Counted before the unlocked allocation. With a depth of 2 the pool stops at 4 frames
            // and a further call waits.
            ++m_frames;
        }
    }
    if (!frame)
        frame = allocateFrame(m_codec, m_codec->pix_fmt);
    // The encoder may still hold the pictures of a frame it took; they are then copied first.
    if (frame && av_frame_make_writable(frame) < 0)
        av_frame_free(&frame);
    if (!frame) {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_frames;
        m_error = QStringLiteral("无法分配帧缓冲");
        m_changed.notify_all();
    }
    return frame;
}

bool ExportEncodeWorker::submit(AVFrame *frame)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_error.isEmpty() || m_queue.size() < m_depth; });
    if (!m_error.isEmpty()) {
        if (frame)
            m_free.push_back(frame);
        return false;
    }
    m_queue.push_back(frame);
    m_changed.notify_all();
    return true;
}

void ExportEncodeWorker::giveBack(AVFrame *frame)
{
    if (!frame)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(frame);
    m_changed.notify_all();
}

void ExportEncodeWorker::takePackets(std::vector<AVPacket *> *out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    out->insert(out->end(), m_packets.begin(), m_packets.end());
    m_packets.clear();
}

bool ExportEncodeWorker::finish()
{
    // The null entry queues behind the frames already submitted, so they are encoded before the
    // drain starts.
    if (!submit(nullptr))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_error.isEmpty() || m_drained; });
    return m_error.isEmpty();
}

QString ExportEncodeWorker::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

bool ExportEncodeWorker::encode(AVFrame *frame, std::vector<AVPacket *> *packets, QString *error)
{
    // A null frame starts the drain; AVERROR_EOF then only means it had already begun.
    int ret = avcodec_send_frame(m_codec, frame);
    if (ret < 0 && !(frame == nullptr && ret == AVERROR_EOF)) {
        *error = QStringLiteral("发送帧到编码器失败: %1").arg(avErrorText(ret));
        return false;
    }
    for (;;) {
        AVPacket *packet = av_packet_alloc();
        if (!packet) {
            *error = QStringLiteral("接收编码包失败: %1").arg(avErrorText(AVERROR(ENOMEM)));
            return false;
        }
        // Receiving until EAGAIN leaves the encoder ready for the next send; a drain ends with EOF
        // instead.
        ret = avcodec_receive_packet(m_codec, packet);
        if (ret < 0) {
            av_packet_free(&packet);
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return true;
            *error = QStringLiteral("接收编码包失败: %1").arg(avErrorText(ret));
            return false;
        }
        packets->push_back(packet);
    }
}

void ExportEncodeWorker::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // After an error the queue is left alone, and only m_stop ends the wait.
        m_changed.wait(lock, [this] { return m_stop || (!m_queue.empty() && m_error.isEmpty()); });
        if (m_stop)
            return;
        AVFrame *frame = m_queue.front();
        m_queue.pop_front();
        m_changed.notify_all();
        lock.unlock();
        std::vector<AVPacket *> packets;
        QString error;
        const bool ok = encode(frame, &packets, &error);
        lock.lock();
        // Packets received before a failure are kept too, so they are still handed out or freed.
        m_packets.insert(m_packets.end(), packets.begin(), packets.end());
        if (frame)
            m_free.push_back(frame);
        else
            m_drained = ok;
        if (!ok)
            m_error = error;
        m_changed.notify_all();
    }
}
