#pragma once

#include "audio/AudioFormat.h"

#include <QList>
#include <QString>

class PulseConnection;

// Synchronous questions to the sound server, asked without holding the connection's lock.
// Each answers what it could collect; a failed query gives an empty result.
namespace PulseIntrospection {

struct ServerInfo
{
    QString defaultSinkName;
    QString defaultSourceName;
    QString serverName;
    bool valid = false;
};

struct Device
{
    QString name;           // the sink or source name: the device id of this layer
    QString description;
    QString monitorSource;  // sinks: the source that carries what the sink plays
    bool isMonitor = false; // sources: the monitor of a sink
    AudioFormat format;     // the device's own sample format, mapped to what we can read
};

struct SinkInput
{
    quint32 index = 0;
    quint32 sinkIndex = 0;
    uint processId = 0;
    QString processBinary;
    QString applicationName;
    QString iconName;
};

ServerInfo serverInfo(const PulseConnection &connection);
QList<Device> sinks(const PulseConnection &connection);
QList<Device> sources(const PulseConnection &connection);
QList<SinkInput> sinkInputs(const PulseConnection &connection);
// One device by name; `found` tells whether it exists.
Device sink(const PulseConnection &connection, const QString &name, bool *found);
Device sinkByIndex(const PulseConnection &connection, quint32 index, bool *found);
Device source(const PulseConnection &connection, const QString &name, bool *found);

} // namespace PulseIntrospection
