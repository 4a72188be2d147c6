/*
 * The default load() accepts any project, so overriding it is optional.
 */
#include "export/ExportFrameSource.h"

ExportFrameSource::~ExportFrameSource() = default;

bool ExportFrameSource::load(const std::shared_ptr<RecordMetadata> &, QString *)
{
    return true;
}
