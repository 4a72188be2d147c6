#pragma once

#include "composition/LayerFrame.h"
#include "composition/LayerVideoSource.h"
#include "velrecorder_core_global.h"

#include <QList>

#include <cstdint>

// Which layers the composition draws at a time, bottom to top, and with which picture.
class VELRECORDER_CORE_EXPORT LayerFrameProvider
{
public:
    virtual ~LayerFrameProvider();
    virtual QList<LayerFrame> collectLayerFrames(int64_t timeMs) = 0;
    virtual const QList<LayerVideoSource *> &layers() const = 0;
};
