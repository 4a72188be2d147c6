/*
 * Passes the export's calls on to a private VideoComposer: load() hands over the project,
 * prepare() builds the pipeline, the compose methods make one frame per call, and release() frees
 * what composing used.
 */
#include "export/ComposerExportFrameSource.h"

#include "composition/GPUCompositorGL.h"
#include "composition/VideoComposer.h"

ComposerExportFrameSource::ComposerExportFrameSource()
    : m_composer(std::make_unique<VideoComposer>())
{
}

ComposerExportFrameSource::~ComposerExportFrameSource() = default;

bool ComposerExportFrameSource::load(const std::shared_ptr<RecordMetadata> &project, QString *)
{
    // Only hands the project over, so it reports success and leaves the error text untouched.
    m_composer->setMetadata(project);
    return true;
}

bool ComposerExportFrameSource::prepare(const QSize &size, int fps, bool useGpu, QString *error)
{
    if (m_composer->initExportPipeline(size, fps, useGpu))
        return true;
    // The caller may pass null when it does not want the text.
    if (error)
        *error = m_composer->lastError();
    return false;
}

GPUCompositor *ComposerExportFrameSource::compositor()
{
    return m_composer->compositor();
}

GPUFrame *ComposerExportFrameSource::composeGpu(int64_t sourceMs, int64_t timelineMs)
{
    return m_composer->composeExportFrame(sourceMs, timelineMs);
}

// The timeline time is unnamed because the CPU painting takes source time alone.
bool ComposerExportFrameSource::composeCpu(QImage *canvas, int64_t sourceMs, int64_t)
{
    if (!canvas || canvas->isNull())
        return false;
    m_composer->paintLayersCpu(canvas, sourceMs);
    return true;
}

void ComposerExportFrameSource::release()
{
    m_composer->releaseComposeResources();
}
