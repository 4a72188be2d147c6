#pragma once

#include "SrtEntry.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

#include <cstdint>

// "hh:mm:ss,mmm" with at least two digits for the hours.
VELRECORDER_CORE_EXPORT QString formatSrtTime(int64_t ms);

// The SRT bytes of the entries: numbered from 1, UTF-8, every line ending in CR LF. Empty lines
// inside a text are left out, since a reader would take them as the end of the entry.
VELRECORDER_CORE_EXPORT QByteArray srtBytes(const QList<SrtEntry> &entries);

// Writes the entries atomically (the old file survives a failure); false when the file could
// not be written. The caller logs its own line.
VELRECORDER_CORE_EXPORT bool writeSrtEntries(const QList<SrtEntry> &entries, const QString &path);
