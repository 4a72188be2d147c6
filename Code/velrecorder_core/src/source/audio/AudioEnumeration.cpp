/*
 * Forwards the queries behind the audio menus and keeps no state: endpoint and application lists
 * come from the loaded platform object, process names from ProcessTree.
 */
#include "audio/AudioEnumeration.h"

#include "values/AudioAppInfo.h"
#include "values/AudioDeviceInfo.h"
#include "platform/ProcessTree.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"

QList<AudioDeviceInfo *> enumerateEndpoints(bool capture)
{
    return PlatformLoader::platform()->audioEndpoints(capture);
}

QList<AudioAppInfo *> enumerateAudioApps()
{
    return PlatformLoader::platform()->audioApps();
}

QString getProcessName(uint processId)
{
    return ProcessTree::processName(processId);
}

QString getProcessDisplayName(uint processId, const QString &processName)
{
    return ProcessTree::displayName(processId, processName);
}
