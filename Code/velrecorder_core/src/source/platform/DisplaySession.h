#pragma once

#include "velrecorder_core_global.h"

#include <QProcessEnvironment>
#include <QString>

// Which kind of graphical session the process runs in. Capture works through X11 only; a
// Wayland session is recognised so that every capture start can say why it cannot work.
class VELRECORDER_CORE_EXPORT DisplaySession
{
public:
    enum class Type { X11, Wayland, None };

    static Type detect(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    // The user-facing reason why capture cannot run in a session of this type; empty for X11.
    static QString unsupportedReason(Type type);
};
