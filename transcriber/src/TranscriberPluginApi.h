#pragma once

// The C interface of the speech-to-text plug-in: the only symbols the library exports.
#if defined(__GNUC__)
#define TRANSCRIBER_PLUGIN_API extern "C" __attribute__((visibility("default")))
#else
#define TRANSCRIBER_PLUGIN_API extern "C"
#endif

class QObject;

// Creates the plug-in object and its transcriber, which belongs to the calling thread.
TRANSCRIBER_PLUGIN_API void *createTranscriberPlugin();
// Deletes the transcriber and the plug-in object; a null handle does nothing.
TRANSCRIBER_PLUGIN_API void destroyTranscriberPlugin(void *handle);
// The handle's transcriber (still owned by the handle), or null for a null handle.
TRANSCRIBER_PLUGIN_API QObject *getTranscriberFromPlugin(void *handle);
// The plug-in's version text, "1.0.0"; valid at any time after the library is loaded.
TRANSCRIBER_PLUGIN_API const char *getTranscriberPluginVersion();
