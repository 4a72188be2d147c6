/*
 * Two audio inputs are pulled through demuxer, decoder and resampler into a FIFO each; a loop then
 * takes equal chunks from both, adds them and passes the sum to a PCM encoder and muxer. The open
 * functions fill MixInput and MixOutput in steps that build on each other: the stream index comes
 * before the decoder, the decoder before the resampler. Both structs own their FFmpeg objects, so
 * an early return at any step frees whatever exists by then. AudioMixdown::mix() runs the steps
 * and deletes the output if one fails after its file was opened.
 */
#include "AudioMixdown.h"

#include "media/MediaInput.h"

#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Target of both resamplers and base of the output's time stamps, so one pts unit is one sample
// per channel.
constexpr int OutputRate = 48000;
// Samples per channel in one mixing step: 1024 at 48000 Hz is about 21.3 ms, or 2048 interleaved
// values.
constexpr int ChunkSamples = 1024;

// One input: demuxer, decoder and resampler to 48 kHz stereo float, and what has been
// converted but not yet mixed.
struct MixInput
{
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    SwrContext *resampler = nullptr;
    AVAudioFifo *fifo = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    // Samples per channel put into the FIFO so far; fill() also watches it to see when the
    // resampler has run dry.
    qint64 samples = 0;
    // Set when the demuxer has ended and the tail is converted; the FIFO may still hold samples to
    // be mixed.
    bool finished = false;

    // Works on a half-opened input too, since each of these FFmpeg functions accepts a null
    // object.
    ~MixInput()
    {
        av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    // Converts `in` (or, with null, what the resampler still holds) into the FIFO.
    bool convert(const AVFrame *in)
    {
        const int inSamples = in ? in->nb_samples : 0;
        // An upper bound that counts what the resampler already holds: 1024 samples at 44100 Hz
        // become about 1115 at 48000 Hz, plus any held ones.
        const int capacity = swr_get_out_samples(resampler, inSamples);
        if (capacity <= 0)
            return true;
        // The float format is packed, so both channels share one plane and the buffer needs two
        // floats per sample.
        std::vector<float> buffer(size_t(capacity) * 2);
        uint8_t *out[1] = {reinterpret_cast<uint8_t *>(buffer.data())};
        // Null input with a count of 0 tells swresample to flush its delayed samples.
        const int converted = swr_convert(resampler, out, capacity,
                                          in ? const_cast<const uint8_t **>(in->extended_data) : nullptr, inSamples);
        if (converted <= 0)
            return converted == 0;
        void *data[1] = {buffer.data()};
        if (av_audio_fifo_write(fifo, data, converted) < converted)
            return false;
        samples += converted;
        return true;
    }

    void receiveFrames()
    {
        // One packet can yield no frame or several, so this runs until the decoder asks for more
        // input or is drained.
        while (avcodec_receive_frame(decoder, frame) == 0) {
            convert(frame);
            av_frame_unref(frame);
        }
    }

    // Reads until the FIFO holds `wanted` samples or the input ends; at the end the decoder and
    // the resampler give up what they hold back.
    void fill(int wanted)
    {
        // A decoded frame goes in whole, so the FIFO can end up above `wanted`; the surplus waits
        // for the next chunk.
        while (!finished && av_audio_fifo_size(fifo) < wanted) {
            if (av_read_frame(format, packet) < 0) {
                // A null packet switches the decoder to draining, which releases the frames it
                // delayed.
                avcodec_send_packet(decoder, nullptr);
                receiveFrames();
                // Starting at -1 makes the loop run at least once even if no sample was converted
                // yet; it stops after the first flush that adds nothing.
                for (qint64 before = -1; before != samples;) {
                    before = samples;
                    convert(nullptr);
                }
                finished = true;
                break;
            }
            // A packet the decoder refuses is skipped.
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0)
                receiveFrames();
            // Needed for packets of other streams as well, because av_read_frame() hands out a new
            // reference each time.
            av_packet_unref(packet);
        }
    }
};

// The output WAV: muxer, PCM encoder and the frame that carries one chunk.
struct MixOutput
{
    AVFormatContext *format = nullptr;
    AVCodecContext *encoder = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    // True from avio_open() until the file is closed; it tells the destructor whether to close
    // `pb`, and mix() whether this run opened the output file.
    bool fileOpen = false;

    ~MixOutput()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        // avformat_free_context() does not close the file, so that has to happen first.
        if (format) {
            if (fileOpen)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a frame (null flushes) and writes every packet the encoder returns.
    bool encode(const AVFrame *in)
    {
        if (avcodec_send_frame(encoder, in) < 0)
            return false;
        int rc = 0;
        while ((rc = avcodec_receive_packet(encoder, packet)) == 0) {
            packet->stream_index = 0;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
        // EAGAIN means the encoder wants more input and EOF that it is fully flushed; both are the
        // normal ends of the loop.
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
    }
};

// `number` serves only the messages, here and in the other open functions for inputs.
bool openInput(MixInput &input, const QString &path, int number)
{
    const MediaInputResult opened = openMediaInput(path, AVMEDIA_TYPE_AUDIO, &input.format);
    switch (opened.step) {
    case MediaInputStep::OpenInput:
        qWarning().noquote() << QStringLiteral("无法打开音频文件%1:").arg(number) << path;
        return false;
    case MediaInputStep::StreamInfo:
        qWarning().noquote() << QStringLiteral("无法获取音频文件%1的流信息").arg(number);
        return false;
    case MediaInputStep::NoStream:
        qWarning().noquote() << "找不到音频流";
        return false;
    case MediaInputStep::Opened:
        break;
    }
    input.stream = opened.streamIndex;
    return true;
}

bool openDecoder(MixInput &input, int number)
{
    const AVCodecParameters *parameters = input.format->streams[input.stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        qWarning().noquote() << QStringLiteral("找不到解码器%1").arg(number);
        return false;
    }
    input.decoder = avcodec_alloc_context3(codec);
    // The stream's parameters must be in the context before it is opened, since decoders may need
    // the extra data and format they carry.
    if (!input.decoder || avcodec_parameters_to_context(input.decoder, parameters) < 0
        || avcodec_open2(input.decoder, codec, nullptr) < 0) {
        qWarning().noquote() << QStringLiteral("无法打开解码器%1").arg(number);
        return false;
    }
    return true;
}

bool openResampler(MixInput &input, int number)
{
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout inLayout{};
    // The resampler needs a definite layout. A stream that only gives a channel count gets the
    // default for it (2 becomes stereo), and a count of 0 is taken as mono.
    if (input.decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || input.decoder->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&inLayout, std::max(1, input.decoder->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &input.decoder->ch_layout);
    const int rc = swr_alloc_set_opts2(&input.resampler, &stereo, AV_SAMPLE_FMT_FLT, OutputRate, &inLayout,
                                       input.decoder->sample_fmt, input.decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    // Room for 4096 samples per channel to begin with; av_audio_fifo_write() enlarges it when a
    // frame needs more.
    input.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, 2, ChunkSamples * 4);
    input.packet = av_packet_alloc();
    input.frame = av_frame_alloc();
    // `rc` is tested first because a failed swr_alloc_set_opts2() leaves no context for
    // swr_init().
    if (rc < 0 || swr_init(input.resampler) < 0 || !input.fifo || !input.packet || !input.frame) {
        qWarning().noquote() << QStringLiteral("无法初始化重采样器%1").arg(number);
        return false;
    }
    return true;
}

bool openOutput(MixOutput &output, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // With no format given, FFmpeg picks the muxer from the extension of the file name.
    if (avformat_alloc_output_context2(&output.format, nullptr, nullptr, name.constData()) < 0 || !output.format) {
        qWarning().noquote() << "无法创建输出格式上下文";
        return false;
    }
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!codec) {
        qWarning().noquote() << "找不到 PCM 编码器";
        return false;
    }
    AVStream *stream = avformat_new_stream(output.format, nullptr);
    if (!stream) {
        qWarning().noquote() << "无法创建输出流";
        return false;
    }
    output.encoder = avcodec_alloc_context3(codec);
    if (!output.encoder) {
        qWarning().noquote() << "无法打开输出编码器";
        return false;
    }
    output.encoder->sample_rate = OutputRate;
    output.encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    output.encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    output.encoder->time_base = AVRational{1, OutputRate};
    if (avcodec_open2(output.encoder, codec, nullptr) < 0) {
        qWarning().noquote() << "无法打开输出编码器";
        return false;
    }
    avcodec_parameters_from_context(stream->codecpar, output.encoder);
    stream->time_base = AVRational{1, OutputRate};
    // The steps before this one leave the disk alone; from here on a failure leaves a file that
    // mix() has to remove.
    if (avio_open(&output.format->pb, name.constData(), AVIO_FLAG_WRITE) < 0) {
        qWarning().noquote() << "无法打开输出文件:" << path;
        return false;
    }
    output.fileOpen = true;
    if (avformat_write_header(output.format, nullptr) < 0) {
        qWarning().noquote() << "无法写入文件头";
        return false;
    }
    output.frame = av_frame_alloc();
    output.packet = av_packet_alloc();
    if (!output.frame || !output.packet)
        return false;
    // av_frame_get_buffer() sizes the buffer from these fields: 1024 samples of two 16-bit
    // channels take 4096 bytes.
    output.frame->format = AV_SAMPLE_FMT_S16;
    output.frame->nb_samples = ChunkSamples;
    output.frame->sample_rate = OutputRate;
    av_channel_layout_copy(&output.frame->ch_layout, &output.encoder->ch_layout);
    return av_frame_get_buffer(output.frame, 0) >= 0;
}

// The sum clipped to [-1, 1], scaled and truncated toward zero: full scale is +-32767.
inline int16_t mixSample(float a, float b)
{
    // The clip comes before the conversion because a float outside the range of int16_t has no
    // defined result. 0.75 + 0.5 is cut to 1.0 and gives 32767; 0.25 + 0.25 gives 16383.5, stored
    // as 16383.
    const float sum = std::max(-1.0f, std::min(1.0f, a + b));
    return int16_t(sum * 32767.0f);
}

// Mixes and encodes chunk by chunk until both inputs are used up; false on a write failure.
bool mixAndWrite(MixInput &first, MixInput &second, MixOutput &output, qint64 *mixedSamples)
{
    std::vector<float> a(size_t(ChunkSamples) * 2);
    std::vector<float> b(size_t(ChunkSamples) * 2);
    qint64 pts = 0;
    for (;;) {
        first.fill(ChunkSamples);
        second.fill(ChunkSamples);
        // After fill(), a FIFO below 1024 belongs to an ended input, so the longer one sets the
        // count. With 300 and 0 samples left, a last chunk of 300 is written and the next pass
        // finds 0 and stops.
        const int count = std::min(ChunkSamples, std::max(av_audio_fifo_size(first.fifo), av_audio_fifo_size(second.fifo)));
        if (count <= 0)
            break;
        // This is the silence for the shorter input: a FIFO with fewer than `count` samples fills
        // only the front of its buffer, and the rest must not keep the previous chunk.
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(b.begin(), b.end(), 0.0f);
        void *aData[1] = {a.data()};
        void *bData[1] = {b.data()};
        av_audio_fifo_read(first.fifo, aData, count);
        av_audio_fifo_read(second.fifo, bData, count);
        // The encoder may still hold a reference to the last chunk's buffer. This can replace the
        // buffer, so `data` is read only afterwards.
        if (av_frame_make_writable(output.frame) < 0)
            return false;
        output.frame->nb_samples = count;
        auto *out = reinterpret_cast<int16_t *>(output.frame->data[0]);
        for (int i = 0; i < count * 2; ++i)
            out[i] = mixSample(a[size_t(i)], b[size_t(i)]);
        output.frame->pts = pts;
        if (!output.encode(output.frame))
            return false;
        pts += count;
    }
    *mixedSamples = pts;
    // The encoder is flushed before the trailer, as no packet may follow it and a WAV header gets
    // its final sizes there.
    return output.encode(nullptr) && av_write_trailer(output.format) >= 0;
}

} // namespace

bool AudioMixdown::mix(const QString &firstPath, const QString &secondPath, const QString &outputPath)
{
    qDebug().noquote() << "开始混音:" << firstPath << "+" << secondPath << "->" << outputPath;
    bool outputCreated = false;
    // The lambda's scope ends the life of the three structs, so the output is closed before the
    // file is removed below.
    const bool ok = [&] {
        MixInput first;
        MixInput second;
        MixOutput output;
        // Both inputs and decoders are opened before the output, so an unreadable input leaves an
        // existing file at `outputPath` as it was.
        if (!openInput(first, firstPath, 1) || !openInput(second, secondPath, 2))
            return false;
        if (!openDecoder(first, 1) || !openDecoder(second, 2))
            return false;
        const bool opened = openOutput(output, outputPath);
        // Read even when openOutput() failed, since writing the header can fail after the file was
        // created.
        outputCreated = output.fileOpen;
        if (!opened || !openResampler(first, 1) || !openResampler(second, 2))
            return false;
        qint64 mixed = 0;
        if (!mixAndWrite(first, second, output, &mixed)) {
            qWarning().noquote() << "写入混音文件失败:" << outputPath;
            return false;
        }
        qDebug().noquote() << "解码完成 - 文件1样本数:" << first.samples << "文件2样本数:" << second.samples;
        qDebug().noquote() << "混音完成，总样本数:" << mixed;
        // Closed here and not left to the destructor, because the last buffered bytes are written
        // now and a failure must still turn the result to false.
        if (avio_closep(&output.format->pb) < 0) {
            output.fileOpen = false;
            qWarning().noquote() << "写入混音文件失败:" << outputPath;
            return false;
        }
        output.fileOpen = false;
        return true;
    }();
    if (!ok) {
        if (outputCreated)
            QFile::remove(outputPath);
        return false;
    }
    qDebug().noquote() << "混音文件写入完成:" << outputPath;
    return true;
}
