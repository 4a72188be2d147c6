#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

// What the sound server offers for recording, as plain records: endpoints (sinks for system
// audio, sources for the microphone; the id is the server's device name) and the applications
// that currently play (their sink inputs, one entry per process).
namespace PulseAudioEnumeration {

struct Endpoint
{
    QString id;
    QString name;
    bool isDefault = false;
    bool isLoopback = false;
};

struct App
{
    QString sessionId;
    QString displayName;
    QString processName;
    uint processId = 0;
    QString iconPath;
};

// capture = true: sources (monitors of sinks left out, except a monitor that is the default
// source); false: sinks. Empty when the server cannot be reached.
VELRECORDER_CORE_EXPORT QList<Endpoint> endpoints(bool capture);
// Applications with a sink input on any sink, in the server's order; this process and the
// recorder's own programs are left out.
VELRECORDER_CORE_EXPORT QList<App> audioApps();

} // namespace PulseAudioEnumeration
