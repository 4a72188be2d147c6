#include "TranscriberPluginApi.h"

const char *getTranscriberPluginVersion()
{
    return "1.0.0";
}
