#pragma once

#include "velrecorder_core_global.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Runs a software encoder on a thread of its own, so the export thread composes and converts the
// next frames while the encoder takes the last one. The caller fills pooled frames and submits
// them in order; the packets come back to the caller's thread, which alone writes the file.
//
// From start() to finish() (or destruction) only the worker touches the codec context.
class VELRECORDER_CORE_EXPORT ExportEncodeWorker
{
public:
    // `depth`: frames waiting for the encoder at most; a submit beyond waits.
    explicit ExportEncodeWorker(AVCodecContext *codec, int depth = 2);
    ~ExportEncodeWorker();
    ExportEncodeWorker(const ExportEncodeWorker &) = delete;
    ExportEncodeWorker &operator=(const ExportEncodeWorker &) = delete;

    // A writable frame of the codec's size and pixel format, free to fill; null after a failure.
    AVFrame *acquireFrame();
    // Hands a frame of acquireFrame() to the encoder (the worker owns it from here); false, with
    // the frame taken back, once the encoder has failed.
    bool submit(AVFrame *frame);
    // Returns a frame of acquireFrame() unused.
    void giveBack(AVFrame *frame);
    // Moves the packets encoded so far to `out`, oldest first; the caller frees them.
    void takePackets(std::vector<AVPacket *> *out);
    // Sends the end of the stream and waits until the encoder gave everything out.
    bool finish();
    // The encoder's failure, empty while all is well.
    QString error() const;

    // A frame with its own pictures in `pixelFormat`, of the codec's size and tagged with its
    // colours; null when out of memory.
    static AVFrame *allocateFrame(const AVCodecContext *codec, int pixelFormat);

private:
    void run();
    bool encode(AVFrame *frame, std::vector<AVPacket *> *packets, QString *error);

    AVCodecContext *m_codec;
    const size_t m_depth;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AVFrame *> m_queue;      // submitted, in order; null asks for the drain
    std::vector<AVFrame *> m_free;      // encoded frames, ready to be filled again
    std::vector<AVPacket *> m_packets;  // encoded, not yet taken
    size_t m_frames = 0;                // frames made so far (queued, in use or free)
    bool m_drained = false;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread;
};
