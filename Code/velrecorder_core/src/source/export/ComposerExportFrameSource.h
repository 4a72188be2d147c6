#pragma once

#include "export/ExportFrameSource.h"
#include "velrecorder_core_global.h"

#include <memory>

class VideoComposer;

// The export's frames from a VideoComposer of its own: the project's decoders, layers, zoom,
// cursor, subtitles and background on the GL compositor, or the composer's CPU painting when
// no GL compositor can be had or the GPU is not wanted.
class VELRECORDER_CORE_EXPORT ComposerExportFrameSource : public ExportFrameSource
{
public:
    ComposerExportFrameSource();
    ~ComposerExportFrameSource() override;

    bool load(const std::shared_ptr<RecordMetadata> &project, QString *error) override;
    bool prepare(const QSize &size, int fps, bool useGpu, QString *error) override;
    GPUCompositor *compositor() override;
    GPUFrame *composeGpu(int64_t sourceMs, int64_t timelineMs) override;
    bool composeCpu(QImage *canvas, int64_t sourceMs, int64_t timelineMs) override;
    void release() override;

    VideoComposer *composer() const { return m_composer.get(); }

private:
    std::unique_ptr<VideoComposer> m_composer;
};
