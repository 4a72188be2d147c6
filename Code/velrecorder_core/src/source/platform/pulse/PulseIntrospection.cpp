/*
 * Asks the server for its defaults, devices and playing streams and waits for the answer. Each
 * public function passes ask() a lambda that starts one libpulse query; ask() locks the
 * connection, hands the query a Request as userdata and waits. The callbacks run on the loop
 * thread, copy libpulse's structures into the result the Request points to, and signal the waiter.
 * Callers must not be on the loop thread themselves, since they would wait for callbacks that only
 * it can run.
 */
#include "platform/pulse/PulseIntrospection.h"

#include "platform/pulse/PulseConnection.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/sample.h>

namespace PulseIntrospection {
namespace {

// Userdata of a query. The result pointer has lost its type, so the type given to ask() must match
// the cast in the callback.
struct Request
{
    const PulseConnection *connection;
    void *result;
};

// The formats the capture can hand on as they are; anything else is asked for as 16-bit.
AudioFormat formatOf(const pa_sample_spec &spec)
{
    AudioFormat format;
    format.sampleRate = int(spec.rate);
    format.channels = int(spec.channels);
    switch (spec.format) {
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
        format.bitsPerSample = 32;
        format.isFloat = true;
        break;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
        format.bitsPerSample = 32;
        break;
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
        format.bitsPerSample = 24;
        break;
    default:
        // Rate and channel count stay the device's own: PA_SAMPLE_U8 at 44100 Hz is reported as
        // 16-bit at 44100 Hz.
        format.bitsPerSample = 16;
        break;
    }
    return format;
}

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    auto *result = static_cast<ServerInfo *>(request->result);
    // libpulse passes null when the query failed; valid then stays false.
    if (info) {
        result->defaultSinkName = QString::fromUtf8(info->default_sink_name);
        result->defaultSourceName = QString::fromUtf8(info->default_source_name);
        result->serverName = QString::fromUtf8(info->server_name);
        result->valid = true;
    }
    request->connection->signal();
}

void onSink(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    // Called once per sink with eol 0, then once more with a positive eol at the end or a negative
    // one on error; that last call carries no sink.
    if (eol == 0 && info) {
        Device device;
        device.name = QString::fromUtf8(info->name);
        device.description = QString::fromUtf8(info->description);
        device.monitorSource = QString::fromUtf8(info->monitor_source_name);
        device.format = formatOf(info->sample_spec);
        static_cast<QList<Device> *>(request->result)->append(device);
    }
    request->connection->signal();
}

void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    if (eol == 0 && info) {
        Device device;
        device.name = QString::fromUtf8(info->name);
        device.description = QString::fromUtf8(info->description);
        device.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        device.format = formatOf(info->sample_spec);
        static_cast<QList<Device> *>(request->result)->append(device);
    }
    request->connection->signal();
}

QString property(const pa_proplist *list, const char *key)
{
    const char *value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

void onSinkInput(pa_context *, const pa_sink_input_info *info, int eol, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    if (eol == 0 && info) {
        SinkInput input;
        input.index = info->index;
        input.sinkIndex = info->sink;
        // The id travels as text. A missing or non-numeric one makes toUInt() give 0, which
        // audioApps() skips.
        input.processId = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).toUInt();
        input.processBinary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
        input.applicationName = property(info->proplist, PA_PROP_APPLICATION_NAME);
        input.iconName = property(info->proplist, PA_PROP_APPLICATION_ICON_NAME);
        static_cast<QList<SinkInput> *>(request->result)->append(input);
    }
    request->connection->signal();
}

template<typename Result, typename Start>
Result ask(const PulseConnection &connection, Start start)
{
    Result result{};
    if (!connection.context())
        return result;
    // Request and result sit on this stack frame, which works because waitFor returns only after
    // the operation has ended or been cancelled.
    Request request{&connection, &result};
    PulseConnection::Locker lock(connection);
    // A timeout or lost connection drops what was collected, so a half-filled list is not taken
    // for a complete one.
    if (!connection.waitFor(start(connection.context(), &request)))
        return Result{};
    return result;
}

// Reduces the list of a lookup by name or index to one device. An empty list, from an unknown name
// or a failed query, gives a default Device and sets found to false.
Device single(const QList<Device> &devices, bool *found)
{
    if (found)
        *found = !devices.isEmpty();
    return devices.isEmpty() ? Device() : devices.first();
}

} // namespace

ServerInfo serverInfo(const PulseConnection &connection)
{
    return ask<ServerInfo>(connection, [](pa_context *c, Request *r) { return pa_context_get_server_info(c, onServerInfo, r); });
}

QList<Device> sinks(const PulseConnection &connection)
{
    return ask<QList<Device>>(connection, [](pa_context *c, Request *r) { return pa_context_get_sink_info_list(c, onSink, r); });
}

QList<Device> sources(const PulseConnection &connection)
{
    return ask<QList<Device>>(connection, [](pa_context *c, Request *r) { return pa_context_get_source_info_list(c, onSource, r); });
}

QList<SinkInput> sinkInputs(const PulseConnection &connection)
{
    return ask<QList<SinkInput>>(connection, [](pa_context *c, Request *r) {
        return pa_context_get_sink_input_info_list(c, onSinkInput, r);
    });
}

Device sink(const PulseConnection &connection, const QString &name, bool *found)
{
    // Captured by reference below; the bytes live long enough because ask() runs the lambda before
    // it returns.
    const QByteArray utf8 = name.toUtf8();
    return single(ask<QList<Device>>(connection, [&utf8](pa_context *c, Request *r) {
        return pa_context_get_sink_info_by_name(c, utf8.constData(), onSink, r);
    }), found);
}

Device sinkByIndex(const PulseConnection &connection, quint32 index, bool *found)
{
    return single(ask<QList<Device>>(connection, [index](pa_context *c, Request *r) {
        return pa_context_get_sink_info_by_index(c, index, onSink, r);
    }), found);
}

Device source(const PulseConnection &connection, const QString &name, bool *found)
{
    const QByteArray utf8 = name.toUtf8();
    return single(ask<QList<Device>>(connection, [&utf8](pa_context *c, Request *r) {
        return pa_context_get_source_info_by_name(c, utf8.constData(), onSource, r);
    }), found);
}

} // namespace PulseIntrospection
