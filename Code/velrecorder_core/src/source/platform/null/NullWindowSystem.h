#pragma once

#include "platform/WindowSystem.h"

// A desktop without other programs' windows and with the pointer over none of them.
class VELRECORDER_CORE_EXPORT NullWindowSystem : public WindowSystem
{
public:
    QList<quint64> capturableWindows(const Exclusion &) override { return {}; }
    QRect windowRect(quint64) override { return {}; }
    Description describe(quint64) override { return {}; }
    Pointer pointer() override { return {true, QPoint(), 0}; }
    QList<QRect> screenRects() override { return {}; }
};
