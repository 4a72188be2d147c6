#pragma once

#include "composition/BackgroundSource.h"
#include "composition/LayerVideoSource.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class GPUCompositor;
class RecordMetadata;
struct AVCodecParameters;
struct AVCodecContext;
struct SwsContext;

// The composer's decoders: one per layer video of the project, each keeping its layer's last
// picture, and the project's background as a frame or image. Plain class used by the one thread
// that drives the composer; no locks.
class VELRECORDER_CORE_EXPORT DecoderManager
{
public:
    DecoderManager();
    ~DecoderManager();
    DecoderManager(const DecoderManager &) = delete;
    DecoderManager &operator=(const DecoderManager &) = delete;

    int mode = 1;                          // 1: GPU composition, else CPU composition
    GPUCompositor *compositor = nullptr;   // not owned
    QString driRoot = QStringLiteral("/dev/dri"); // where the VAAPI render nodes are looked for
    QList<LayerVideoSource *> sources;     // owned, in the project's layer order
    std::unique_ptr<BackgroundSource> background;

    // GPU mode only: a VAAPI decoder when a render node takes the stream; false (logged once)
    // otherwise, and the software decoder serves.
    bool initHardwareDecoder(LayerVideoSource *source, AVCodecParameters *parameters);
    bool loadBackgroundImage(const QString &path);
    bool createBackgroundColor(const QString &colorText, int width, int height);
    QString decodeKindsText() const;
    void close();

private:
    bool setBackground(const QString &key, QImage image, const char *uploadFailedText, const QString &logName);
};

// Opens every video layer of the project; true when at least one source was opened.
VELRECORDER_CORE_EXPORT bool openVideoSources(DecoderManager *manager, RecordMetadata *metadata);

// The decoder's get_format callback for hardware decoders.
int selectHardwarePixelFormat(AVCodecContext *context, const int *formats);

// Brings the source's picture to timeMs, decoding forward only (an earlier time holds the last
// picture). GPU: currentFrame (YUV planes uploaded, no CPU conversion), or the RGBA image
// without a compositor. CPU: the RGBA image.
VELRECORDER_CORE_EXPORT bool readLayerGPUFrame(DecoderManager *manager, LayerVideoSource *source, int64_t timeMs);
VELRECORDER_CORE_EXPORT bool readLayerCPUFrame(DecoderManager *manager, LayerVideoSource *source, int64_t timeMs);
