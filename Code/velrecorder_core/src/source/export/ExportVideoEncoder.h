#pragma once

#include "gpu/GPUFrame.h"
#include "export/ExportEncoderKind.h"
#include "velrecorder_core_global.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class BandedColorConverter;
class ExportEncodeWorker;
class GLReadbackRing;
class GPUCompositor;
class HardwareEncoderProbe;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The H.264 encoder of one export. The composer fills in the settings and the MP4 output
// context, then: initialize() once (before the header is written), one encode per frame,
// flush() at a successful end and close() in every case.
//
// A hardware encoder (VAAPI, NVENC, QSV) is used when the search of the probe proves one with a
// real open and an encoded test frame; libx264 otherwise. Every path converts the canvas once to
// BT.709 limited range and tags the stream alike. Composed GL canvases are read back through a
// ring of pixel buffers, so the read of one frame overlaps the composition of the next.
class VELRECORDER_CORE_EXPORT ExportVideoEncoder
{
public:
    // `probe` replaces the machine's hardware encoders (tests); null uses the real ones.
    explicit ExportVideoEncoder(std::shared_ptr<HardwareEncoderProbe> probe = nullptr);
    ~ExportVideoEncoder();
    ExportVideoEncoder(const ExportVideoEncoder &) = delete;
    ExportVideoEncoder &operator=(const ExportVideoEncoder &) = delete;

    // Settings, written by the composer before initialize().
    int width = 1920;
    int height = 1080;
    int fps = 60;
    int bitRate = 30000000;
    int quality = 1;  // ExportController::Quality
    QString outputPath;
    bool tryHardware = true;
    GPUCompositor *compositor = nullptr;  // not owned
    AVFormatContext *formatContext = nullptr;  // the composer's muxer, not owned
    AVPacket *packet = nullptr;  // allocated by the composer, freed by close()

    // State the composer reads.
    QString lastError;
    AVCodecContext *codecContext = nullptr;
    AVStream *stream = nullptr;
    ExportEncoderKind kind = ExportEncoderKind::Software;
    GPUFramePtr nv12Frame;  // NV12 target of the GL compositor while a hardware encoder runs
    bool hardware = false;
    bool crossDevice = false;  // the encoder takes frames through system memory (always on Linux)

    // Quantiser of a quality (Best 14, High 18, Medium 23, Low 28, anything else 18); also the CRF.
    static int qpForQuality(int quality);
    // Thread count of the primary software encoder on this machine.
    static int softwareThreadCount();

    bool initialize();
    // One BGRA canvas (QImage::Format_ARGB32 or RGB32 layout, output size), pts in 1/fps units.
    bool encodeImage(const QImage &image, int64_t pts);
    // The NV12 frame the GL compositor converted the canvas into; hardware only.
    bool encodeNv12Frame(GPUFrame *nv12, int64_t pts);
    // A composed BGRA GL canvas, read back through the pixel-buffer ring and encoded once the read
    // has landed (at the latest by flush()). Needs the compositor's context current.
    bool encodeGpuFrame(GPUFrame *bgra, int64_t pts);
    // Synchronous read-back of a BGRA GL frame into `image` (output of the ring, in one step).
    bool downloadFrame(GPUFrame *bgra, QImage *image);
    // Replaces a hardware encoder by libx264 for the rest of the export; true when already software.
    bool fallbackToSoftware();
    // Encodes what is still pending and drains the codec; false (lastError) when frames were lost.
    bool flush();
    void close();

    // "x264软件", or the hardware encoder's name.
    QString encoderName() const;

private:
    bool openSoftware(bool fallback);
    bool allocateWorkFrame(int pixelFormat);
    bool sendAndReceive(AVFrame *frame, bool repairTimestamps, QString *error);
    bool writePacket(bool repairTimestamps, QString *error);
    bool writeEncodedPacket(AVPacket *packet, bool repairTimestamps, QString *error);
    bool encodeOnWorker(const uint8_t *const planes[2], const int strides[2], int sourceFormat, int64_t pts);
    bool writeWorkerPackets();
    bool encodePlanes(const uint8_t *const planes[2], const int strides[2], int sourceFormat, int64_t pts);
    bool drainReadbacks();

    std::shared_ptr<HardwareEncoderProbe> m_probe;
    std::unique_ptr<BandedColorConverter> m_converter;
    std::unique_ptr<GLReadbackRing> m_ring;
    std::unique_ptr<ExportEncodeWorker> m_worker;  // libx264 runs here, beside the composition
    AVFrame *m_frame = nullptr;    // software input in the codec's (or upload) pixel format
    AVFrame *m_hwFrame = nullptr;  // upload target when the codec takes hardware frames
    QImage m_downloadImage;
    bool m_sizeWarned = false;
};
