#pragma once

#include "velrecorder_core_global.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
class AudioResampler;

// One recorded audio file read as interleaved signed 16-bit stereo at 48000 Hz, positioned by
// sample. Each decoded frame is placed at its own time stamp, so samples before a seek target
// are trimmed and a gap in the file becomes silence: the position never drifts from the file.
class VELRECORDER_CORE_EXPORT ExportAudioSource
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;

    ExportAudioSource();
    ~ExportAudioSource();
    ExportAudioSource(const ExportAudioSource &) = delete;
    ExportAudioSource &operator=(const ExportAudioSource &) = delete;

    // False with the reason in `error` when the file has no decodable audio.
    bool open(const QString &path, QString *error);
    // Positions the next read at `sourceMs` of the file.
    bool seek(int64_t sourceMs);
    // Appends exactly `frames` frames to `out`; past the end of the file they are silence.
    // Returns the frames that came from the file.
    int64_t read(int64_t frames, std::vector<int16_t> &out);

    bool ended() const { return m_ended; }
    const QString &path() const { return m_path; }
    // Sample (48 kHz) of the next frame read.
    int64_t position() const { return m_position; }

private:
    bool decodeMore();
    bool makeConverter();
    void place(int64_t startSample, const int16_t *samples, int64_t frames);
    void close();

    QString m_path;
    AVFormatContext *m_demuxer = nullptr;
    AVCodecContext *m_decoder = nullptr;
    std::unique_ptr<AudioResampler> m_converter;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_streamIndex = -1;
    bool m_ended = false;
    bool m_draining = false;
    bool m_placeByTime = true;          // the next frame is placed by its time stamp (after a seek)
    int64_t m_position = 0;             // sample of m_pending's first frame
    std::vector<int16_t> m_pending;     // decoded frames from m_position on
    std::vector<int16_t> m_converted;
};
