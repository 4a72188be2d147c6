#pragma once

#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

// One encoded stream muxed into an MP4/M4A file. The file is written fragmented while recording
// (an empty moov up front, then self-contained fragments), so a recording cut off by a crash or a
// kill still decodes up to its last fragment; finish() writes the trailer with the fragment index.
class MediaFileWriter
{
public:
    MediaFileWriter() = default;
    ~MediaFileWriter();
    MediaFileWriter(const MediaFileWriter &) = delete;
    MediaFileWriter &operator=(const MediaFileWriter &) = delete;

    // Fragments are cut at key frames when `fragmentAtKeyframes`, otherwise about every
    // `fragmentDurationUs` (audio, whose every frame is a key frame). `logPrefix` starts the
    // log lines ("[Encoder]", "[AudioEnc]"); on failure `error` holds the reason.
    bool open(const QString &path, const AVCodecContext *codec, bool fragmentAtKeyframes,
              qint64 fragmentDurationUs, const QString &logPrefix, QString *error);
    // Rescales from the codec's time base to the stream's and writes with interleaving.
    int writePacket(AVPacket *packet, const AVCodecContext *codec);
    // Writes the trailer once and closes the file; false when the trailer could not be written.
    bool finish(QString *error);
    void close();

    bool isOpen() const { return m_format != nullptr; }
    AVStream *stream() const { return m_stream; }

private:
    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    bool m_headerWritten = false;
};
