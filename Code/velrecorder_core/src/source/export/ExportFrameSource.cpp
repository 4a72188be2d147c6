#include "export/ExportFrameSource.h"

ExportFrameSource::~ExportFrameSource() = default;
