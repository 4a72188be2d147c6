#pragma once

#include "TranscriptionTypes.h"
#include "velrecorder_core_global.h"

#include <QString>

// Writes the segments of a transcription as an SRT file, in the bytes of `writeSrtEntries`;
// false (after a warning) when the file could not be written.
VELRECORDER_CORE_EXPORT bool writeSrtFile(const TranscriptResult &result, const QString &path);
