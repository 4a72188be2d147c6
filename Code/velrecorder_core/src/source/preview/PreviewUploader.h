#pragma once

#include "gpu/GPUFrame.h"
#include "velrecorder_core_global.h"

#include <QImage>

#include <map>
#include <memory>
#include <tuple>

class GPUCompositorGL;
struct AVFrame;
struct GLPresentedTexture;
struct SwsContext;

// Turns decoded pictures into compositor frames. YUV pictures go up as their planes and the
// compositor's shader converts them; other formats are scaled to BGRA first (one cached scaler
// and target image per size and format). Used under the preview's composer lock with the
// compositor's context current.
class VELRECORDER_CORE_EXPORT PreviewUploader
{
public:
    PreviewUploader();
    ~PreviewUploader();
    PreviewUploader(const PreviewUploader &) = delete;
    PreviewUploader &operator=(const PreviewUploader &) = delete;

    GPUFramePtr upload(GPUCompositorGL *compositor, const AVFrame *frame);
    // Refills `target` from `frame` when it can; false means upload a new one.
    bool reupload(GPUCompositorGL *compositor, GPUFrame *target, const AVFrame *frame);
    // A copy of an RGBA frame in a fenced texture of its own, for receivers on other threads.
    static std::shared_ptr<const GLPresentedTexture> presentCopy(GPUCompositorGL *compositor, const GPUFrame *frame);
    void clear();

private:
    using ScalerKey = std::tuple<int, int, int, int, int>;
    struct Scaler
    {
        SwsContext *context = nullptr;
        QImage image;
    };
    const QImage *scaleToImage(const AVFrame *frame, int targetWidth, int targetHeight);

    std::map<ScalerKey, Scaler> m_scalers;
};
