/*
 * Turns the sound server's device and stream lists into plain records for the recorder. Both
 * functions take the process-wide connection, run synchronous queries on it and filter the
 * answers, so they block while the server replies and give an empty list when there is no
 * connection. Devices are matched to the default by name, and streams are folded into one record
 * per process id.
 */
#include "platform/pulse/PulseAudioEnumeration.h"

#include "platform/ProcessTree.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseIntrospection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

namespace PulseAudioEnumeration {

QList<Endpoint> endpoints(bool capture)
{
    QList<Endpoint> result;
    // Holding this pointer keeps the connection alive during the queries even if another thread
    // replaces the shared one meanwhile.
    const std::shared_ptr<PulseConnection> shared = PulseConnection::shared();
    if (!shared)
        return result;
    const PulseConnection &connection = *shared;
    const PulseIntrospection::ServerInfo server = PulseIntrospection::serverInfo(connection);
    const QString defaultId = capture ? server.defaultSourceName : server.defaultSinkName;
    const QList<PulseIntrospection::Device> devices =
        capture ? PulseIntrospection::sources(connection) : PulseIntrospection::sinks(connection);
    for (const PulseIntrospection::Device &device : devices) {
        // Every sink has a monitor source; offering those as microphones would only confuse.
        if (capture && device.isMonitor && device.name != defaultId)
            continue;
        Endpoint endpoint;
        endpoint.id = device.name;
        endpoint.name = device.description.isEmpty() ? QStringLiteral("Unknown Device") : device.description;
        // When the server names no default, defaultId is empty and no endpoint is marked.
        endpoint.isDefault = !defaultId.isEmpty() && device.name == defaultId;
        endpoint.isLoopback = !capture;
        result.append(endpoint);
    }
    return result;
}

QList<App> audioApps()
{
    QList<App> result;
    QString error;
    const std::shared_ptr<PulseConnection> shared = PulseConnection::shared(&error);
    if (!shared) {
        qWarning() << "[AudioCapture] 连接声音服务器失败:" << error;
        return result;
    }
    const PulseConnection &connection = *shared;
    const uint self = uint(QCoreApplication::applicationPid());
    QSet<uint> seen;
    const QList<PulseIntrospection::SinkInput> inputs = PulseIntrospection::sinkInputs(connection);
    for (const PulseIntrospection::SinkInput &input : inputs) {
        const uint pid = input.processId;
        // A stream without a usable process id has pid 0 and cannot be tied to an application. The
        // first stream of a process supplies its name and icon: two streams of pid 4321 give one
        // entry, process_4321.
        if (pid == 0 || pid == self || seen.contains(pid))
            continue;
        seen.insert(pid);
        QString processName = ProcessTree::processName(pid);
        if (processName.isEmpty())
            processName = input.processBinary;  // a process we cannot see (another namespace)
        if (processName.isEmpty()
            || processName.compare(QLatin1String("VelRecorderUI"), Qt::CaseInsensitive) == 0
            || processName.compare(QLatin1String("VelRecorderEditUI"), Qt::CaseInsensitive) == 0)
            continue;
        App app;
        app.sessionId = QStringLiteral("process_%1").arg(pid);
        app.processId = pid;
        app.processName = processName;
        app.displayName = input.applicationName.isEmpty() ? ProcessTree::displayName(pid, processName) : input.applicationName;
        app.iconPath = input.iconName;
        result.append(app);
    }
    return result;
}

} // namespace PulseAudioEnumeration
