#pragma once

// The C interface of the speech-to-text plug-in: the only symbols the library exports.
#if defined(__GNUC__)
#define TRANSCRIBER_PLUGIN_API extern "C" __attribute__((visibility("default")))
#else
#define TRANSCRIBER_PLUGIN_API extern "C"
#endif

// The plug-in's version text, "1.0.0"; valid at any time after the library is loaded.
TRANSCRIBER_PLUGIN_API const char *getTranscriberPluginVersion();
