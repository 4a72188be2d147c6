/*
 * Creates one transcriber without a QObject parent and deletes it with the plug-in object.
 */
#include "TranscriberPlugin.h"

#include "WhisperTranscriber.h"

TranscriberPlugin::TranscriberPlugin()
    : m_transcriber(new WhisperTranscriber)
{
}

TranscriberPlugin::~TranscriberPlugin()
{
    delete m_transcriber;
    m_transcriber = nullptr;
}

const char *TranscriberPlugin::version()
{
    return "1.0.0";
}
