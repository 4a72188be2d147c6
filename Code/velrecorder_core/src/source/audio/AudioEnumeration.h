#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

class AudioAppInfo;
class AudioDeviceInfo;

// The audio menus' sources. Each call returns new objects without a parent; the caller owns
// them. Nothing fails outwardly: an unreachable sound server gives an empty list.

// capture = true: input devices; false: output devices, recorded through their monitors.
VELRECORDER_CORE_EXPORT QList<AudioDeviceInfo *> enumerateEndpoints(bool capture);
// Applications that currently play, one per process; not this process, not our own programs.
VELRECORDER_CORE_EXPORT QList<AudioAppInfo *> enumerateAudioApps();
// The file name of the process image; empty when the process cannot be read.
VELRECORDER_CORE_EXPORT QString getProcessName(uint processId);
// A readable name for a process that gave itself none.
VELRECORDER_CORE_EXPORT QString getProcessDisplayName(uint processId, const QString &processName);
