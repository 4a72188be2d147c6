#include "DisplaySession.h"

DisplaySession::Type DisplaySession::detect(const QProcessEnvironment &env)
{
    // A Wayland compositor usually also runs XWayland and sets DISPLAY, but X11 capture there
    // sees only the XWayland clients, so Wayland wins over DISPLAY.
    if (!env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || env.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return Type::Wayland;
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty())
        return Type::X11;
    return Type::None;
}

QString DisplaySession::unsupportedReason(Type type)
{
    switch (type) {
    case Type::X11:
        return {};
    case Type::Wayland:
        return QStringLiteral("Screen recording needs an X11 session; Wayland sessions are not supported yet. "
                              "Log in with an X11 (Xorg) session to record.");
    case Type::None:
        return QStringLiteral("No X11 display found (DISPLAY is not set).");
    }
    return {};
}
