#include "export/ExportFrameSource.h"

ExportFrameSource::~ExportFrameSource() = default;

bool ExportFrameSource::load(const QString &, QString *)
{
    return true;
}
