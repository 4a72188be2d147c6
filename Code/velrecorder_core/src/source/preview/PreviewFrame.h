#pragma once

#include "frames/GLPresentedTexture.h"

#include <QMetaType>
#include <QSize>

#include <cstdint>
#include <memory>

// A finished preview picture on its way to the items that show it: a shared reference to a
// fenced texture of the share group (the compositor never reuses it while a reference lives)
// and the times it was composed for. Any number of receivers may keep it.
struct PreviewFrame
{
    std::shared_ptr<const GLPresentedTexture> texture;
    QSize size;
    int64_t timelineMs = 0; // the timeline time composed
    int64_t decodeMs = 0;   // the source time composed

    bool isNull() const { return !texture || !texture->texture; }
};

Q_DECLARE_METATYPE(PreviewFrame)
