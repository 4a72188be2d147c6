/*
 * Turns captured PCM blocks into a compressed audio file on a thread of its own. pushAudio
 * normalises a block and queues it under m_queueMutex; the thread takes it out, resamples it into
 * the FIFO, cuts codec frames of fixed size and hands the packets to MediaFileWriter. The calls go
 * initialize, start, pushAudio, stop, and the codec, resampler and FIFO belong to the thread
 * between start and the join in stop. Only after that join does stop drain the codec and finish
 * the file.
 */
#include "recording/AudioEncoder.h"

#include "media/FfmpegText.h"
#include "recording/DrainWait.h"
#include "recording/MediaFileWriter.h"
#include "recording/PcmLayout.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

// Half a second of output per fragment: a killed recording loses at most that much.
constexpr qint64 kFragmentDurationUs = 500000;

QDebug formatFields(QDebug debug, const AudioFormat &from, const AudioFormat &to)
{
    debug << "sampleRate" << from.sampleRate << "->" << to.sampleRate << "channels" << from.channels << "->"
          << to.channels << "bitsPerSample" << from.bitsPerSample << "->" << to.bitsPerSample << "isFloat"
          << from.isFloat << "->" << to.isFloat << "isNonInterleaved" << from.isNonInterleaved << "->"
          << to.isNonInterleaved;
    return debug;
}

} // namespace

AudioEncoder::AudioEncoder()
    : QObject(nullptr)
{
}

// stop must come first: it joins the thread, which still uses the codec, FIFO and writer that
// cleanup frees.
AudioEncoder::~AudioEncoder()
{
    stop();
    cleanup();
}

QString AudioEncoder::codecName() const
{
    return m_config.useAac ? QStringLiteral("AAC") : QStringLiteral("MP3");
}

// Builds the codec, resampler, output file, frame and FIFO in that order, since each step reads
// settings of the ones before it. A failure at any step releases what was built and emits
// initialized(false). Calling it on an initialized encoder returns false without a signal and
// leaves the current setup alone.
bool AudioEncoder::initialize(const AudioEncoderConfig &config, const AudioFormat &inputFormat)
{
    if (m_initialized.load()) {
        qWarning() << "音频编码器已初始化";
        return false;
    }
    m_config = config;
    m_inputFormat = inputFormat;
    m_trailerWritten = false;
    const QDir outputDir = QFileInfo(m_config.outputPath).absoluteDir();
    if (!outputDir.exists())
        outputDir.mkpath(QStringLiteral("."));

    bool ok = setupCodec() && openOutput();
    if (ok) {
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_frame || !m_packet) {
            qWarning() << "分配 AVFrame/AVPacket 失败";
            ok = false;
        }
    }
    if (ok) {
        // A codec that accepts any frame length reports frame_size 0, and 1024 samples are used
        // then. The FIFO starts with room for four frames, 4096 samples at that size, and
        // av_audio_fifo_write enlarges it when more arrives.
        m_frame->nb_samples = m_codecCtx->frame_size > 0 ? m_codecCtx->frame_size : 1024;
        m_frame->format = m_codecCtx->sample_fmt;
        av_channel_layout_copy(&m_frame->ch_layout, &m_codecCtx->ch_layout);
        m_fifo = av_audio_fifo_alloc(m_codecCtx->sample_fmt, m_codecCtx->ch_layout.nb_channels, m_frame->nb_samples * 4);
        if (av_frame_get_buffer(m_frame, 0) < 0 || !m_fifo) {
            qWarning() << "分配音频帧缓冲区失败";
            ok = false;
        }
    }
    if (!ok) {
        cleanup();
        emit initialized(false, QString());
        return false;
    }
    m_initialized = true;
    emit initialized(true, codecName());
    qDebug().noquote() << "[AudioEnc] 就绪:" << codecName();
    return true;
}

// Opens the codec and creates the first resampler. What it has allocated when it fails stays in
// the members for initialize to release through cleanup.
bool AudioEncoder::setupCodec()
{
    const char *name = m_config.useAac ? "aac" : "libmp3lame";
    // The named encoder is preferred; a library built without it may still offer another one for
    // the same codec id.
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        codec = avcodec_find_encoder(m_config.useAac ? AV_CODEC_ID_AAC : AV_CODEC_ID_MP3);
    if (!codec) {
        qWarning() << "找不到音频编码器:" << name;
        return false;
    }
    m_codecCtx = avcodec_alloc_context3(codec);
    if (!m_codecCtx) {
        qWarning() << "无法分配音频编码器上下文";
        return false;
    }
    m_codecCtx->bit_rate = m_config.bitRate;
    m_codecCtx->sample_rate = m_config.sampleRate;
    m_codecCtx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    // The list ends with AV_SAMPLE_FMT_NONE. Planar float is kept if it is listed or if the codec
    // gives no list; otherwise the first listed format is taken, and the resampler and FIFO follow
    // that choice.
    if (codec->sample_fmts) {
        bool hasFloatPlanar = false;
        for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            hasFloatPlanar = hasFloatPlanar || *f == AV_SAMPLE_FMT_FLTP;
        if (!hasFloatPlanar)
            m_codecCtx->sample_fmt = codec->sample_fmts[0];
    }
    av_channel_layout_default(&m_codecCtx->ch_layout, m_config.channels);
    m_codecCtx->time_base = AVRational{1, m_config.sampleRate};
    // M4A always wants the codec headers out of band.
    m_codecCtx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const int ret = avcodec_open2(m_codecCtx, codec, nullptr);
    if (ret < 0) {
        qWarning().noquote() << "打开音频编码器失败:" << avErrorText(ret);
        return false;
    }
    // Planar input is interleaved and 24-bit input widened before it reaches the resampler.
    AudioFormat expected = m_inputFormat;
    // These are the same changes pushAudio makes to each block, so the first block in the
    // announced format matches m_inputFormat and causes no rebuild. Planar 24-bit integer input,
    // for example, is expected as interleaved 32-bit integer.
    expected.isNonInterleaved = false;
    if (expected.bitsPerSample == 24 && !expected.isFloat)
        expected.bitsPerSample = 32;
    if (PcmLayout::sampleFormat(expected) == AV_SAMPLE_FMT_NONE) {
        qWarning().noquote() << "[AudioEnc] 不支持的输入 PCM 格式:" << m_inputFormat.bitsPerSample << "bit"
                             << (m_inputFormat.isFloat ? "float" : "int") << m_inputFormat.channels << "ch"
                             << m_inputFormat.sampleRate << "Hz";
        return false;
    }
    m_inputFormat = expected;
    if (!createResampler(m_inputFormat, &m_swr, ""))
        return false;
    qDebug().noquote() << "[AudioEnc] 输入" << m_inputFormat.sampleRate << "Hz" << m_inputFormat.channels << "ch"
                       << m_inputFormat.bitsPerSample << "bit" << (m_inputFormat.isFloat ? "float" : "int") << "-> 输出"
                       << m_config.sampleRate << "Hz" << m_config.channels << "ch AAC";
    return true;
}

// Creates a resampler from the given PCM format to the codec's layout, sample format and rate, so
// m_codecCtx must be set up already. The caller's pointer is written only on success, and the
// caller then owns the context. The context string is appended to the log messages to tell a
// format switch from the first setup.
bool AudioEncoder::createResampler(const AudioFormat &format, SwrContext **out, const char *context)
{
    const QString suffix = QString::fromUtf8(context);
    AVChannelLayout inputLayout;
    av_channel_layout_default(&inputLayout, format.channels);
    SwrContext *swr = nullptr;
    int ret = swr_alloc_set_opts2(&swr, &m_codecCtx->ch_layout, m_codecCtx->sample_fmt, m_config.sampleRate,
                                  &inputLayout, AVSampleFormat(PcmLayout::sampleFormat(format)), format.sampleRate, 0,
                                  nullptr);
    // The resampler keeps its own copy of the layout, so the local one can be released whether or
    // not the call succeeded.
    av_channel_layout_uninit(&inputLayout);
    if (ret < 0 || !swr) {
        if (!swr)
            qWarning().noquote() << "无法分配重采样上下文" + suffix;
        else
            qWarning().noquote() << "设置重采样参数失败" + suffix + ":" << avErrorText(ret);
        swr_free(&swr);
        return false;
    }
    ret = swr_init(swr);
    if (ret < 0) {
        qWarning().noquote() << "初始化重采样器失败" + suffix + ":" << avErrorText(ret);
        swr_free(&swr);
        return false;
    }
    *out = swr;
    return true;
}

// Needs the opened codec context, because the writer takes the stream's parameters from it.
bool AudioEncoder::openOutput()
{
    m_writer = std::make_unique<MediaFileWriter>();
    QString error;
    if (!m_writer->open(m_config.outputPath, m_codecCtx, false, kFragmentDurationUs, QStringLiteral("[AudioEnc]"), &error)) {
        qWarning().noquote() << error;
        m_writer.reset();
        return false;
    }
    return true;
}

// Resets the counters and flags before the thread exists, since the thread reads them at once.
// With m_running still false it would find an empty queue and leave immediately.
bool AudioEncoder::start()
{
    if (!m_initialized.load()) {
        qWarning() << "音频编码器未初始化";
        return false;
    }
    if (m_running.load()) {
        qWarning() << "音频编码器已在运行";
        return false;
    }
    m_running = true;
    m_paused = false;
    m_abandonQueue = false;
    m_nextPts = 0;
    m_framesEncoded = 0;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier thread is
    // joined first.
    if (m_thread.joinable())
        m_thread.join();
    // Cleared before the thread starts; a value left from an earlier run would make stop believe
    // that the new thread had already finished.
    m_threadDone = false;
    m_thread = std::thread([this] { processEncodingQueue(); });
    return true;
}

// The exchange lets only the first of several calls act. The thread is not halted: it goes on
// encoding the queue while pushAudio turns new blocks away.
void AudioEncoder::pause()
{
    if (!m_running.load() || m_paused.exchange(true))
        return;
    qDebug() << "音频编码器已暂停";
}

void AudioEncoder::resume()
{
    if (!m_running.load() || !m_paused.exchange(false))
        return;
    m_queueCondition.notify_all();
    qDebug() << "音频编码器已恢复";
}

void AudioEncoder::setRecordStartTime(qint64 startTime)
{
    m_recordStartTime = startTime;
    m_recordStartTimeSet = true;
}

int AudioEncoder::pendingBlocks() const
{
    std::lock_guard<std::mutex> locker(m_queueMutex);
    return int(m_queue.size());
}

// Brings the block to interleaved PCM in a format the resampler accepts, then joins it to the last
// queued block or appends it. The conversion runs before the lock is taken, so the encoder thread
// is held up only for the queue change. Blocks with a bad layout, no data or an unsupported format
// are dropped and do not stop the recording.
void AudioEncoder::pushAudio(const AudioData &audioData, qint64 timestamp)
{
    // Audio captured during a pause is not part of the recording; what was queued before the
    // pause still is, and gets encoded.
    if (!m_running.load() || m_paused.load())
        return;
    AudioFrameData block;
    QString reason;
    if (!PcmLayout::interleavePlanar(audioData.data, audioData.format, &block.data, &block.format, &reason)) {
        qWarning().noquote() << "[AudioEnc] 输入PCM布局异常，丢弃本块音频:" << reason << "sampleRate="
                             << audioData.format.sampleRate << "channels=" << audioData.format.channels
                             << "bitsPerSample=" << audioData.format.bitsPerSample << "isFloat=" << audioData.format.isFloat
                             << "isNonInterleaved=" << audioData.format.isNonInterleaved << "bytes=" << audioData.data.size();
        return;
    }
    if (block.format.bitsPerSample == 24 && !block.format.isFloat) {
        block.data = PcmLayout::widen24To32(block.data);
        block.format.bitsPerSample = 32;
    }
    const int frameBytes = block.format.bytesPerFrame();
    if (block.data.isEmpty() || frameBytes <= 0)
        return;
    if (PcmLayout::sampleFormat(block.format) == AV_SAMPLE_FMT_NONE) {
        qWarning().noquote() << "[AudioEnc] 不支持的 PCM 格式，丢弃本块音频:" << block.format.bitsPerSample << "bit"
                             << (block.format.isFloat ? "float" : "int");
        return;
    }
    block.captureTimestamp = audioData.timestamp;
    block.pushTimestamp = timestamp;
    // A trailing partial sample frame is cut off, because joined data would otherwise be shifted
    // from there on. With 4-byte frames, 1923 bytes count as 480 samples and are truncated to 1920
    // bytes.
    block.sampleCount = int(block.data.size() / frameBytes);
    block.data.truncate(qsizetype(block.sampleCount) * frameBytes);

    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        // PulseAudio hands over packets of one to ten milliseconds, joined up to 10 ms here.
        AudioFrameData *last = m_queue.isEmpty() ? nullptr : &m_queue.last();
        // At 48000 Hz the limit is 48000 / 100 = 480 samples: two blocks of 240 are joined, and a
        // further one of 48 would make 528 and starts a new entry. The joined block keeps the time
        // stamps of its first part. Joining is tried before the size check, so a full queue can
        // still take a short block.
        if (last && last->format == block.format
            && last->sampleCount + block.sampleCount <= block.format.sampleRate / kJoinedBlocksPerSecond) {
            last->data.append(block.data);
            last->sampleCount += block.sampleCount;
        } else if (m_queue.size() >= kMaxQueuedBlocks) {
            qWarning() << "音频编码队列已满，丢弃数据";
            return;
        } else {
            m_queue.append(std::move(block));
        }
    }
    m_queueCondition.notify_one();
}

// Thread body: takes one block at a time and encodes it outside the lock, so pushAudio can go on
// queueing meanwhile. The loop ends only when m_running is false and the queue is empty, which is
// how audio queued before stop still reaches the file.
void AudioEncoder::processEncodingQueue()
{
    for (;;) {
        AudioFrameData block;
        {
            std::unique_lock<std::mutex> locker(m_queueMutex);
            while (m_running.load() && m_queue.isEmpty())
                m_queueCondition.wait_for(locker, std::chrono::milliseconds(100));
            // Set by stop when no progress was seen. Clearing the queue here ends the loop after
            // the block in hand.
            if (m_abandonQueue.load())
                m_queue.clear();
            if (m_queue.isEmpty())
                break;
            block = m_queue.takeFirst();
        }
        // Blocks still queued when stop() came are encoded, but no longer reported.
        encodeBlock(block, m_running.load());
    }
    flushTail();
    {
        // Set under the mutex that stop waits with, so the change cannot slip in between its check
        // and its sleep.
        std::lock_guard<std::mutex> locker(m_queueMutex);
        m_threadDone = true;
    }
    m_queueCondition.notify_all();
}

// Makes the resampler fit the block's format, and is free when nothing changed. If the new one
// cannot be created, m_swr stays null, so the next block tries again even if its format equals
// m_inputFormat.
bool AudioEncoder::rebuildResampler(const AudioFormat &format)
{
    if (m_swr && format == m_inputFormat)
        return true;
    formatFields(qWarning().noquote() << "[AudioEnc] 输入 PCM 格式变化，重配重采样器:", m_inputFormat, format);
    // What the old resampler still holds belongs before the new block.
    if (m_swr)
        convertIntoFifo(nullptr, 0);
    swr_free(&m_swr);
    if (!createResampler(format, &m_swr, "（格式切换）"))
        return false;
    m_inputFormat = format;
    return true;
}

void AudioEncoder::encodeBlock(const AudioFrameData &block, bool emitEncoded)
{
    if (!rebuildResampler(block.format)) {
        qWarning() << "[AudioEnc] 格式切换失败，丢弃本块音频";
        return;
    }
    if (!convertIntoFifo(reinterpret_cast<const uint8_t *>(block.data.constData()), block.sampleCount))
        return;
    encodeWholeFrames(block.captureTimestamp, emitEncoded);
}

// Resamples into the FIFO of output samples; null input drains the resampler's delay.
bool AudioEncoder::convertIntoFifo(const uint8_t *input, int samples)
{
    // swr_get_out_samples gives an upper bound that includes samples the resampler already holds;
    // 32 more are added as headroom. The buffer only grows, so blocks of similar size reuse it
    // without a new allocation.
    const int capacity = swr_get_out_samples(m_swr, samples) + 32;
    const int channels = m_codecCtx->ch_layout.nb_channels;
    const int needed = av_samples_get_buffer_size(nullptr, channels, capacity, m_codecCtx->sample_fmt, 1);
    if (needed <= 0)
        return false;
    if (m_convertBuffer.size() < needed)
        m_convertBuffer.resize(needed);
    uint8_t *planes[AV_NUM_DATA_POINTERS] = {};
    av_samples_fill_arrays(planes, nullptr, reinterpret_cast<uint8_t *>(m_convertBuffer.data()), channels, capacity,
                           m_codecCtx->sample_fmt, 1);
    const uint8_t *inputs[1] = {input};
    // One input pointer is enough because blocks are interleaved before they are queued; planar
    // data would need one per channel.
    const int converted = swr_convert(m_swr, planes, capacity, input ? inputs : nullptr, input ? samples : 0);
    if (converted < 0) {
        qWarning().noquote() << "重采样失败:" << avErrorText(converted);
        return false;
    }
    if (converted > 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(planes), converted) < converted) {
        qWarning() << "重采样失败: FIFO";
        return false;
    }
    return true;
}

// Cuts as many whole frames as the FIFO holds and leaves the rest for the next block. With frames
// of 1024 and 480 new samples each time, the FIFO goes 480, 960, 1440; the third block yields one
// frame and leaves 416. Every frame cut in one call reports the same capture time.
void AudioEncoder::encodeWholeFrames(qint64 captureTimestamp, bool emitEncoded)
{
    const int frameSize = m_frame->nb_samples;
    while (av_audio_fifo_size(m_fifo) >= frameSize) {
        // The encoder may still hold a reference to the previous frame's buffer; this gives the
        // frame a buffer of its own before new samples overwrite it.
        if (av_frame_make_writable(m_frame) < 0) {
            qWarning() << "无法使帧可写";
            return;
        }
        av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), frameSize);
        // Time stamps count samples in the codec's time base of one sample, so frames get 0, 1024,
        // 2048 and so on. The count advances even if encoding fails, which keeps later sound in
        // its place.
        m_frame->pts = m_nextPts;
        m_nextPts += frameSize;
        if (encodeFrame(m_frame)) {
            ++m_framesEncoded;
            if (emitEncoded)
                emit frameEncoded(captureTimestamp);
        }
    }
}

// The resampler's delay and a last partial frame, padded with silence to one whole frame.
void AudioEncoder::flushTail()
{
    if (!m_swr || !m_fifo)
        return;
    convertIntoFifo(nullptr, 0);
    // Whole frames must be cut first so that less than one frame is left for padding. The tail
    // belongs to no single captured block, so nothing is reported for it.
    encodeWholeFrames(0, false);
    const int left = av_audio_fifo_size(m_fifo);
    if (left <= 0 || av_frame_make_writable(m_frame) < 0)
        return;
    const int frameSize = m_frame->nb_samples;
    av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), left);
    // With 416 samples left of a 1024-sample frame, silence fills the 608 from offset 416 on.
    av_samples_set_silence(m_frame->data, left, frameSize - left, m_codecCtx->ch_layout.nb_channels,
                           m_codecCtx->sample_fmt);
    qDebug().noquote() << "[AudioEnc] 填充静音"
                       << av_samples_get_buffer_size(nullptr, m_codecCtx->ch_layout.nb_channels, frameSize - left,
                                                     m_codecCtx->sample_fmt, 1)
                       << "字节";
    m_frame->pts = m_nextPts;
    m_nextPts += frameSize;
    if (encodeFrame(m_frame))
        ++m_framesEncoded;
}

// Sends one frame and then takes out every packet that is ready, so the codec has room for the
// next frame. EAGAIN is the normal end and means that more input is needed. A failed write is
// logged but still counts as an encoded frame.
bool AudioEncoder::encodeFrame(AVFrame *frame)
{
    const int ret = avcodec_send_frame(m_codecCtx, frame);
    if (ret < 0) {
        const QString text = avErrorText(ret);
        qWarning().noquote() << "发送帧到编码器失败:" << text;
        emit encodingError(QStringLiteral("发送帧失败: %1").arg(text));
        return false;
    }
    for (;;) {
        const int received = avcodec_receive_packet(m_codecCtx, m_packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0) {
            const QString text = avErrorText(received);
            qWarning().noquote() << "接收编码包失败:" << text;
            emit encodingError(QStringLiteral("接收包失败: %1").arg(text));
            return false;
        }
        const int written = m_writer->writePacket(m_packet, m_codecCtx);
        if (written < 0)
            qWarning().noquote() << "写入帧失败:" << avErrorText(written);
        av_packet_unref(m_packet);
    }
}

// Ends the recording in a fixed order: refuse new audio, let the thread empty the queue, join it,
// drain the codec, finish the file. It blocks the caller until the thread has ended. An encoder
// that was initialized but not started skips to finishing the file.
void AudioEncoder::stop()
{
    if (!m_initialized.load())
        return;
    bool wasRunning = false;
    {
        // Changed under the mutex so that the thread cannot test the flag and then miss the
        // wake-up that follows.
        std::lock_guard<std::mutex> locker(m_queueMutex);
        wasRunning = m_running.exchange(false);
    }
    if (wasRunning) {
        m_queueCondition.notify_all();
        if (m_thread.joinable()) {
            std::unique_lock<std::mutex> locker(m_queueMutex);
            // Half a minute of queued sound takes its time on a busy machine; only a thread that
            // stopped making progress has its blocks given up.
            const bool drained = waitWhileDraining(
                locker, m_queueCondition, kStopWaitMs, [this] { return m_threadDone; },
                [this] { return std::make_pair(m_queue.size(), m_framesEncoded.load()); });
            if (!drained) {
                qWarning() << "[AudioEnc] 编码线程" << kStopWaitMs << "ms 无进展，放弃队列中的音频";
                m_abandonQueue = true;
            }
            // The thread needs this mutex to clear the queue and to report that it is done;
            // joining while holding it would deadlock.
            locker.unlock();
            m_queueCondition.notify_all();
            m_thread.join();  // the codec is drained only once the thread has let go of it
        }
        // A null frame switches the codec to draining, after which it hands out the packets it had
        // held back for later input.
        if (avcodec_send_frame(m_codecCtx, nullptr) >= 0) {
            while (avcodec_receive_packet(m_codecCtx, m_packet) >= 0) {
                m_writer->writePacket(m_packet, m_codecCtx);
                av_packet_unref(m_packet);
            }
        }
    }
    bool expected = false;
    // The exchange lets the file be finished once only, although the destructor calls stop again.
    if (m_writer && m_trailerWritten.compare_exchange_strong(expected, true)) {
        QString error;
        if (!m_writer->finish(&error))
            qWarning().noquote() << "[AudioEnc] 写入文件尾失败:" << error;
    }
    qDebug().noquote() << "[AudioEnc] 已停止 编码" << m_framesEncoded.load() << "帧";
    emit encodingFinished();
}

// Also runs after a partly failed initialize; the FFmpeg free functions used here accept null
// pointers and reset the members passed by address. The encoder thread must have ended before this
// is called.
void AudioEncoder::cleanup()
{
    swr_free(&m_swr);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
    }
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codecCtx);
    if (m_writer)
        m_writer->close();
    m_writer.reset();
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        m_queue.clear();
    }
    m_trailerWritten = false;
    m_initialized = false;
}
