/*
 * Passes the plug-in object over the C boundary as an untyped pointer.
 */
#include "TranscriberPluginApi.h"

#include "TranscriberPlugin.h"
#include "WhisperTranscriber.h"

void *createTranscriberPlugin()
{
    return new TranscriberPlugin;
}

void destroyTranscriberPlugin(void *handle)
{
    delete static_cast<TranscriberPlugin *>(handle);
}

QObject *getTranscriberFromPlugin(void *handle)
{
    if (!handle)
        return nullptr;
    // The conversion to QObject needs the complete WhisperTranscriber type, hence its header.
    return static_cast<TranscriberPlugin *>(handle)->transcriber();
}

const char *getTranscriberPluginVersion()
{
    return TranscriberPlugin::version();
}
