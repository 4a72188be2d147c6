#pragma once

#include "export/ExportAudioMixer.h"
#include "velrecorder_core_global.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class AudioStretch;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The sound of an export: the project's audio files, clip by clip, mixed, changed in tempo by
// each clip's speed at constant pitch, and encoded as the file's one AAC stream (48000 Hz,
// stereo). Both composition paths drive it the same way:
//   seek(clip source start, clip output start) at the start of each clip,
//   encodeChunk(source ms, speed) as the clip's frames are written,
//   finish(output end) once after the last frame.
// One sample counter in 1/48000 stamps the encoder frames; each clip starts at exactly its
// output sample (the previous clip's sound is padded with silence or cut to meet it), so the
// sound cannot drift from the picture however many clips there are. The time stretcher is
// flushed at the end of each clip and cleared at every seek.
class VELRECORDER_CORE_EXPORT ExportAudioProcessor
{
public:
    static constexpr int kRate = 48000;

    ExportAudioProcessor();
    ~ExportAudioProcessor();
    ExportAudioProcessor(const ExportAudioProcessor &) = delete;
    ExportAudioProcessor &operator=(const ExportAudioProcessor &) = delete;

    ExportAudioMixer &sources() { return m_sources; }
    bool hasSource() const { return m_sources.hasSource(); }
    // Adds the AAC stream to `format` (before its header is written). Only with a source.
    bool initEncoder(AVFormatContext *format, int bitRate);
    bool hasEncoder() const { return m_codec != nullptr; }
    bool seek(int64_t sourceMs, int64_t outputMs);
    bool encodeChunk(int64_t sourceMs, double speed);
    // Ends the last clip, pads or cuts the sound to `outputEndMs` and drains the encoder.
    bool finish(int64_t outputEndMs);
    // Frees sources and encoder; the stream stays in the file.
    void release();

    // Set once anything failed: the export must not report success then.
    bool failed() const { return !m_error.isEmpty(); }
    const QString &lastError() const { return m_error; }
    // Samples handed to the encoder so far.
    int64_t samplesEncoded() const { return m_encoded; }
    AVStream *stream() const { return m_stream; }

private:
    void endClip();
    void alignTo(int64_t outputSample);
    bool encodeFrames(bool flushPartial);
    bool drainEncoder(bool endOfStream);
    void fail(const QString &text);

    ExportAudioMixer m_sources;
    std::unique_ptr<AudioStretch> m_stretch;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    std::vector<int16_t> m_fifo;     // stretched, not yet encoded; interleaved stereo
    std::vector<int16_t> m_decoded;
    int64_t m_encoded = 0;           // sample counter: first sample of m_fifo
    double m_speed = 1.0;
    bool m_inClip = false;
    QString m_error;
};
