#pragma once

#include "velrecorder_core_global.h"

#include <QString>

#include <memory>

class Platform;

// The one place that picks the platform of the process. The native platform unless the
// environment variable VELREC_PLATFORM is "null"; tests may install a platform of their own.
class VELRECORDER_CORE_EXPORT PlatformLoader
{
public:
    enum class Kind { Native, Null };

    // The process's platform, loaded on first use. Holders keep it alive across an install().
    static std::shared_ptr<Platform> platform();
    // Replaces the process's platform; null makes the next platform() load the chosen one again.
    static void install(std::shared_ptr<Platform> platform);

    static std::shared_ptr<Platform> load(Kind kind);
    // The kind named by VELREC_PLATFORM ("null" or "native", unset: native).
    static Kind chosenKind();
};
