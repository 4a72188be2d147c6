#include "audio/AudioEnumeration.h"

#include "audio/AudioAppInfo.h"
#include "audio/AudioDeviceInfo.h"
#include "platform/ProcessTree.h"
#include "platform/pulse/PulseAudioEnumeration.h"

QList<AudioDeviceInfo *> enumerateEndpoints(bool capture)
{
    QList<AudioDeviceInfo *> result;
    for (const PulseAudioEnumeration::Endpoint &endpoint : PulseAudioEnumeration::endpoints(capture)) {
        auto *info = new AudioDeviceInfo;
        info->setValues(endpoint.id, endpoint.name, endpoint.isDefault, endpoint.isLoopback);
        result.append(info);
    }
    return result;
}

QList<AudioAppInfo *> enumerateAudioApps()
{
    QList<AudioAppInfo *> result;
    for (const PulseAudioEnumeration::App &app : PulseAudioEnumeration::audioApps()) {
        auto *info = new AudioAppInfo;
        info->setValues(app.sessionId, app.displayName, app.processName, app.processId, app.iconPath);
        result.append(info);
    }
    return result;
}

QString getProcessName(uint processId)
{
    return ProcessTree::processName(processId);
}

QString getProcessDisplayName(uint processId, const QString &processName)
{
    return PulseAudioEnumeration::processDisplayName(processId, processName);
}
