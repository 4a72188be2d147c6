#pragma once

#include "velrecorder_core_global.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class GPUCompositor;
class RecordMetadata;
struct GPUFrame;

// What the export loop asks of the project's composition, on the export thread.
class VELRECORDER_CORE_EXPORT ExportFrameSource
{
public:
    virtual ~ExportFrameSource();

    // The project the export loop has loaded (shared, not copied), on the loading thread.
    virtual bool load(const std::shared_ptr<RecordMetadata> &project, QString *error);

    // Before the first frame: composition at `size`. With `useGpu` a GPU compositor is tried;
    // when it cannot be built, compositor() stays null and frames are composed on the CPU.
    virtual bool prepare(const QSize &size, int fps, bool useGpu, QString *error) = 0;
    virtual GPUCompositor *compositor() = 0;
    // The canvas at source time `sourceMs` and timeline time `timelineMs`; owned by the compositor.
    virtual GPUFrame *composeGpu(int64_t sourceMs, int64_t timelineMs) = 0;
    // The same on the CPU, into `canvas` (output size, ARGB32, filled black).
    virtual bool composeCpu(QImage *canvas, int64_t sourceMs, int64_t timelineMs) = 0;
    // After the last frame, on the export thread.
    virtual void release() = 0;
};
